#pragma once

#include "controller/input/input_wakeup.h"

namespace gantrix {

// The polling thread's one wake-up: an eventfd that the devices' threads write to (wake) and the
// polling thread waits on with its deadline (CycleTime::sleepUntilWoken) and empties (take).
// Wakes that come while the polling thread works are kept, so none is lost between its polls.
class PollWakeup final : public InputWakeup {
public:
    PollWakeup();
    ~PollWakeup();
    PollWakeup(const PollWakeup&) = delete;
    PollWakeup& operator=(const PollWakeup&) = delete;

    void wake() override;
    // Whether wake() was called since the last take; empties the descriptor. Never blocks.
    bool take();
    // The descriptor to wait on (readable while woken); -1 when none could be made, in which
    // case the waits run to their deadlines and the devices are polled every millisecond.
    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
};

}  // namespace gantrix
