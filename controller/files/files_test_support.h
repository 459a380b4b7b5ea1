#pragma once

// Helpers for the file reader tests: a private temporary folder per test and whole-file I/O.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace gantrix::testing {

// A fresh folder below the system's temporary folder, removed with everything in it at the end, so
// that tests may run in parallel and never write into the source tree.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "gantrix-files-XXXXXX");
        const char* made = ::mkdtemp(pattern.data());
        if (made == nullptr)
            throw std::runtime_error("cannot create a temporary folder");
        path_ = made;
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

    // Writes `text` to the named file and returns its full path.
    std::string write(const std::string& name, const std::string& text) const {
        const std::string full = file(name);
        std::ofstream out(full, std::ios::binary);
        out << text;
        if (!out)
            throw std::runtime_error("cannot write " + full);
        return full;
    }

private:
    std::filesystem::path path_;
};

inline std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs `action` and returns what it wrote to standard output.
template <typename Action>
std::string stdoutOf(Action&& action) {
    ::testing::internal::CaptureStdout();
    action();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

}  // namespace gantrix::testing
