/*
 * Formats text independently of the process locale, and times of day as local time. The variadic
 * formatC forwards to the va_list one, which switches only the calling thread's locale while it
 * works, so other threads are unaffected.
 */
#include "controller/diag/c_format.h"

#include <locale.h>
#include <clocale>
#include <cstdio>
#include <ctime>

namespace gantrix {
namespace {

locale_t cLocale() {
    // Created once, on first use, and kept for the life of the process.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// Switches the calling thread to the "C" locale for the lifetime of the guard.
class ThreadCLocale {
public:
    ThreadCLocale() : previous_(uselocale(cLocale())) {}
    ~ThreadCLocale() { uselocale(previous_); }
    ThreadCLocale(const ThreadCLocale&) = delete;
    ThreadCLocale& operator=(const ThreadCLocale&) = delete;

private:
    locale_t previous_;
};

}  // namespace

std::string formatC(const char* format, std::va_list args) {
    ThreadCLocale cLocaleForThisCall;
    char small[512];
    std::va_list again;
    // The first vsnprintf uses up args, so a second pass needs its own copy.
    va_copy(again, args);
    const int needed = std::vsnprintf(small, sizeof small, format, args);
    std::string text;
    if (needed < 0) {
        va_end(again);
        return text;
    }
    // The count leaves out the terminating null: 511 characters fit the buffer, 512 take the
    // second pass.
    if (static_cast<size_t>(needed) < sizeof small) {
        text.assign(small, static_cast<size_t>(needed));
    } else {
        text.resize(static_cast<size_t>(needed));
        // The extra byte is the string's own terminator, which vsnprintf overwrites with a null.
        std::vsnprintf(text.data(), text.size() + 1, format, again);
    }
    va_end(again);
    return text;
}

std::string formatC(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::string text = formatC(format, args);
    va_end(args);
    return text;
}

std::string clockText(std::chrono::system_clock::time_point when) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

}  // namespace gantrix
