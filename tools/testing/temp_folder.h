#pragma once

#include <string>

namespace gantrix::test_services {

// A private temporary folder for one test (under $TMPDIR, else /tmp), removed with everything in
// it on destruction. path() is empty when it could not be made.
class TempFolder {
public:
    explicit TempFolder(const std::string& tag = "test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder, without a trailing '/'.
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

}  // namespace gantrix::test_services
