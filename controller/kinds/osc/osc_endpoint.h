#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace gantrix {

// Where OSC input listens: a dotted IPv4 address (never a name, so that starting to listen looks
// nothing up) and a UDP port. 127.0.0.1 unless said otherwise: only programs on this machine can
// then move the puppets.
struct OscEndpoint {
    static constexpr char kLoopback[] = "127.0.0.1";

    std::string host = kLoopback;
    uint16_t port = 0;  // 0: not listening

    // "PORT" or "HOST:PORT" ("localhost" is 127.0.0.1); nothing when it is neither.
    static std::optional<OscEndpoint> parse(std::string_view text);
    std::string text() const { return host + ":" + std::to_string(port); }
    // Whether other machines can reach it (any other address than a loopback one).
    bool openToNetwork() const;

    friend bool operator==(const OscEndpoint&, const OscEndpoint&) = default;
};

// The address the OSC devices of the process listen on at their next start: set by the command
// line or the window, read when a device starts (on the polling thread). `lock` guards it.
class OscInputPlace {
public:
    void set(const OscEndpoint& where) {
        std::lock_guard hold(lock_);
        where_ = where;
    }
    OscEndpoint get() const {
        std::lock_guard hold(lock_);
        return where_;
    }

private:
    mutable std::mutex lock_;
    OscEndpoint where_;
};

OscInputPlace& oscInputPlace();

}  // namespace gantrix
