#pragma once

#include <string>
#include <vector>

namespace gantrix {

// Where a setting's takes live: a "takes" folder beside the setting file, each take numbered
// and named ("003 Jaw pass.gxt"); deleted takes go to "takes/.trash/".
struct TakeEntry {
    int number = 0;
    std::string name;  // after the number, without the extension
    std::string path;
};

// "<the setting's folder>/takes".
std::string takesFolderOf(const std::string& settingPath);
// The folder's takes in number order (files "NNN name.gxt"; others are not takes).
std::vector<TakeEntry> listTakes(const std::string& folder);
// "003 Jaw pass.gxt": the number with at least three digits; a '/' in the name becomes '_'.
std::string takeFileName(int number, const std::string& name);
// The path of the folder's next take, numbered one past its highest (1 for none).
std::string nextTakePath(const std::string& folder, const std::string& name);

}  // namespace gantrix
