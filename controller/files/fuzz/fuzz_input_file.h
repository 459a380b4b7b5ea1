#pragma once

// The readers take a file path, so each fuzz input is written to one private temporary file that
// is reused for every run of the process and removed at its end.

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace gantrix::fuzzing {

class FuzzInputFile {
public:
    explicit FuzzInputFile(const char* suffix) {
        const char* folder = std::getenv("TMPDIR");
        path_ = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                "/gantrix-fuzz-XXXXXX" + suffix;
        fd_ = ::mkstemps(path_.data(), static_cast<int>(std::string(suffix).size()));
        if (fd_ < 0)
            std::abort();
    }
    ~FuzzInputFile() {
        ::close(fd_);
        ::unlink(path_.c_str());
    }
    FuzzInputFile(const FuzzInputFile&) = delete;
    FuzzInputFile& operator=(const FuzzInputFile&) = delete;

    // Replaces the file's contents by the input and returns its path.
    const std::string& hold(const uint8_t* data, size_t size) {
        if (::ftruncate(fd_, 0) != 0)
            std::abort();
        size_t done = 0;
        while (done < size) {
            const ssize_t written = ::pwrite(fd_, data + done, size - done, done);
            if (written <= 0)
                std::abort();
            done += static_cast<size_t>(written);
        }
        return path_;
    }

    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};

// Every text field must stay a terminated text within its buffer.
template <size_t N>
void checkTerminated(const char (&field)[N]) {
    for (size_t i = 0; i < N; ++i) {
        if (field[i] == '\0')
            return;
    }
    std::abort();
}

}  // namespace gantrix::fuzzing
