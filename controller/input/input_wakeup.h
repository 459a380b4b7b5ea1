#pragma once

#include <atomic>

namespace gantrix {

// How a device's own thread (MIDI reception, the OSC receiver, the keyboard's follower) tells the
// polling thread that input waits for the device's poll, so the polling thread need not look
// every few milliseconds.
class InputWakeup {
public:
    // Any thread; never blocks.
    virtual void wake() = 0;

protected:
    ~InputWakeup() = default;
};

// A device's hold on the polling thread's wake-up: set on the polling thread (before the device
// starts, cleared once it has stopped), called from the device's reception thread, which may
// still run a little after the clearing: the wake-up is the input manager's and outlives it.
class WakeupLink {
public:
    void use(InputWakeup* wakeup) { target_.store(wakeup, std::memory_order_release); }
    void wake() const {
        if (InputWakeup* wakeup = target_.load(std::memory_order_acquire))
            wakeup->wake();
    }
    bool linked() const { return target_.load(std::memory_order_acquire) != nullptr; }

private:
    std::atomic<InputWakeup*> target_{nullptr};
};

}  // namespace gantrix
