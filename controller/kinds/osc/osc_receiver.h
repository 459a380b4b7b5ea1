#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "controller/diag/inheriting_mutex.h"
#include "controller/input/input_wakeup.h"
#include "controller/kinds/osc/osc_addresses.h"
#include "controller/kinds/osc/osc_endpoint.h"

namespace gantrix {

// One control's latest value, already in -100 ... 100.
struct OscValue {
    uint16_t control = 0;  // OscAddresses number
    float value = 0.0f;

    friend bool operator==(const OscValue&, const OscValue&) = default;
};

// Receives OSC datagrams on a UDP socket bound to one address and port, on a thread of its own,
// and keeps the latest value of every control that received one until the polling thread takes
// them. liblo reads each message (lo_message_deserialise); bundles, nested or not, are unpacked
// here and played at once whatever their time tag. A datagram that is not OSC, or has a part that
// is not, is counted and ignored as a whole. A datagram's values are handed over together, so a
// bundle's messages reach one polling cycle.
//
// The receiving thread waits in poll() holding no lock; `pendingLock_` is held only to store a
// datagram's values or to swap them out, never while either side waits.
class OscReceiver {
public:
    explicit OscReceiver(OscAddresses& addresses) : addresses_(addresses) {}
    ~OscReceiver() { stop(); }
    OscReceiver(const OscReceiver&) = delete;
    OscReceiver& operator=(const OscReceiver&) = delete;

    // Binds the socket and starts receiving; the reason it could not, or empty.
    std::string start(const OscEndpoint& where);
    void stop();
    bool running() const { return thread_.joinable(); }

    // Appends the latest value of every control that received since the last call, in the order
    // they first received; clears `into` first. Polling thread.
    void take(std::vector<OscValue>& into);

    // Woken after each datagram that stored a value (null: nobody). Polling thread, around
    // reception.
    void wakeOnValues(InputWakeup* wakeup) { wakeup_.use(wakeup); }

    // Reads one datagram as the receiving thread does (tests and benchmarks feed it directly).
    void receive(const char* data, size_t size);

    uint64_t malformed() const { return malformed_.load(std::memory_order_relaxed); }
    uint64_t messages() const { return messages_.load(std::memory_order_relaxed); }

private:
    bool element(const char* data, size_t size, std::vector<OscValue>& into);
    bool message(const char* data, size_t size, std::vector<OscValue>& into);
    void run();
    // Stores staged_ into pending_, each control's latest value in its place.
    void store();

    OscAddresses& addresses_;
    int socket_ = -1;
    int wake_[2] = {-1, -1};
    std::thread thread_;
    std::vector<OscValue> staged_;  // receiving thread only

    // Guards pending_ and slot_; inheriting, as the real-time polling thread takes it.
    InheritingMutex pendingLock_;
    std::vector<OscValue> pending_;
    std::vector<int32_t> slot_;  // by control: its index in pending_, or -1
    WakeupLink wakeup_;          // set by the polling thread, called by the receiving thread

    std::atomic<uint64_t> malformed_{0};
    std::atomic<uint64_t> messages_{0};
};

}  // namespace gantrix
