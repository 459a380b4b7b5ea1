#pragma once

#include "controller/input/input_event.h"

namespace gantrix {

// Something that watches every reading while it is installed on the input manager (learning a
// link by moving a control). Both calls come on the polling thread, with the device guard held:
// once InputManager::setEventWatch has replaced a watch, the old one is never called again.
class EventWatch {
public:
    virtual ~EventWatch() = default;
    // Once, at the end of the first cycle after installation: what every continuous control of
    // the devices holds now (InputDevice::currentValues). That cycle's readings are not offered.
    virtual void resting(const EventList& values) = 0;
    // Every later cycle's readings, in poll order.
    virtual void offer(const EventList& events) = 0;
};

}  // namespace gantrix
