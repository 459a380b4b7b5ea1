/*
 * Turns a stored path into one that exists on this machine, matching names without regard to
 * letter case where the exact name is missing. findStoredPath splits the path and rebuilds it from
 * left to right, so each folder is settled before the next name is looked up in it. A name with no
 * exact entry goes to findIgnoringCase, which compares folded names from the folder's listing.
 * foldCase does that folding by decoding UTF-8, lowering each character and encoding it again. The
 * only state kept between calls is the case-mapping locale.
 */
#include "filerules/stored_path.h"

#include <dirent.h>
#include <locale.h>
#include <sys/stat.h>
#include <wctype.h>

#include <string>
#include <vector>

namespace filerules {
namespace {

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

// The locale whose case mapping covers every Unicode letter; built into the C library and
// independent of the user's locale. Null when it cannot be made: then only ASCII letters fold.
locale_t unicodeCaseLocale() {
    // Created on the first call and kept for the life of the process; initialisation of a local
    // static is thread-safe.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

// The bounds check lets a character cut off by the end of the text fail like any other malformed
// one.
bool isContinuation(std::string_view text, std::size_t i) {
    return i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
}

// The character that starts at text[i] and the number of its bytes; 0 bytes when no well-formed
// UTF-8 character starts there (overlong forms and surrogates included).
std::size_t decodeUtf8(std::string_view text, std::size_t i, char32_t& character) {
    // The caller must pass an i inside the text; this first byte is read unchecked.
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        character = lead;
        // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        character = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        character = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        character = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    for (std::size_t k = 1; k < length; ++k) {
        if (!isContinuation(text, i + k)) {
            return 0;
        }
        // Each continuation byte adds six bits: for "Ü" (C3 9C) the lead gives 3, and 3 * 64 +
        // 0x1C is 0xDC.
        character = (character << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    }
    const bool surrogate = character >= 0xD800 && character <= 0xDFFF;
    // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below its minimum of
    // 0x800, and F4 90 80 80 decodes to 0x110000.
    return (character < minimum || character > 0x10FFFF || surrogate) ? 0 : length;
}

void appendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

bool hasEntry(const std::string& path) {
    struct stat info;
    // lstat does not follow links, so a dangling link still counts as an entry.
    return lstat(path.c_str(), &info) == 0;
}

// The entry of `folder` whose name equals `name` ignoring letter case, the first in byte order
// when several do; empty when there is none.
std::string findIgnoringCase(const std::string& folder, std::string_view name) {
    // An empty folder means a relative path whose first component is being looked up, hence the
    // current directory. A folder that cannot be opened gives the same empty answer as one without
    // a match.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return {};
    }
    const std::string wanted = foldCase(name);
    std::string best;
    while (const dirent* entry = readdir(dir)) {
        const std::string_view candidate(entry->d_name);
        // The cheap byte comparison runs first, so names that could not win are never folded.
        // Assigning to best copies the name, which matters because the next readdir may overwrite
        // the entry.
        if ((best.empty() || candidate < best) && foldCase(candidate) == wanted) {
            best = candidate;
        }
    }
    closedir(dir);
    return best;
}

}  // namespace

std::string foldCase(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    const locale_t locale = unicodeCaseLocale();
    for (std::size_t i = 0; i < text.size();) {
        char32_t character = 0;
        const std::size_t length = decodeUtf8(text, i, character);
        if (length == 0) {
            // Only one byte is skipped, so decoding resumes at the very next byte and a valid
            // character after a stray one is still folded.
            result += text[i++];
            continue;
        }
        if (character < 0x80) {
            result += (character >= 'A' && character <= 'Z')
                          ? static_cast<char>(character - 'A' + 'a')
                          : static_cast<char>(character);
        } else {
            const wint_t lower = locale != static_cast<locale_t>(0)
                                     ? towlower_l(static_cast<wint_t>(character), locale)
                                     : static_cast<wint_t>(character);
            appendUtf8(static_cast<char32_t>(lower), result);
        }
        // Advances by the bytes read, not those written, as the lower-case form may have a
        // different length.
        i += length;
    }
    return result;
}

std::string findStoredPath(std::string_view path) {
    std::vector<std::string_view> components;
    for (std::size_t i = 0; i < path.size();) {
        while (i < path.size() && isSeparator(path[i])) {
            ++i;
        }
        std::size_t end = i;
        while (end < path.size() && !isSeparator(path[end])) {
            ++end;
        }
        if (end > i) {
            // The components are views into path, so its text must stay valid until the result is
            // built.
            components.push_back(path.substr(i, end - i));
        }
        i = end;
    }
    const bool absolute = !path.empty() && isSeparator(path.front());
    // For "/" alone there are no components, and the leading separator already supplies the one
    // slash.
    const bool trailing = !path.empty() && isSeparator(path.back()) && !components.empty();

    std::string result = absolute ? "/" : "";
    bool lookUp = true;  // off once a folder is missing: nothing below it can be found
    for (std::size_t k = 0; k < components.size(); ++k) {
        const std::string_view component = components[k];
        std::string name(component);
        // result is empty or ends in '/', so appending the name gives a full path. An exact match
        // wins over other spellings: with both "Dog.rgm" and "dog.rgm" present, asking for
        // "dog.rgm" keeps it, though "Dog.rgm" sorts first.
        if (lookUp && component != "." && component != ".." && !hasEntry(result + name)) {
            std::string found = findIgnoringCase(result, component);
            if (found.empty()) {
                lookUp = false;
            } else {
                // The spelling found on disk replaces the stored one, and later components are
                // looked up beneath it: "\Show\A.txt" becomes "/show/a.txt" if those are the
                // entries.
                name = std::move(found);
            }
        }
        result += name;
        if (k + 1 < components.size() || trailing) {
            result += '/';
        }
    }
    return result;
}

}  // namespace filerules
