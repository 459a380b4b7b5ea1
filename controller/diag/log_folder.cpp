/*
 * Builds log paths from the environment, trying XDG_STATE_HOME, then HOME, then /tmp.
 */
#include "controller/diag/log_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace gantrix {

std::string logFolder() {
    std::string base;
    // An empty or relative value is passed over and HOME is tried.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && state[0] == '/') {
        base = state;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
        base = std::string(home) + "/.local/state";
    } else {
        base = "/tmp";
    }
    // Both "/var/s" and "/var/s/" give "/var/s/gantrix/".
    if (base.back() != '/')
        base += '/';
    return base + "gantrix/";
}

bool ensureLogFolder() {
    std::error_code ec;
    // A folder that already exists sets no error, so repeated calls return true.
    std::filesystem::create_directories(logFolder(), ec);
    return !ec;
}

std::string logFilePath(std::string_view fileName) {
    ensureLogFolder();
    return logFolder() + std::string(fileName);
}

}  // namespace gantrix
