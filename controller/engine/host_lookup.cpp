#include "controller/engine/host_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <strings.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstring>

namespace gantrix {

HostLookupResult lookUpHost(const std::string& host) {
    HostLookupResult result;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    int error = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (error != 0 || found == nullptr) {
        if (error == 0)
            error = EAI_NONAME;
        const int systemError = errno;
        result.why = error == EAI_SYSTEM ? std::strerror(systemError) : gai_strerror(error);
        result.error = error == EAI_SYSTEM ? systemError : error;
        return result;
    }
    result.found = true;
    result.address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    result.canonicalName = found->ai_canonname != nullptr ? found->ai_canonname : host;
    freeaddrinfo(found);
    return result;
}

// Asking any name service for a dotted address would fail for a show-network address without a
// reverse entry; "localhost" names the loopback address by definition (RFC 6761).
bool fixedHostAddress(const std::string& host, in_addr& address) {
    if (inet_pton(AF_INET, host.c_str(), &address) == 1)
        return true;
    if (strcasecmp(host.c_str(), "localhost") == 0) {
        address.s_addr = htonl(INADDR_LOOPBACK);
        return true;
    }
    return false;
}

}  // namespace gantrix
