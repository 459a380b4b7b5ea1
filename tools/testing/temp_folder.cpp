/*
 * Creates a uniquely named folder under TMPDIR, when that is an absolute path, or else under /tmp,
 * and deletes it with its contents on destruction.
 */
#include "tools/testing/temp_folder.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace gantrix::test_services {

TempFolder::TempFolder(const std::string& tag) {
    const char* tmp = std::getenv("TMPDIR");
    const std::string pattern =
        std::string(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp") + "/gantrix-" + tag + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated copy.
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) != nullptr)
        path_ = buffer.data();
}

TempFolder::~TempFolder() {
    if (path_.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace gantrix::test_services
