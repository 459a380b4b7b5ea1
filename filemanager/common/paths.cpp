#include "filemanager/common/paths.h"

#include <algorithm>
#include <string>

#include "filerules/stored_path.h"

namespace toblins {
namespace {

std::string& baseFolderText() {
    static std::string folder;
    return folder;
}

bool isSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string lowerWithBackslashes(std::string_view text) {
    std::string result = filerules::foldCase(text);
    for (char& c : result) {
        if (isSeparator(c)) {
            c = '\\';
        }
    }
    return result;
}

}  // namespace

const std::string& BaseFolder() {
    return baseFolderText();
}

bool SetBaseFolderFrom(const std::string& chosenPath) {
    std::string& folder = baseFolderText();
    if (!folder.empty()) {
        return false;
    }
    folder = FolderOf(chosenPath);
    return !folder.empty();
}

void ClearBaseFolder() {
    baseFolderText().clear();
}

std::string FolderOf(std::string_view path) {
    const auto last = std::find_if(path.rbegin(), path.rend(), isSeparator);
    if (last == path.rend()) {
        return {};
    }
    return std::string(path.substr(0, static_cast<std::size_t>(path.rend() - last)));
}

std::string FileNameOf(std::string_view path) {
    const auto last = std::find_if(path.rbegin(), path.rend(), isSeparator);
    return std::string(path.substr(static_cast<std::size_t>(path.rend() - last)));
}

std::string MakeRelative(std::string_view path, std::string_view base) {
    if (path.empty()) {
        return {};
    }
    // Both copies in lower case with '\' as the one separator; each ends in '\' for the
    // comparison (the path's is taken off again below).
    std::string p = lowerWithBackslashes(path);
    std::string a = lowerWithBackslashes(base);
    if (!a.empty() && a.back() != '\\') {
        a += '\\';
    }
    if (p.back() != '\\') {
        p += '\\';
    }

    // The common part ends at the last backslash that both hold before their first difference.
    // Comparing one position beyond the shorter text makes a text that is a prefix of the other
    // differ there.
    const std::size_t limit = std::min(p.size(), a.size());
    std::size_t differ = 0;
    while (differ < limit && p[differ] == a[differ]) {
        ++differ;
    }
    std::size_t start = 0;
    for (std::size_t i = differ; i > 0; --i) {
        if (p[i - 1] == '\\') {
            start = i - 1;
            break;
        }
    }
    p.erase(0, start);
    a.erase(0, start);

    if (!a.empty() && a.front() == '\\') {
        a.erase(0, 1);
    }
    if (!p.empty() && p.front() == '\\') {
        p.erase(0, 1);
    }
    if (!a.empty() && a.back() != '\\') {
        a += '\\';
    }
    if (!p.empty() && p.back() == '\\') {
        p.pop_back();
    }

    // Each backslash left in the base is one folder level between the common part and the base.
    std::string result;
    for (char c : a) {
        if (c == '\\') {
            result += "..\\";
        }
    }
    return result + p;
}

std::string DoubleBackslashes(std::string_view text) {
    std::string result;
    result.reserve(text.size() + 8);
    for (char c : text) {
        result += c;
        if (c == '\\') {
            result += '\\';
        }
    }
    return result;
}

std::string SingleBackslashes(std::string_view text) {
    // Whole runs between doubled backslashes are copied at once: most stored paths have few.
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (auto pair = text.find("\\\\"); pair != std::string_view::npos;
         pair = text.find("\\\\", start)) {
        result.append(text.substr(start, pair + 1 - start));  // up to and with the first one
        start = pair + 2;
    }
    result.append(text.substr(start));
    return result;
}

std::string ResolveStoredPath(std::string_view path) {
    return filerules::findStoredPath(path);
}

}  // namespace toblins
