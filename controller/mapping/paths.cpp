#include "controller/mapping/paths.h"

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <algorithm>
#include <climits>
#include <cwchar>
#include <filesystem>
#include <system_error>

namespace gantrix {

namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

size_t lastSeparator(std::string_view path) {
    auto it = std::find_if(path.rbegin(), path.rend(), isSeparator);
    return it == path.rend() ? std::string_view::npos : static_cast<size_t>(path.rend() - it) - 1;
}

// Case folding of stored paths: every letter of the UTF-8 text, whatever the user's locale (the
// file manager lowers "Übung" to "übung" when it stores a path). Bytes that are not well-formed
// UTF-8 are compared as they are.
std::string lowerUtf8(std::string_view text) {
    static const locale_t unicode = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    std::string result;
    result.reserve(text.size());
    mbstate_t state{};
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80 || unicode == static_cast<locale_t>(0)) {
            result += static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte - 'A' + 'a' : byte);
            ++i;
            continue;
        }
        // The C library decodes and encodes in the UTF-8 locale, for this thread only.
        const locale_t previous = uselocale(unicode);
        wchar_t wide = 0;
        state = mbstate_t{};
        const size_t length = mbrtowc(&wide, text.data() + i, text.size() - i, &state);
        char encoded[MB_LEN_MAX];
        size_t encodedLength = static_cast<size_t>(-1);
        if (length != static_cast<size_t>(-1) && length != static_cast<size_t>(-2) && length > 0) {
            state = mbstate_t{};
            encodedLength = wcrtomb(encoded, static_cast<wchar_t>(towlower(wide)), &state);
        }
        uselocale(previous);
        if (encodedLength == static_cast<size_t>(-1)) {
            result += static_cast<char>(byte);
            ++i;
            continue;
        }
        result.append(encoded, encodedLength);
        i += length;
    }
    return result;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return lowerUtf8(a) == lowerUtf8(b);
}

// The name of the entry of `folder` that matches `name` ignoring case, or `name` itself.
std::string matchInFolder(const std::filesystem::path& folder, const std::string& name) {
    std::error_code error;
    const std::filesystem::path dir = folder.empty() ? std::filesystem::path(".") : folder;
    if (std::filesystem::exists(dir / name, error))
        return name;
    for (std::filesystem::directory_iterator it(dir, error), end; !error && it != end;
         it.increment(error)) {
        const std::string candidate = it->path().filename().string();
        if (sameIgnoringCase(candidate, name))
            return candidate;
    }
    return name;
}

}  // namespace

std::string folderOf(std::string_view path) {
    const size_t cut = lastSeparator(path);
    return cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));
}

std::string fileNameOf(std::string_view path) {
    const size_t cut = lastSeparator(path);
    return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string localPath(std::string_view path) {
    // Backslash runs become one '/'; forward slashes are kept as they are.
    std::string unified;
    unified.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '\\') {
            unified += path[i];
        } else if (i == 0 || path[i - 1] != '\\') {
            unified += '/';
        }
    }

    std::filesystem::path resolved;
    std::string component;
    size_t start = 0;
    if (!unified.empty() && unified.front() == '/') {
        resolved = "/";
        start = 1;
    }
    std::string result = unified.substr(0, start);
    while (start <= unified.size()) {
        size_t end = unified.find('/', start);
        if (end == std::string::npos)
            end = unified.size();
        component = unified.substr(start, end - start);
        if (!component.empty() && component != "." && component != "..") {
            component = matchInFolder(resolved, component);
        }
        resolved /= component;
        result += component;
        if (end < unified.size())
            result += '/';
        start = end + 1;
    }
    return result;
}

std::string baseFolderOf(std::string_view absolutePath) {
    size_t found = 0;
    for (size_t i = absolutePath.size(); i-- > 0;) {
        if (isSeparator(absolutePath[i]) && ++found == 3) {
            return std::string(absolutePath.substr(0, i + 1));
        }
    }
    return std::string();
}

}  // namespace gantrix
