/*
 * Carries OSC values from the receiver into the polling events. Starting reads the place and opens
 * the receiver, each poll takes what has arrived, and the latest value of each control is kept
 * until the next start.
 */
#include "controller/kinds/osc/osc_device.h"

#include "controller/diag/trace.h"

namespace gantrix {

int OscDevice::start() {
    presence_.device = "OSC " + std::to_string(index_);
    // Values of an earlier run must not pass for where controls rest now.
    latest_.clear();
    const OscEndpoint where = place_.get();
    if (where.port == 0) {
        presence_.present = false;
        presence_.reason = "no OSC input port set";
        return -1;
    }
    const std::string why = receiver_.start(where);
    // An empty text from the receiver means it is listening.
    presence_.present = why.empty();
    presence_.name = "OSC in: " + where.text();
    presence_.reason = why;
    if (!why.empty()) {
        traceToFile("OSC input: %s", why.c_str());
        return -1;
    }
    return 0;
}

int OscDevice::stop() {
    receiver_.stop();
    return 0;
}

InputEvent OscDevice::eventOf(const OscValue& value) const {
    InputEvent event;
    event.type = kOscDevice;
    event.id = static_cast<int16_t>(index_);
    // The control number alone tells OSC controls apart.
    event.channel = 0;
    event.value = value.value;
    event.control = value.control;
    event.controlValue = value.value;
    return event;
}

int OscDevice::poll(EventList& events) {
    if (receiver_.running()) {
        receiver_.take(taken_);
        for (const OscValue& value : taken_) {
            latest_[value.control] = value.value;
            events.push_back(eventOf(value));
        }
    }
    // Counts the whole list, including events that were in it before this call.
    return static_cast<int>(events.size());
}

void OscDevice::currentValues(EventList& values) const {
    for (const auto& [control, value] : latest_) values.push_back(eventOf({control, value}));
}

}  // namespace gantrix
