#pragma once

// An OSC receiver for tests: a liblo server thread on a free UDP port that keeps every bundle it
// receives (a message outside any bundle counts as a bundle of its own, marked so) with each
// message's address, type tags and float arguments. Header-only so any test target can use it.

#include <lo/lo.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace gantrix::testing {

struct OscMessage {
    std::string address;
    std::string types;
    std::vector<float> floats;  // the "f" arguments, in order
};

struct OscBundle {
    bool isBundle = true;  // false: a message that came on its own
    uint64_t timeTag = 0;  // seconds << 32 | fraction; 1 is "immediately"
    std::vector<OscMessage> messages;
};

class OscReceiver {
public:
    OscReceiver() {
        thread_ = lo_server_thread_new(nullptr, nullptr);
        if (thread_ == nullptr)
            throw std::runtime_error("OscReceiver: no liblo server thread");
        lo_server server = lo_server_thread_get_server(thread_);
        lo_server_add_bundle_handlers(server, &OscReceiver::bundleStarts, &OscReceiver::bundleEnds,
                                      this);
        lo_server_thread_add_method(thread_, nullptr, nullptr, &OscReceiver::message, this);
        port_ = static_cast<uint16_t>(lo_server_thread_get_port(thread_));
        lo_server_thread_start(thread_);
    }
    ~OscReceiver() { lo_server_thread_free(thread_); }
    OscReceiver(const OscReceiver&) = delete;
    OscReceiver& operator=(const OscReceiver&) = delete;

    uint16_t port() const { return port_; }

    // Waits until `count` bundles have arrived (or the wait is over) and hands back all received.
    std::vector<OscBundle> waitFor(size_t count,
                                   std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        std::unique_lock lock(guard_);
        arrived_.wait_for(lock, wait, [&] { return bundles_.size() >= count; });
        return bundles_;
    }
    std::vector<OscBundle> received() {
        std::lock_guard lock(guard_);
        return bundles_;
    }

private:
    static int bundleStarts(lo_timetag time, void* self) {
        auto& receiver = *static_cast<OscReceiver*>(self);
        std::lock_guard lock(receiver.guard_);
        receiver.open_ = OscBundle{true, (uint64_t(time.sec) << 32) | time.frac, {}};
        receiver.inBundle_ = true;
        return 0;
    }
    static int bundleEnds(void* self) {
        auto& receiver = *static_cast<OscReceiver*>(self);
        {
            std::lock_guard lock(receiver.guard_);
            receiver.bundles_.push_back(std::move(receiver.open_));
            receiver.inBundle_ = false;
        }
        receiver.arrived_.notify_all();
        return 0;
    }
    static int message(const char* path, const char* types, lo_arg** argv, int argc, lo_message,
                       void* self) {
        auto& receiver = *static_cast<OscReceiver*>(self);
        OscMessage received{path, types, {}};
        for (int i = 0; i < argc; ++i) {
            if (types[i] == 'f')
                received.floats.push_back(argv[i]->f);
        }
        {
            std::lock_guard lock(receiver.guard_);
            if (receiver.inBundle_) {
                receiver.open_.messages.push_back(std::move(received));
                return 0;
            }
            receiver.bundles_.push_back(OscBundle{false, 0, {std::move(received)}});
        }
        receiver.arrived_.notify_all();
        return 0;
    }

    lo_server_thread thread_ = nullptr;
    uint16_t port_ = 0;
    // Guards everything below: liblo's thread fills, the test reads.
    std::mutex guard_;
    std::condition_variable arrived_;
    std::vector<OscBundle> bundles_;
    OscBundle open_;
    bool inBundle_ = false;
};

}  // namespace gantrix::testing
