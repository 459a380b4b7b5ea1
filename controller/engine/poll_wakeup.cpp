#include "controller/engine/poll_wakeup.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace gantrix {

PollWakeup::PollWakeup() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

PollWakeup::~PollWakeup() {
    if (fd_ >= 0)
        ::close(fd_);
}

void PollWakeup::wake() {
    if (fd_ < 0)
        return;
    const uint64_t one = 1;
    // Only a counter at its limit refuses, and it is then readable anyway.
    [[maybe_unused]] const ssize_t written = ::write(fd_, &one, sizeof one);
}

bool PollWakeup::take() {
    if (fd_ < 0)
        return false;
    uint64_t count = 0;
    return ::read(fd_, &count, sizeof count) == static_cast<ssize_t>(sizeof count) && count > 0;
}

}  // namespace gantrix
