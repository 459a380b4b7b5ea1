#include "filemanager/common/number_text.h"

#include <locale.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "filemanager/common/vector_text.h"

namespace toblins {
namespace {

// Puts the "C" locale in force for this thread while it lives: the window toolkit switches the
// process to the user's locale, whose decimal separator may be a comma.
class CLocaleScope {
public:
    CLocaleScope() {
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        previous_ = c != static_cast<locale_t>(0) ? uselocale(c) : static_cast<locale_t>(0);
    }
    ~CLocaleScope() {
        if (previous_ != static_cast<locale_t>(0)) {
            uselocale(previous_);
        }
    }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t previous_;
};

}  // namespace

bool ScanFloatText(std::string_view text, float& value, std::size_t& consumed) {
    const std::string terminated(text);
    const CLocaleScope c;
    float scanned = 0;
    int taken = 0;
    if (std::sscanf(terminated.c_str(), "%f%n", &scanned, &taken) != 1) {
        return false;
    }
    value = scanned;
    consumed = static_cast<std::size_t>(taken);
    return true;
}

bool IsNumberText(std::string_view text) {
    float value = 0;
    std::size_t consumed = 0;
    return ScanFloatText(text, value, consumed) && consumed == text.size() && std::isfinite(value);
}

bool IsPortText(std::string_view text) {
    if (text.empty() || text.size() > 5) {
        return false;
    }
    long port = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        port = port * 10 + (c - '0');
    }
    return port >= 1 && port <= 65535;
}

bool ScanVectorText(std::string_view text, float& x, float& y, float& z) {
    const std::string terminated(text);
    const CLocaleScope c;
    float scanned[3] = {};
    if (std::sscanf(terminated.c_str(), "%f,%f,%f", &scanned[0], &scanned[1], &scanned[2]) != 3) {
        return false;
    }
    x = scanned[0];
    y = scanned[1];
    z = scanned[2];
    return true;
}

}  // namespace toblins
