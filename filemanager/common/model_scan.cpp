#include "filemanager/common/model_scan.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "filemanager/common/paths.h"

namespace toblins {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Bytes of `word` that are zero are marked by their high bit; the lowest mark is always exact.
constexpr std::uint64_t zeroBytes(std::uint64_t word) { return (word - kOnes) & ~word & kHighs; }

// The first position in [from, to) holding one of the three characters, or `to`. Only these
// characters can change the state of a search that has no partial match, so everything else is
// skipped eight bytes at a time.
std::size_t findAnyOf(const char* data, std::size_t from, std::size_t to, char a, char b, char c) {
    if constexpr (std::endian::native == std::endian::little) {
        const std::uint64_t pa = kOnes * static_cast<unsigned char>(a);
        const std::uint64_t pb = kOnes * static_cast<unsigned char>(b);
        const std::uint64_t pc = kOnes * static_cast<unsigned char>(c);
        while (from + 8 <= to) {
            std::uint64_t word;
            std::memcpy(&word, data + from, sizeof word);
            const std::uint64_t marks =
                zeroBytes(word ^ pa) | zeroBytes(word ^ pb) | zeroBytes(word ^ pc);
            if (marks != 0) {
                return from + static_cast<std::size_t>(std::countr_zero(marks) / 8);
            }
            from += 8;
        }
    }
    while (from < to && data[from] != a && data[from] != b && data[from] != c) {
        ++from;
    }
    return from;
}

}  // namespace

clsModelFile::~clsModelFile() { Close(); }

bool clsModelFile::Open(const std::string& path) {
    Close();
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) {
        return false;
    }
    buffer_.resize(kBufferSize);
    return true;
}

void clsModelFile::Close() {
    if (fd_ >= 0) {
        close(fd_);
    }
    fd_ = -1;
    failed_ = false;
    pos_ = 0;
    end_ = 0;
}

bool clsModelFile::Refill() {
    if (fd_ < 0 || failed_) {
        return false;
    }
    for (;;) {
        const ssize_t count = read(fd_, buffer_.data(), buffer_.size());
        if (count >= 0) {
            pos_ = 0;
            end_ = static_cast<std::size_t>(count);
            return count > 0;
        }
        if (errno != EINTR) {
            failed_ = true;
            return false;
        }
    }
}

bool FindKeyword(clsModelFile& file, std::string_view keyword, int bound) {
    std::size_t matched = 0;  // characters of the keyword matched so far
    int level = 0;
    bool stop = false;
    // With a positive bound the very first character may stop the search, so only a bound of 0 or
    // less allows skipping characters that leave the level alone.
    const bool maySkip = bound <= 0;
    while (matched < keyword.size() && !stop && !file.AtEnd()) {
        if (matched == 0 && maySkip) {
            // Nothing but the keyword's first character or a bracket changes the state here.
            file.pos_ = findAnyOf(file.buffer_.data(), file.pos_, file.end_, keyword[0], '(', ')');
            if (file.pos_ == file.end_) {
                continue;
            }
        }
        const char c = file.buffer_[file.pos_++];
        // A character that breaks a partial match is not compared with the first one again.
        matched = (c == keyword[matched]) ? matched + 1 : 0;
        if (c == '(') {
            ++level;
        } else if (c == ')') {
            --level;
        }
        if (level < bound) {
            stop = true;
        }
    }
    return !file.AtEnd() && !stop;
}

std::string ReadUntil(clsModelFile& file, char delimiter) {
    std::string text;
    while (!file.AtEnd()) {
        const char* start = file.buffer_.data() + file.pos_;
        const std::size_t available = file.end_ - file.pos_;
        const void* hit = std::memchr(start, delimiter, available);
        if (hit != nullptr) {
            const auto length = static_cast<std::size_t>(static_cast<const char*>(hit) - start);
            text.append(start, length);
            file.pos_ += length + 1;
            return text;
        }
        text.append(start, available);
        file.pos_ = file.end_;
    }
    return text;
}

bool clsModelScan::ScanModel(const std::string& path) {
    animations_.clear();
    nodes_.clear();
    const std::string local = ResolveStoredPath(path);
    clsModelFile file;
    if (!file.Open(local)) {
        return false;
    }

    // "(anim-binding" also matches the start of the section header "(anim-bindings": the first
    // round then finds the first animation's name, the next round the second one.
    while (FindKeyword(file, "(anim-binding", -2)) {
        FindKeyword(file, "(name", 0);
        FindKeyword(file, "\"", 0);
        animations_.push_back(ReadUntil(file, '"'));
    }
    if (file.Failed()) {
        return false;
    }

    // The node names: the quoted first word of each entry of the set-node-flags list. The bound
    // ends the list after its last entry (entry, list and section closing brackets).
    if (!file.Open(local)) {
        return false;
    }
    FindKeyword(file, "(set-node-flags", 0);
    while (FindKeyword(file, "(\"", -2)) {
        nodes_.push_back(ReadUntil(file, '"'));
    }
    return !file.Failed();
}

}  // namespace toblins
