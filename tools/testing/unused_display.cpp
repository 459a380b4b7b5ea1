#include "tools/testing/unused_display.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace gantrix::test_services {
namespace {

// Far above the numbers Xvfb -displayfd hands out (it counts up from 0), so holding one never
// makes a parallel test's server move.
constexpr int kFirstNumber = 900;
constexpr int kLastNumber = 999;

// Binds the abstract socket "@/tmp/.X11-unix/X<number>", the first address an X client tries.
bool bindAbstractDisplaySocket(int fd, int number) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string name = "/tmp/.X11-unix/X" + std::to_string(number);
    // An abstract address starts with a zero byte and is exactly as long as the given length.
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    return bind(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0;
}

}  // namespace

UnusedDisplay::UnusedDisplay() {
    for (int number = kFirstNumber; number <= kLastNumber; ++number) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) {
            error_ = std::string("cannot create a socket: ") + std::strerror(errno);
            return;
        }
        if (bindAbstractDisplaySocket(fd, number)) {
            socket_ = fd;  // bound and never listening: connections are refused
            display_ = ":" + std::to_string(number);
            return;
        }
        const int why = errno;
        close(fd);
        if (why != EADDRINUSE) {
            error_ = std::string("cannot hold an X display socket: ") + std::strerror(why);
            return;
        }
    }
    error_ = "every display from :" + std::to_string(kFirstNumber) +
             " to :" + std::to_string(kLastNumber) + " is in use";
}

UnusedDisplay::~UnusedDisplay() {
    if (socket_ >= 0)
        close(socket_);
}

}  // namespace gantrix::test_services
