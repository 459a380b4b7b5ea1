#pragma once

#include <chrono>
#include <cstdarg>
#include <string>

namespace gantrix {

// printf-style formatting that always uses the "C" locale, so "%.1f" writes a point even when the
// window toolkit has switched the process to the user's locale (which may use a comma).
std::string formatC(const char* format, std::va_list args);
std::string formatC(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The local time of day as "HH:MM:SS", as the logs' notices name a stretch of time.
std::string clockText(std::chrono::system_clock::time_point when);

}  // namespace gantrix
