#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "controller/input/input_device.h"
#include "controller/kinds/osc/osc_addresses.h"
#include "controller/kinds/osc/osc_endpoint.h"
#include "controller/kinds/osc/osc_receiver.h"

namespace gantrix {

// OSC input as a controller: listens where `place` says when it starts and gives each control
// (address and argument) that received a value since the last poll one reading, its latest, under
// the control's number (channel 0). Absent while no port is set or the port cannot be had.
class OscDevice : public InputDevice {
public:
    OscDevice(int index, OscInputPlace& place, OscAddresses& addresses)
        : index_(index), place_(place), receiver_(addresses) {}

    int start() override;
    int stop() override;
    int poll(EventList& events) override;
    void currentValues(EventList& values) const override;
    // Every datagram with a value wakes the polling thread.
    bool wakeOnInput(InputWakeup* wakeup) override {
        receiver_.wakeOnValues(wakeup);
        return true;
    }
    const DevicePresence& presence() const override { return presence_; }

    const OscReceiver& receiver() const { return receiver_; }

private:
    InputEvent eventOf(const OscValue& value) const;

    int index_;
    OscInputPlace& place_;
    OscReceiver receiver_;
    DevicePresence presence_;
    std::vector<OscValue> taken_;
    std::unordered_map<uint16_t, float> latest_;  // what learning takes as where a control rests
};

}  // namespace gantrix
