/*
 * Finds the takes in a folder from their file names alone and builds the path for the next one.
 * The listing splits each name into number and title and sorts by number; the next path then
 * counts on from the last entry, so it relies on that sort. Nothing here creates a folder or a
 * file.
 */
#include "controller/takes/take_folder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "controller/takes/take_file.h"

namespace gantrix {

namespace fs = std::filesystem;

std::string takesFolderOf(const std::string& settingPath) {
    return (fs::path(settingPath).parent_path() / "takes").string();
}

std::vector<TakeEntry> listTakes(const std::string& folder) {
    std::vector<TakeEntry> takes;
    std::error_code error;
    // A folder that is missing sets the error code instead of throwing, and the loop sees no
    // entries.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        if (!entry.is_regular_file(error) || file.size() <= kTakeExtension.size() ||
            file.substr(file.size() - kTakeExtension.size()) != kTakeExtension)
            continue;
        const std::string stem = file.substr(0, file.size() - kTakeExtension.size());
        size_t digits = 0;
        // Stopping at nine digits keeps std::stoi within int. A tenth digit then stands where the
        // space must be, so that name is skipped.
        while (digits < stem.size() && digits < 9 && stem[digits] >= '0' && stem[digits] <= '9')
            ++digits;
        if (digits == 0 || (digits < stem.size() && stem[digits] != ' '))
            continue;
        TakeEntry take;
        take.number = std::stoi(stem.substr(0, digits));
        take.name = digits < stem.size() ? stem.substr(digits + 1) : std::string();
        take.path = entry.path().string();
        takes.push_back(std::move(take));
    }
    std::sort(takes.begin(), takes.end(), [](const TakeEntry& x, const TakeEntry& y) {
        // Files may share a number; the path then settles their order.
        return x.number != y.number ? x.number < y.number : x.path < y.path;
    });
    return takes;
}

std::string takeFileName(int number, const std::string& name) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", number);
    std::string safe = name;
    std::replace(safe.begin(), safe.end(), '/', '_');
    return std::string(digits) + (safe.empty() ? "" : " " + safe) + std::string(kTakeExtension);
}

std::string nextTakePath(const std::string& folder, const std::string& name) {
    const std::vector<TakeEntry> takes = listTakes(folder);
    const int number = takes.empty() ? 1 : takes.back().number + 1;
    return (fs::path(folder) / takeFileName(number, name)).string();
}

}  // namespace gantrix
