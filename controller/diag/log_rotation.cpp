#include "controller/diag/log_rotation.h"

#include <atomic>
#include <cstdio>

namespace gantrix {
namespace {

// Set by tests on their own thread while the polling thread may be checking it.
std::atomic<std::uintmax_t> rotationLimit{kLogRotationBytes};

}  // namespace

std::uintmax_t logRotationLimit() {
    return rotationLimit.load(std::memory_order_relaxed);
}

void setLogRotationLimitForTests(std::uintmax_t bytes) {
    rotationLimit.store(bytes == 0 ? kLogRotationBytes : bytes, std::memory_order_relaxed);
}

bool keepAsPrevious(const std::string& path) {
    return std::rename(path.c_str(), (path + ".1").c_str()) == 0;
}

void rotateIfFull(std::FILE*& file, const std::string& path) {
    if (file == nullptr)
        return;
    const long size = std::ftell(file);
    if (size < 0 || static_cast<std::uintmax_t>(size) <= logRotationLimit())
        return;
    std::fclose(file);
    file = std::fopen(path.c_str(), keepAsPrevious(path) ? "w" : "a");
}

}  // namespace gantrix
