/*
 * Saves go through a temporary file and a rename, and the leftovers of broken saves are recognised
 * by name alone. replaceFile drives the steps: saveTarget follows the links first, because the
 * folder, the name and the permissions used afterwards must be those of the real file. Old
 * temporaries are then swept, a new one is created, filled, synced and closed, and the rename
 * comes last. createTemporary builds the names that temporaryOwner takes apart, so a change to one
 * needs the same change in the other.
 */
#include "filerules/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <ctime>
#include <random>
#include <vector>

namespace filerules {
namespace {

// The kernel's own limit on a chain of links (MAXSYMLINKS): a chain of 40 still resolves.
constexpr int kMaxLinks = 40;

// A temporary file older than this cannot belong to a save that still runs, whatever its process
// id says (the id may have been given to another process since).
constexpr time_t kStaleAgeSeconds = 60 * 60;

// The folder part of a path for system calls: "." without a '/', "/" for a file in the root.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path) {
    return path.substr(path.rfind('/') + 1);  // npos + 1 == 0: the whole text
}

// An empty text fails, so a name with nothing between two dots has no process id and one that
// stops at a dot has no end.
bool allOf(std::string_view text, bool (*accept)(char)) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (!accept(c)) {
            return false;
        }
    }
    return true;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isLetterOrDigit(char c) {
    return isDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Signal 0 delivers nothing and just tests whether the process exists. Being refused permission
// (EPERM) means it does exist, so ESRCH alone counts as gone.
bool processGone(long pid) {
    return kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

void removeStaleTemporaries(const std::string& target, const TemporaryNames& names) {
    const std::string folder = folderOf(target);
    const std::string name = nameOf(target);
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    // Paths are gathered first and unlinked after closedir, so the folder does not change while
    // readdir walks it.
    std::vector<std::string> stale;
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        const long owner = temporaryOwner(entry->d_name, name, names);
        // Besides "no temporary of this target", 0 can be an id read from the name. It must not
        // reach kill, where 0 means the caller's own process group.
        if (owner <= 0) {
            continue;
        }
        const std::string path = folder + "/" + entry->d_name;
        struct stat info;
        if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            continue;
        }
        // Either reason is enough: at 3601 seconds a file goes even if its process runs, at 3600
        // it stays unless the process is gone.
        if (now - info.st_mtime > kStaleAgeSeconds || processGone(owner)) {
            stale.push_back(path);
        }
    }
    closedir(dir);
    for (const std::string& path : stale) {
        unlink(path.c_str());
    }
}

// A new file beside the target, created exclusively (so no other writer shares it) with the
// mode 0666, which the kernel lessens by the umask as for any new file.
int createTemporary(const std::string& target, const TemporaryNames& names,
                    std::string& temporary) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const std::string start = folderOf(target) + "/" + std::string(names.prefix) + nameOf(target) +
                              "." + std::to_string(getpid()) + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string end;
        if (names.end == TemporaryNames::End::number) {
            // A counter of 3 and a random 42 give "342". Different pairs can give the same text,
            // so uniqueness rests on O_EXCL and the retry.
            end = std::to_string(counter++) + std::to_string(random() % 1000000);
        } else {
            for (int i = 0; i < 6; ++i) {
                // sizeof counts the closing zero byte, hence the - 1.
                end += kLetters[random() % (sizeof kLetters - 1)];
            }
        }
        temporary = start + end;
        const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // A taken name is worth another try; a missing folder or a full disk would fail the same
        // way again.
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            // Interrupted before a byte was written, so the same bytes are offered again. A short
            // write instead drops what was taken and loops for the rest.
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

}  // namespace

std::optional<std::string> saveTarget(const std::string& path) {
    std::string current = path;
    for (int followed = 0;; ++followed) {
        struct stat info;
        // A path that lstat cannot find ends the chain as well, which lets a dangling link name a
        // new file.
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return current;
        }
        // Tested after the path proved to be a link: with 40 links the round with followed == 40
        // finds the end and returns above, with 41 it finds one more link and stops here.
        if (followed == kMaxLinks) {
            return std::nullopt;
        }
        // One byte more than the link needs: readlink cuts silently, so a completely filled buffer
        // reveals a link that has grown since lstat. Some file systems report size 0, hence the
        // 255.
        std::string link(static_cast<std::size_t>(info.st_size > 0 ? info.st_size : 255) + 1, '\0');
        const ssize_t length = readlink(current.c_str(), link.data(), link.size());
        if (length <= 0 || static_cast<std::size_t>(length) >= link.size()) {
            return std::nullopt;  // changed under our feet: do not guess
        }
        link.resize(static_cast<std::size_t>(length));
        // A relative link counts from the folder of the link itself: "sub/mid.rgm" leading to
        // "real.rgm" gives "sub/real.rgm".
        current = link.front() == '/' ? link : folderOf(current) + "/" + link;
    }
}

bool replaceFile(const std::string& path, std::string_view bytes, const TemporaryNames& names) {
    if (path.empty() || path.back() == '/') {
        return false;
    }
    const std::optional<std::string> resolved = saveTarget(path);
    if (!resolved) {
        return false;
    }
    const std::string& target = *resolved;
    struct stat previous;
    const bool replacing = lstat(target.c_str(), &previous) == 0;
    if (replacing && !S_ISREG(previous.st_mode)) {
        return false;
    }
    // Stands after the refusals above, so a save refused there removes nothing.
    removeStaleTemporaries(target, names);
    std::string temporary;
    const int fd = createTemporary(target, names, temporary);
    if (fd < 0) {
        return false;
    }
    // The umask has already lessened the mode given to open; fchmod ignores it and restores the
    // exact bits.
    bool ok = !replacing || fchmod(fd, previous.st_mode & 07777) == 0;
    // Synced before the rename, or a crash could leave the target's name on a file whose bytes
    // never reached the disk.
    ok = ok && writeAll(fd, bytes) && fsync(fd) == 0;
    // close comes first in the expression so that it runs even after a failure; its own error
    // counts too, as a file system may report a failed write this late.
    ok = (close(fd) == 0) && ok;
    ok = ok && rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temporary.c_str());
        return false;
    }
    // Make the rename itself durable; a folder that cannot be synced does not undo the write.
    const int folder = open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

std::string saveProblem(const std::string& path) {
    if (!path.empty() && path.back() != '/' && !saveTarget(path)) {
        return path + " is a loop of symbolic links";
    }
    return {};
}

long temporaryOwner(std::string_view entry, std::string_view targetName,
                    const TemporaryNames& names) {
    const std::string start = std::string(names.prefix) + std::string(targetName) + ".";
    if (entry.size() <= start.size() || entry.substr(0, start.size()) != start) {
        return 0;
    }
    const std::string_view rest = entry.substr(start.size());
    const std::size_t dot = rest.find('.');
    // At most nine digits fit a 32-bit long, so stol below cannot overflow and throw.
    if (dot == std::string_view::npos || dot > 9 || !allOf(rest.substr(0, dot), isDigit)) {
        return 0;
    }
    const std::string_view end = rest.substr(dot + 1);
    const bool endFits = names.end == TemporaryNames::End::number
                             ? allOf(end, isDigit)
                             : end.size() == 6 && allOf(end, isLetterOrDigit);
    return endFits ? std::stol(std::string(rest.substr(0, dot))) : 0;
}

}  // namespace filerules
