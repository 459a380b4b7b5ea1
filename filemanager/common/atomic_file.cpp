#include "filemanager/common/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace toblins {
namespace {

// A temporary file older than this cannot belong to a save that still runs, whatever its process
// id says (the id may have been given to another process since).
constexpr time_t kStaleAgeSeconds = 60 * 60;

// Link chains longer than this are taken for loops, as the kernel does.
constexpr int kMaxLinkHops = 40;

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The path up to and including its last '/'; empty when it has none.
std::string folderPart(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string namePart(const std::string& path) {
    return path.substr(folderPart(path).size());
}

// The file a save of `path` must replace: `path` itself, or the end of its chain of symbolic
// links (which need not exist yet: saving through a dangling link creates its target). False for
// a loop or an unreadable link.
bool resolveLinks(std::string path, std::string& target) {
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            target = path;
            return true;
        }
        std::vector<char> buffer(PATH_MAX);
        const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) {
            return false;
        }
        const std::string link(buffer.data(), static_cast<std::size_t>(length));
        path = link.front() == '/' ? link : folderPart(path) + link;
    }
    return false;
}

bool allDigits(std::string_view text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// The process id of a temporary file of the target `name` ("<prefix><name>.<pid>.<number>"), or
// 0 when `entry` is not one. The two numbers at the end keep the names of "dog.rgm" and
// "dog.rgm.1" apart.
pid_t temporaryOwner(std::string_view entry, const std::string& name) {
    const std::string start = std::string(kSaveTemporaryPrefix) + name + ".";
    if (entry.substr(0, start.size()) != start) {
        return 0;
    }
    const std::string_view rest = entry.substr(start.size());
    const auto dot = rest.find('.');
    if (dot == std::string_view::npos || !allDigits(rest.substr(0, dot)) ||
        !allDigits(rest.substr(dot + 1)) || dot > 9) {
        return 0;
    }
    return static_cast<pid_t>(std::stol(std::string(rest.substr(0, dot))));
}

bool processGone(pid_t pid) {
    return kill(pid, 0) != 0 && errno == ESRCH;
}

// Removes what killed saves of the target `name` left in `folder`. Files of a save that may still
// be running (its process lives and the file is young) are left alone.
void removeStaleTemporaries(const std::string& folder, const std::string& name) {
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (dir == nullptr) {
        return;
    }
    std::vector<std::string> stale;
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        const pid_t owner = temporaryOwner(entry->d_name, name);
        if (owner <= 0) {
            continue;
        }
        const std::string path = folder + entry->d_name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        const bool old = now - info.st_mtime > kStaleAgeSeconds;
        if (old || (owner != getpid() && processGone(owner))) {
            stale.push_back(path);
        }
    }
    closedir(dir);
    for (const std::string& path : stale) {
        unlink(path.c_str());
    }
}

// A new file next to the target, created exclusively so that no other writer shares it.
int createTemporary(const std::string& target, std::string& tempPath) {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const std::string start = folderPart(target) + std::string(kSaveTemporaryPrefix) +
                              namePart(target) + "." + std::to_string(getpid()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = start + std::to_string(counter++) + std::to_string(random() % 1000000);
        const int fd = open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

}  // namespace

bool ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
    if (path.empty() || path.back() == '/') {
        return false;
    }
    std::string target;
    if (!resolveLinks(path, target)) {
        return false;
    }
    const std::string folder = folderPart(target);
    removeStaleTemporaries(folder, namePart(target));
    std::string tempPath;
    const int fd = createTemporary(target, tempPath);
    if (fd < 0) {
        return false;
    }
    // A file that is replaced keeps its permissions.
    struct stat previous;
    bool ok = true;
    if (lstat(target.c_str(), &previous) == 0) {
        if (!S_ISREG(previous.st_mode)) {
            ok = false;
        } else {
            ok = fchmod(fd, previous.st_mode & 07777) == 0;
        }
    }
    ok = ok && writeAll(fd, bytes) && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    ok = ok && rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(tempPath.c_str());
        return false;
    }
    // Make the rename itself durable; the file is already whole either way.
    const int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

}  // namespace toblins
