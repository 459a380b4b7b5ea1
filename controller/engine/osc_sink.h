#pragma once

#include <lo/lo_types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "controller/engine/destination_address.h"
#include "controller/engine/destination_health.h"
#include "controller/engine/output_sink.h"
#include "controller/engine/target_names.h"

namespace gantrix {

// Sends every batch to show software that speaks Open Sound Control: one bundle per batch with
// an immediate time tag, one message per record with the value as its one float32 argument.
// The address is "/gantrix/<a>/<b>/<c>", or with named addresses the target's "/<puppet>/<part>"
// (a target the scene does not name keeps its numbered address).
//
// A batch whose messages would make a bundle above kMaxBundleBytes goes out as several bundles,
// split between messages, so that no datagram grows past what receivers take.
class OscSink : public OutputSink {
public:
    enum class Addresses { numbered, named };
    static constexpr size_t kMaxBundleBytes = 16384;

    OscSink(std::string host, uint16_t port, Addresses addresses, HostLookup lookUp = lookUpHost,
            std::chrono::milliseconds lookUpEvery = DestinationAddress::kLookUpEvery);
    ~OscSink() override;
    OscSink(const OscSink&) = delete;
    OscSink& operator=(const OscSink&) = delete;

    // Takes the host's address as its lookup thread last found it (never waiting for a lookup):
    // a name that does not resolve is said once, and the bundles go out as soon as it resolves.
    bool open() override;
    bool close() override;
    bool send(const Frame& frame) override;
    void useTargetNames(std::shared_ptr<const TargetNames> names) override;
    void waitForAddress() override { address_.waitForFirstAnswer(); }
    const DestinationHealth* health() const override { return &health_; }

    const std::string& host() const { return host_; }
    uint16_t port() const { return port_; }
    Addresses addresses() const { return addresses_; }

private:
    bool sendBundle(lo_bundle bundle);
    // Takes the latest lookup answer: says a failure or its end, and makes a new target.
    void refreshAddress(const DestinationAddress::News& news);
    void makeTarget();

    const std::string host_;
    const uint16_t port_;
    const Addresses addresses_;

    // Names handed over by the window thread; the guard covers only this pointer.
    std::mutex givenNamesGuard_;
    std::shared_ptr<const TargetNames> givenNames_;

    DestinationHealth health_;  // bundles sent, the last failure said (guards itself)

    // Polling thread only (open, send, close).
    DestinationAddress address_;
    bool open_ = false;
    lo_address target_ = nullptr;               // null: not open or the host did not resolve
    int socket_ = -1;                           // sends the bundles, never waiting
    std::shared_ptr<const TargetNames> names_;  // taken from givenNames_ at open
    bool failing_ = false;                      // the last send failed (reported once)
};

}  // namespace gantrix
