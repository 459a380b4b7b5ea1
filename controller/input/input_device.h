#pragma once

#include "controller/input/device_presence.h"
#include "controller/input/input_event.h"
#include "controller/input/input_wakeup.h"

namespace gantrix {

// A source of input events. The input manager calls every operation on its polling thread
// only, so an implementation needs no lock for state that only these operations touch.
class InputDevice {
public:
    virtual ~InputDevice() = default;

    // Acquires the device for a session; the status is for the device's own use.
    virtual int start() = 0;
    // Releases the device at the end of a session.
    virtual int stop() = 0;
    // Appends one event per change since the previous poll; returns the list's size afterwards.
    virtual int poll(EventList& events) = 0;
    // Appends one event per continuous control (axis, hat, slider) with the value it holds now,
    // as far as the device knows it, so that learning can tell a control moved from where it
    // rested. Nothing by default (keys, buttons and MIDI messages have no resting place).
    virtual void currentValues(EventList& /*values*/) const {}
    // Whether the device's own log tells of the next start, its polls and its stop (on: a
    // session) or keeps to errors (off: the devices are polled only to show or learn values, which
    // must not fill a session's logs). Called before start(); on until said otherwise.
    virtual void setLogging(bool /*sessionLines*/) {}
    // What the device's controls send when its controller is unplugged during a session: nothing,
    // the parts holding their last values (off, the default), or each control's centre once (on).
    // May be called from any thread; ignored by devices that cannot be unplugged.
    virtual void setCentreWhenUnplugged(bool /*centre*/) {}
    // Whether the device wakes the polling thread itself. Called on the polling thread with its
    // wake-up before start() and with null after stop(). A device whose own thread receives input
    // keeps it, calls wake() whenever input waits for its poll and returns true; one that returns
    // false (the default: SDL tells of a joystick only when asked) is polled every millisecond.
    virtual bool wakeOnInput(InputWakeup* /*wakeup*/) { return false; }
    // Whether the device is there, as its last start or poll found it. The input manager compares
    // it after every poll, so it is a member the device keeps, not made anew. Present without a
    // name by default (a device that cannot tell).
    virtual const DevicePresence& presence() const {
        static const DevicePresence unknown;
        return unknown;
    }
};

}  // namespace gantrix
