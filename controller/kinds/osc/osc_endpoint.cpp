/*
 * Reads and judges the address OSC input listens on, and holds the process's one copy of it.
 */
#include "controller/kinds/osc/osc_endpoint.h"

#include <arpa/inet.h>

#include <charconv>

namespace gantrix {

std::optional<OscEndpoint> OscEndpoint::parse(std::string_view text) {
    OscEndpoint where;
    std::string_view portText = text;
    if (const size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        where.host = std::string(text.substr(0, colon));
        portText = text.substr(colon + 1);
        if (where.host == "localhost")
            where.host = kLoopback;
        in_addr address{};
        if (inet_pton(AF_INET, where.host.c_str(), &address) != 1)
            return std::nullopt;
    }
    unsigned port = 0;
    const char* last = portText.data() + portText.size();
    const auto [end, error] = std::from_chars(portText.data(), last, port);
    // Comparing end with last refuses trailing text such as "9000x"; parsing into an unsigned lets
    // 70000 be refused, not wrapped.
    if (error != std::errc{} || end != last || port == 0 || port > 65535)
        return std::nullopt;
    where.port = static_cast<uint16_t>(port);
    return where;
}

bool OscEndpoint::openToNetwork() const {
    in_addr address{};
    // A host that is not dotted IPv4 counts as open.
    if (inet_pton(AF_INET, host.c_str(), &address) != 1)
        return true;
    return (ntohl(address.s_addr) >> 24) != 127;
}

OscInputPlace& oscInputPlace() {
    static OscInputPlace place;
    return place;
}

}  // namespace gantrix
