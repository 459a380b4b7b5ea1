#pragma once

// The table of cases of the file rules both programs follow. The library's own test checks the
// rules against it; same_rules_in_both_programs_test runs each program's entry points over it.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "filerules/file_replace.h"
#include "tools/testing/temp_folder.h"

namespace filerules::cases {

namespace fs = std::filesystem;
using gantrix::test_services::TempFolder;

// ---- Number texts -------------------------------------------------------------------------------

struct IntegerCase {
    const char* text;
    int32_t value;  // as readInteger reads it
    bool port;      // whether the file manager stores it as a port
};

inline const IntegerCase kIntegers[] = {
    {"6000", 6000, true},
    {"1", 1, true},
    {"65535", 65535, true},
    {"06000", 6000, true},
    {"0", 0, false},
    {"65536", 65536, false},
    {"-1", -1, false},
    {"+6000", 6000, false},
    {" 6000", 6000, false},
    {"6000 ", 6000, false},
    {"6000x", 6000, false},
    {"", 0, false},
    {"6e3", 6, false},
    {"abc", 0, false},
    {"99999999999", INT32_MAX, false},
    {"-99999999999", INT32_MIN, false},
    {"\t-12", -12, false},
    {"- 1", 0, false},
};

struct FloatCase {
    const char* text;
    bool read;             // whether the "%f" scan reads a number
    float value;           // the number read
    std::size_t consumed;  // the bytes the scan took
    bool number;           // whether the file manager stores it as a number (read whole, finite)
};

inline const FloatCase kFloats[] = {
    {"-90.0", true, -90.0f, 5, true},
    {"90", true, 90.0f, 2, true},
    {"-90.00001", true, -90.00001f, 9, true},
    {"+.5", true, 0.5f, 3, true},
    {" 2.5", true, 2.5f, 4, true},
    {"1e3", true, 1000.0f, 3, true},
    {"1E-2", true, 0.01f, 4, true},
    {"1e", true, 1.0f, 2, true},  // the scan takes an exponent without digits
    {"1e+", true, 1.0f, 3, true},
    {"1.", true, 1.0f, 2, true},
    {"0x1p3", true, 8.0f, 5, true},
    {"30abc", true, 30.0f, 2, false},
    {"1 ", true, 1.0f, 1, false},
    {"2,5", true, 2.0f, 1, false},
    {"1ex", true, 1.0f, 2, false},
    {"1.2.3", true, 1.2f, 3, false},
    {"-1e99", true, -INFINITY, 5, false},
    {"inf", true, INFINITY, 3, false},
    {"abc", false, 0, 0, false},
    {"", false, 0, 0, false},
    {"-", false, 0, 0, false},
    {".", false, 0, 0, false},
    {"ex", false, 0, 0, false},
};

struct VectorCase {
    const char* text;
    bool read;
    float x, y, z;
};

inline const VectorCase kVectors[] = {
    {"1.0,0.0,1.0", true, 1, 0, 1},
    {"1e,2,3", true, 1, 2, 3},
    {"1e+,2,3", true, 1, 2, 3},
    {"1, 2, 3", true, 1, 2, 3},
    {"-1.5e1,+2,.5xyz", true, -15, 2, 0.5f},
    {"0.1,-0.25,1e-3", true, 0.1f, -0.25f, 0.001f},
    {"1 ,2,3", false, 0, 0, 0},
    {"1ex,2,3", false, 0, 0, 0},
    {"1,2", false, 0, 0, 0},
    {"a,2,3", false, 0, 0, 0},
    {"", false, 0, 0, 0},
};

// ---- Stored paths -------------------------------------------------------------------------------

// A folder of names that differ only in letter case, made in as many folders: the order in which
// a folder lists its entries differs from folder to folder, the chosen file must not.
constexpr int kCaseFolders = 40;
inline const char* const kSameNameInThreeCases[] = {"Dog.rgm", "dOg.rgm", "DOG.rgm"};

inline std::string caseFolder(int n) {
    return "case" + std::to_string(n);
}

// The files the stored-path cases look up, below a fresh folder.
inline void makeStoredPathLayout(const TempFolder& root) {
    for (const char* name : {"Rez/Models/Dog.ltb", "Rez/Puppets/dog.rgm",
                             "\xC3\x9C"
                             "bung/\xCE\xA3ka.ltb",
                             "links/exact.rgm"}) {
        root.write(name, "x");
    }
    fs::create_symlink("nowhere.rgm", root.file("links/Exact.rgm"));  // dangling
    for (int n = 0; n < kCaseFolders; ++n) {
        for (int k = 0; k < 3; ++k) {
            root.write(caseFolder(n) + "/" + kSameNameInThreeCases[(n + k) % 3], std::to_string(k));
        }
    }
}

struct StoredPathCase {
    std::string stored;  // below the folder, in the stored form
    std::string found;   // the local path below the folder
};

inline std::vector<StoredPathCase> storedPathCases() {
    std::vector<StoredPathCase> cases = {
        {"rez\\models\\dog.ltb", "Rez/Models/Dog.ltb"},
        {"Rez/Models/Dog.ltb", "Rez/Models/Dog.ltb"},
        {"rez\\\\models\\\\dog.ltb", "Rez/Models/Dog.ltb"},
        {"rez/\\models//dog.ltb", "Rez/Models/Dog.ltb"},
        // A stored relative path behind a folder, as the documents compose them.
        {"Rez/Puppets/..\\models\\dog.ltb", "Rez/Puppets/../Models/Dog.ltb"},
        // Missing components are kept as given, so a new file can be named.
        {"rez\\puppets\\Cat.rgm", "Rez/Puppets/Cat.rgm"},
        {"nothing\\Here\\x.rgm", "nothing/Here/x.rgm"},
        {"rez\\", "Rez/"},
        // Letters beyond ASCII fold too ("übung" finds "Übung").
        {"\xC3\xBC"
         "bung\\\xCF\x83ka.ltb",
         "\xC3\x9C"
         "bung/\xCE\xA3ka.ltb"},
        // The exact name wins, even a dangling link; else the first match in byte order.
        {"links\\Exact.rgm", "links/Exact.rgm"},
        {"links\\exact.rgm", "links/exact.rgm"},
        {"links\\EXACT.rgm", "links/Exact.rgm"},
    };
    for (int n = 0; n < kCaseFolders; ++n) {
        cases.push_back({caseFolder(n) + "\\dog.rgm", caseFolder(n) + "/DOG.rgm"});
        cases.push_back({caseFolder(n) + "\\dOg.rgm", caseFolder(n) + "/dOg.rgm"});
    }
    return cases;
}

// ---- Saves --------------------------------------------------------------------------------------

// What lies in the folder before a save.
struct Entry {
    enum Kind {
        file,       // `name` holding `text`, mode 0640
        folder,     // `name`
        link,       // `name` leading to `text` ("$/" stands for the folder's absolute path)
        chain,      // links `name`0 .. `name`<text - 1>, each to the next, the last to "end.rgm"
        temporary,  // a temporary file of a save of the target `name`; `text`: "ended" (its process
                    // has ended), "running" (this process, young), "old" (this process, two hours
                    // old), "odd" (an ended process's, but a name no save makes)
    };
    Kind kind;
    const char* name;
    const char* text = "";
    bool goes = false;  // a temporary that a successful save of its target removes
};

struct SaveCase {
    const char* what;
    std::vector<Entry> before;
    const char* saved;  // the path saved to, below the folder
    bool succeeds;
    const char* written;  // the file that then holds the saved bytes
};

inline const std::vector<SaveCase>& saveCases() {
    static const std::vector<SaveCase> cases = {
        {"a new file", {}, "a.rgm", true, "a.rgm"},
        {"a file replaced keeps its permissions",
         {{Entry::file, "a.rgm", "old"}},
         "a.rgm",
         true,
         "a.rgm"},
        {"the exact name beside names that differ in case",
         {{Entry::file, "dog.rgm", "lower"}, {Entry::file, "DOG.RGM", "upper"}},
         "Dog.rgm",
         true,
         "Dog.rgm"},
        {"a link is written through",
         {{Entry::file, "real.rgm", "old"}, {Entry::link, "a.rgm", "real.rgm"}},
         "a.rgm",
         true,
         "real.rgm"},
        {"a chain of two links, the second relative to its own folder",
         {{Entry::file, "sub/real.rgm", "old"},
          {Entry::link, "sub/mid.rgm", "real.rgm"},
          {Entry::link, "first.rgm", "sub/mid.rgm"}},
         "first.rgm",
         true,
         "sub/real.rgm"},
        {"an absolute link",
         {{Entry::file, "real.rgm", "old"}, {Entry::link, "abs.rgm", "$/real.rgm"}},
         "abs.rgm",
         true,
         "real.rgm"},
        {"a dangling link makes its target",
         {{Entry::link, "d.rgm", "later.rgm"}},
         "d.rgm",
         true,
         "later.rgm"},
        {"a chain of 40 links, the kernel's limit",
         {{Entry::chain, "l", "40"}},
         "l0",
         true,
         "end.rgm"},
        {"a chain of 41 links", {{Entry::chain, "l", "41"}}, "l0", false, nullptr},
        {"a loop of links",
         {{Entry::link, "a.rgm", "b.rgm"}, {Entry::link, "b.rgm", "a.rgm"}},
         "a.rgm",
         false,
         nullptr},
        {"a link to itself", {{Entry::link, "a.rgm", "a.rgm"}}, "a.rgm", false, nullptr},
        {"a folder in the place of the file", {{Entry::folder, "taken"}}, "taken", false, nullptr},
        {"a link to a folder",
         {{Entry::folder, "taken"}, {Entry::link, "a.rgm", "taken"}},
         "a.rgm",
         false,
         nullptr},
        {"a missing folder", {}, "missing/a.rgm", false, nullptr},
        {"a folder path", {{Entry::folder, "sub"}}, "sub/", false, nullptr},
        {"the temporaries of killed saves of the target go, every other file stays",
         {{Entry::file, "show.rgm", "old"},
          {Entry::temporary, "show.rgm", "ended", true},
          {Entry::temporary, "show.rgm", "running"},
          {Entry::temporary, "show.rgm", "old", true},
          {Entry::temporary, "show.rgm", "odd"},
          {Entry::temporary, "show.rgm.1", "ended"},
          {Entry::temporary, "Show.rgm", "ended"}},
         "show.rgm",
         true,
         "show.rgm"},
        {"the temporaries of the file a link leads to go",
         {{Entry::link, "show.rgm", "sub/real.rgm"},
          {Entry::temporary, "sub/real.rgm", "ended", true},
          {Entry::temporary, "show.rgm", "ended"}},
         "show.rgm",
         true,
         "sub/real.rgm"},
        {"a refused save leaves the temporaries alone",
         {{Entry::link, "show.rgm", "show.rgm"}, {Entry::temporary, "show.rgm", "ended"}},
         "show.rgm",
         false,
         nullptr},
    };
    return cases;
}

// A process id that surely runs no more: a child that has ended and been reaped.
inline pid_t endedProcess() {
    static const pid_t ended = [] {
        const pid_t child = fork();
        if (child == 0) {
            _exit(0);
        }
        waitpid(child, nullptr, 0);
        return child;
    }();
    return ended;
}

// The ends of the planted temporaries, in each program's style, by their Entry text.
inline const char* plantedEnd(const TemporaryNames& names, const std::string& text) {
    const bool number = names.end == TemporaryNames::End::number;
    if (text == "running") {
        return number ? "22222" : "b8Kq2Z";
    }
    if (text == "old") {
        return number ? "33333" : "c8Kq2Z";
    }
    return number ? "11111" : "a8Kq2Z";
}

// The path below the folder of the temporary an Entry::temporary plants.
inline std::string plantedTemporary(const TemporaryNames& names, const Entry& e) {
    const std::string target = e.name;
    const std::string text = e.text;
    const std::size_t slash = target.rfind('/') + 1;  // npos + 1 == 0
    const bool ended = text == "ended" || text == "odd";
    return target.substr(0, slash) + std::string(names.prefix) + target.substr(slash) + "." +
           std::to_string(ended ? endedProcess() : getpid()) + "." + plantedEnd(names, text) +
           (text == "odd" ? ".x" : "");
}

inline void makeEntries(const TempFolder& folder, const std::vector<Entry>& entries,
                        const TemporaryNames& names) {
    for (const Entry& e : entries) {
        const std::string path = folder.file(e.name);
        fs::create_directories(fs::path(path).parent_path());
        const std::string text = e.text;
        switch (e.kind) {
            case Entry::file:
                folder.write(e.name, text);
                fs::permissions(path, fs::perms(0640));
                break;
            case Entry::folder:
                fs::create_directories(path);
                break;
            case Entry::link:
                fs::create_symlink(text.rfind("$/", 0) == 0 ? folder.path() + text.substr(1) : text,
                                   path);
                break;
            case Entry::chain: {
                const int count = std::stoi(text);
                for (int i = 0; i < count; ++i) {
                    const std::string next =
                        i + 1 < count ? e.name + std::to_string(i + 1) : std::string("end.rgm");
                    fs::create_symlink(next, folder.file(e.name + std::to_string(i)));
                }
                break;
            }
            case Entry::temporary: {
                const std::string name = plantedTemporary(names, e);
                folder.write(name, "half");
                if (text == "old") {
                    fs::last_write_time(folder.file(name),
                                        fs::file_time_type::clock::now() - std::chrono::hours(2));
                }
                break;
            }
        }
    }
}

// Everything below the folder, one line per entry: its name, its kind and content or link text,
// and a file's permissions; the saved bytes read "<saved>", the folder's own path in a link "$".
// A temporary file's name has the
// program's prefix replaced by "<temporary>" and its end by the planted one's Entry text, or by
// "<new>" for one the save made, so that both programs' folders compare.
inline std::vector<std::string> folderState(const TempFolder& folder, const std::string& saved,
                                            const TemporaryNames& names) {
    std::vector<std::string> lines;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path())) {
        std::string name = entry.path().lexically_relative(folder.path()).string();
        const std::string file = entry.path().filename().string();
        if (file.rfind(names.prefix, 0) == 0) {
            std::string rest = file.substr(names.prefix.size());
            const bool odd = rest.size() > 2 && rest.substr(rest.size() - 2) == ".x";
            if (odd) {
                rest.resize(rest.size() - 2);
            }
            const std::string end = rest.substr(rest.rfind('.') + 1);
            std::string planted = "<new>";
            for (const char* text : {"ended", "running", "old"}) {
                if (end == plantedEnd(names, text)) {
                    planted = text;
                }
            }
            name = name.substr(0, name.size() - file.size()) + "<temporary>" +
                   rest.substr(0, rest.rfind('.') + 1) + planted + (odd ? ".x" : "");
        }
        struct stat info;
        lstat(entry.path().c_str(), &info);
        if (S_ISLNK(info.st_mode)) {
            std::string leadsTo = fs::read_symlink(entry.path()).string();
            if (leadsTo.rfind(folder.path() + "/", 0) == 0) {
                leadsTo = "$" + leadsTo.substr(folder.path().size());
            }
            lines.push_back(name + " -> " + leadsTo);
        } else if (S_ISDIR(info.st_mode)) {
            lines.push_back(name + "/");
        } else {
            const std::string content = gantrix::test_services::readFile(entry.path().string());
            char mode[8];
            std::snprintf(mode, sizeof mode, "%04o", info.st_mode & 07777);
            lines.push_back(name + " " + mode + " " + (content == saved ? "<saved>" : content));
        }
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The state a successful save of `c` leaves, derived from `before` (folderState before it): the
// written file holds the saved bytes (with its former permissions, else `newMode`), the
// temporaries the table marks as going are gone, and nothing else changed.
inline std::vector<std::string> expectedAfterSave(const std::vector<std::string>& before,
                                                  const SaveCase& c, unsigned newMode) {
    std::vector<std::string> gone;
    for (const Entry& e : c.before) {
        if (e.kind == Entry::temporary && e.goes) {
            const std::string target = e.name;
            const std::size_t slash = target.rfind('/') + 1;  // npos + 1 == 0
            gone.push_back(
                target.substr(0, slash) + "<temporary>" + target.substr(slash) + "." +
                std::to_string(e.text == std::string("running") || e.text == std::string("old")
                                   ? getpid()
                                   : endedProcess()) +
                "." + e.text + " ");
        }
    }
    std::vector<std::string> lines;
    std::string mode;
    const std::string written = std::string(c.written) + " ";
    for (const std::string& line : before) {
        if (line.rfind(written, 0) == 0) {
            mode = line.substr(written.size(), 4);
            continue;
        }
        bool goes = false;
        for (const std::string& name : gone) {
            goes = goes || line.rfind(name, 0) == 0;
        }
        if (!goes) {
            lines.push_back(line);
        }
    }
    if (mode.empty()) {
        char text[8];
        std::snprintf(text, sizeof text, "%04o", newMode);
        mode = text;
    }
    lines.push_back(written + mode + " <saved>");
    std::sort(lines.begin(), lines.end());
    return lines;
}

}  // namespace filerules::cases
