#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace gantrix::test_services {

// The whole content of a file; empty when it cannot be read.
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The one temporary-folder helper of every test of both programs: a fresh private folder (under
// $TMPDIR, else /tmp) for one test, so that tests may run in parallel and never write into the
// source tree, removed with everything in it on destruction. Header-only, so that tests of any
// folder can use it without linking the test services.
class TempFolder {
public:
    // Throws std::runtime_error when the folder cannot be made.
    explicit TempFolder(const std::string& tag = "test") {
        const char* tmp = std::getenv("TMPDIR");
        const std::string pattern = std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") +
                                    "/gantrix-" + tag + "-XXXXXX";
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()) == nullptr)
            throw std::runtime_error("cannot create a temporary folder " + pattern);
        path_ = buffer.data();
    }
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, without a trailing '/'.
    const std::string& path() const { return path_; }
    // The full path of `name` inside the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes `text` to `name` inside the folder (folders created as needed); returns its path.
    std::string write(const std::string& name, const std::string& text) const {
        const std::filesystem::path target = file(name);
        std::filesystem::create_directories(target.parent_path());
        std::ofstream out(target, std::ios::binary);
        out << text;
        if (!out)
            throw std::runtime_error("cannot write " + target.string());
        return target.string();
    }
    // The whole content of `name` inside the folder; empty when it cannot be read.
    std::string read(const std::string& name) const { return readFile(file(name)); }

private:
    std::string path_;
};

}  // namespace gantrix::test_services
