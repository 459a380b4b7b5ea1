/*
 * Finds the file a save really has to replace and clears away temporaries that interrupted saves
 * left beside it. Symbolic links are followed first, so that the link survives and the file behind
 * it is replaced. The temporary's name is then built in the target's own folder, since a rename
 * works only within one file system. The clean-up parses the same name layout to find the owning
 * process, so the pattern and its parser must change together.
 */
#include "controller/files/save_target.h"

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string_view>
#include <vector>

namespace gantrix {
namespace {

constexpr int kMaxLinks = 40;  // as the kernel's own limit on a chain of links
constexpr time_t kStaleAgeSeconds = 60 * 60;

// A bare name gives ".", and "/show.gxs" gives "/" rather than an empty text.
std::string folderPart(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string namePart(const std::string& path) {
    return path.substr(path.rfind('/') + 1);  // npos + 1 == 0: the whole text
}

bool allDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// The process id in a temporary file name of the target `name` ("<prefix><name>.<pid>.XXXXXX"),
// or 0 when `entry` is not one. The fixed-width end keeps "show.gxs" and "show.gxs.1" apart.
pid_t temporaryOwner(std::string_view entry, const std::string& name) {
    const std::string start = std::string(kSaveTemporaryPrefix) + name + ".";
    if (entry.size() <= start.size() || entry.substr(0, start.size()) != start)
        return 0;
    const std::string_view rest = entry.substr(start.size());
    const size_t dot = rest.find('.');
    // At most nine digits keep the id within pid_t. For the target "show.gxs", a temporary of
    // "show.gxs.1" leaves "1.4711.a8Kq2Z": eleven characters follow the first dot, not six, so it
    // is not taken.
    if (dot == std::string_view::npos || dot > 9 || !allDigits(rest.substr(0, dot)) ||
        rest.size() - dot - 1 != 6) {
        return 0;
    }
    return static_cast<pid_t>(std::stol(std::string(rest.substr(0, dot))));
}

bool processGone(pid_t pid) {
    // Signal 0 only probes. A failure with EPERM means that the process exists under another user,
    // so ESRCH alone counts as gone.
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::optional<std::string> resolveSaveTarget(const std::string& path) {
    std::string current = path;
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        struct stat info {};
        // A path that does not exist is a valid target, so a dangling link resolves to the file it
        // names.
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
            return current;
        // The spare byte reveals a link that grew since lstat: a completely filled buffer is
        // refused. Some file systems report size 0, hence the fallback of 255.
        std::string link(static_cast<size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(current.c_str(), link.data(), link.size());
        if (length < 0 || static_cast<size_t>(length) >= link.size())
            return std::nullopt;  // changed under our feet: do not guess
        link.resize(static_cast<size_t>(length));
        // A relative link counts from the folder of the link, not from the working directory.
        current = link.front() == '/' ? link : folderPart(current) + "/" + link;
    }
    return std::nullopt;
}

std::string saveTemporaryPattern(const std::string& target) {
    return folderPart(target) + "/" + std::string(kSaveTemporaryPrefix) + namePart(target) + "." +
           std::to_string(::getpid()) + ".XXXXXX";
}

void removeStaleSaveTemporaries(const std::string& target) {
    const std::string folder = folderPart(target);
    const std::string name = namePart(target);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    std::vector<std::string> stale;
    const time_t now = std::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t owner = temporaryOwner(entry->d_name, name);
        if (owner <= 0)
            continue;
        const std::string path = folder + "/" + entry->d_name;
        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // Our own id counts as stale, so this must run before the save creates its temporary. The
        // age limit catches an id that now belongs to an unrelated living process.
        if (owner == ::getpid() || processGone(owner) || now - info.st_mtime > kStaleAgeSeconds)
            stale.push_back(path);
    }
    ::closedir(dir);
    for (const std::string& path : stale) ::unlink(path.c_str());
}

}  // namespace gantrix
