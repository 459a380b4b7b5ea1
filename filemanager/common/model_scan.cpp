#include "filemanager/common/model_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include "filemanager/common/model_hierarchy_scan.h"
#include "filemanager/common/model_scan_internal.h"
#include "filemanager/common/paths.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace toblins {

namespace detail {
bool gModelScanWithoutAvx2 = false;
}  // namespace detail

namespace {

// For the 64 bytes at `p`: bit i of each mask is set when byte i is an opening bracket, a closing
// bracket, or equal to `second`.
struct BlockMasks {
    std::uint64_t opening = 0;
    std::uint64_t closing = 0;
    std::uint64_t second = 0;
};

inline BlockMasks blockMasks(const char* p, char second) {
    BlockMasks masks;
#if defined(__SSE2__)
    const __m128i open = _mm_set1_epi8('(');
    const __m128i close = _mm_set1_epi8(')');
    const __m128i other = _mm_set1_epi8(second);
    for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
        const auto shift = 16 * part;
        masks.opening |= static_cast<std::uint64_t>(
                             static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, open))))
                         << shift;
        masks.closing |= static_cast<std::uint64_t>(
                             static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, close))))
                         << shift;
        masks.second |= static_cast<std::uint64_t>(
                            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, other))))
                        << shift;
    }
#else
    for (int i = 0; i < 64; ++i) {
        masks.opening |= static_cast<std::uint64_t>(p[i] == '(') << i;
        masks.closing |= static_cast<std::uint64_t>(p[i] == ')') << i;
        masks.second |= static_cast<std::uint64_t>(p[i] == second) << i;
    }
#endif
    return masks;
}

// The pieces of one block's decision, shared by the plain and the AVX2 form.
struct BlockRule {
    explicit BlockRule(std::string_view keyword)
        : bracketFirst(keyword[0] == '('),
          pair(keyword.size() > 1),
          other(bracketFirst ? (pair ? keyword[1] : '(') : keyword[0]) {}

    // True when the block may be skipped; then `level` has its bracket balance added.
    bool Skip(const BlockMasks& masks, char following, int& level, int bound) const {
        const int closings = std::popcount(masks.closing);
        if (level - closings < bound) {
            return false;
        }
        const std::uint64_t first = bracketFirst ? masks.opening : masks.second;
        std::uint64_t starts = first;
        if (bracketFirst && pair) {
            starts = first &
                     ((masks.second >> 1) | (static_cast<std::uint64_t>(following == other) << 63));
        } else if (pair) {
            starts = 1;  // a pair not led by a bracket: look closer (no such keyword in the scan)
        }
        if (starts != 0 || (first >> 63) != 0) {
            return false;
        }
        level += std::popcount(masks.opening) - closings;
        return true;
    }

    bool bracketFirst;
    bool pair;
    char other;  // the character whose mask the rule needs besides the brackets
};

std::size_t skipBlocksPlain(const char* data, std::size_t pos, std::size_t end,
                            const BlockRule& rule, int& level, int bound) {
    // One byte beyond the block is needed for the second character.
    while (pos + 65 <= end &&
           rule.Skip(blockMasks(data + pos, rule.other), data[pos + 64], level, bound)) {
        pos += 64;
    }
    return pos;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TOBLINS_HAVE_AVX2_PATH 1
__attribute__((target("avx2"))) std::size_t skipBlocksAvx2(const char* data, std::size_t pos,
                                                           std::size_t end, const BlockRule& rule,
                                                           int& level, int bound) {
    const __m256i open = _mm256_set1_epi8('(');
    const __m256i close = _mm256_set1_epi8(')');
    const __m256i other = _mm256_set1_epi8(rule.other);
    auto bits = [](__m256i bytes, __m256i wanted) __attribute__((target("avx2"))) {
        return static_cast<std::uint64_t>(
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, wanted))));
    };
    while (pos + 65 <= end) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + pos));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + pos + 32));
        BlockMasks masks;
        masks.opening = bits(low, open) | (bits(high, open) << 32);
        masks.closing = bits(low, close) | (bits(high, close) << 32);
        masks.second = bits(low, other) | (bits(high, other) << 32);
        if (!rule.Skip(masks, data[pos + 64], level, bound)) {
            break;
        }
        pos += 64;
    }
    return pos;
}
#endif

// Skips whole 64-byte blocks from `pos` that cannot change the outcome of a search that has no
// partial match: no place in them where the keyword could start (its first character followed by
// its second one), no first character at the block's end (a match there would carry into the next
// block), and not enough closing brackets to take the level below the bound. Adds the blocks'
// bracket balance to `level`. Returns the position of the first block that needs a closer look.
std::size_t skipBlocks(const char* data, std::size_t pos, std::size_t end, std::string_view keyword,
                       int& level, int bound) {
    const BlockRule rule(keyword);
#if defined(TOBLINS_HAVE_AVX2_PATH)
    static const bool haveAvx2 = __builtin_cpu_supports("avx2");
    if (haveAvx2 && !detail::gModelScanWithoutAvx2) {
        return skipBlocksAvx2(data, pos, end, rule, level, bound);
    }
#endif
    return skipBlocksPlain(data, pos, end, rule, level, bound);
}

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Bytes of `word` that are zero are marked by their high bit; the lowest mark is always exact.
constexpr std::uint64_t zeroBytes(std::uint64_t word) {
    return (word - kOnes) & ~word & kHighs;
}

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

clsModelFile::~clsModelFile() {
    Close();
}

bool clsModelFile::Open(const std::string& path) {
    Close();
    // O_NONBLOCK keeps the open from waiting on a pipe with no writer; only regular files are read.
    fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        return false;
    }
    struct stat info;
    if (fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode)) {
        Close();
        return false;
    }
    buffer_.resize(kBufferSize);
    return true;
}

void clsModelFile::OpenText(std::string_view text, std::size_t pieceSize) {
    Close();
    fromText_ = true;
    text_ = text;
    pieceSize_ = std::clamp<std::size_t>(pieceSize, 1, kBufferSize);
    buffer_.resize(pieceSize_);
}

void clsModelFile::Close() {
    if (fd_ >= 0) {
        close(fd_);
    }
    fd_ = -1;
    fromText_ = false;
    text_ = {};
    failed_ = false;
    pos_ = 0;
    end_ = 0;
}

bool clsModelFile::Refill() {
    if (fromText_) {
        const std::size_t count = std::min(pieceSize_, text_.size());
        std::memcpy(buffer_.data(), text_.data(), count);
        text_.remove_prefix(count);
        pos_ = 0;
        end_ = count;
        return count > 0;
    }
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

namespace {

// The state of one keyword search, fed with the file's bytes piece by piece.
class KeywordSearch {
public:
    KeywordSearch(std::string_view keyword, int bound)
        : keyword_(keyword), bound_(bound), maySkip_(bound <= 0) {}

    // The keyword has been read completely, or the bound stopped the search.
    bool Finished() const { return matched_ == keyword_.size() || stop_; }
    bool Stopped() const { return stop_; }

    // Reads bytes from data[pos, end) until the search is finished or the bytes run out; returns
    // the position behind the last byte read.
    std::size_t Feed(const char* data, std::size_t pos, std::size_t end) {
        while (!Finished() && pos < end) {
            if (matched_ == 0 && maySkip_) {
                if (pos >= lookedAt_ || pos + 64 < lookedAt_) {
                    pos = skipBlocks(data, pos, end, keyword_, level_, bound_);
                    lookedAt_ = pos + 64;
                }
                // Nothing but the keyword's first character or a bracket changes the state here.
                pos = findAnyOf(data, pos, end, keyword_[0], '(', ')');
                if (pos == end) {
                    break;
                }
            }
            const char c = data[pos++];
            // A character that breaks a partial match is not compared with the first one again.
            matched_ = (c == keyword_[matched_]) ? matched_ + 1 : 0;
            if (c == '(') {
                ++level_;
            } else if (c == ')') {
                --level_;
            }
            if (level_ < bound_) {
                stop_ = true;
            }
        }
        return pos;
    }

    // A new piece of bytes starts at position 0 again.
    void NewPiece() { lookedAt_ = 0; }

private:
    std::string_view keyword_;
    int bound_;
    bool maySkip_;             // with a positive bound the very first character may stop the search
    std::size_t matched_ = 0;  // characters of the keyword matched so far
    int level_ = 0;
    bool stop_ = false;
    std::size_t lookedAt_ = 0;  // the block before this position needs no second look
};

// Collects bytes up to a delimiter, fed piece by piece.
class DelimitedRead {
public:
    explicit DelimitedRead(char delimiter) : delimiter_(delimiter) {}
    bool Finished() const { return finished_; }
    std::string& Text() { return text_; }

    std::size_t Feed(const char* data, std::size_t pos, std::size_t end) {
        const void* hit = std::memchr(data + pos, delimiter_, end - pos);
        if (hit == nullptr) {
            text_.append(data + pos, end - pos);
            return end;
        }
        const auto length = static_cast<std::size_t>(static_cast<const char*>(hit) - (data + pos));
        text_.append(data + pos, length);
        finished_ = true;
        return pos + length + 1;
    }

private:
    char delimiter_;
    bool finished_ = false;
    std::string text_;
};

}  // namespace

bool FindKeyword(clsModelFile& file, std::string_view keyword, int bound) {
    KeywordSearch search(keyword, bound);
    while (!search.Finished() && !file.AtEnd()) {
        if (file.pos_ == 0) {
            search.NewPiece();
        }
        file.pos_ = search.Feed(file.buffer_.data(), file.pos_, file.end_);
    }
    return !file.AtEnd() && !search.Stopped() && search.Finished();
}

std::string ReadUntil(clsModelFile& file, char delimiter) {
    DelimitedRead reading(delimiter);
    while (!reading.Finished() && !file.AtEnd()) {
        file.pos_ = reading.Feed(file.buffer_.data(), file.pos_, file.end_);
    }
    return std::move(reading.Text());
}

namespace {

// One pass of the scan as a sequence of searches and reads, resumable at the end of each piece of
// the file so that both passes can share one reading of it. Each pass behaves exactly as if it
// read the file alone from its beginning with FindKeyword and ReadUntil.
class ScanPass {
public:
    enum class Kind { Animations, Nodes };
    ScanPass(Kind kind, std::vector<std::string>& names) : names_(names) {
        Begin(kind == Kind::Animations ? Step::FindBinding : Step::FindFlags);
    }

    bool Done() const { return step_ == Step::Done; }

    // Runs on one piece of the file until the piece is used up or the pass is done.
    void Feed(const char* data, std::size_t size) {
        std::size_t pos = 0;
        search_.NewPiece();
        if (pending_) {
            // The keyword ended exactly at the previous piece's end: more bytes follow, so found.
            pending_ = false;
            Next(true);
        }
        while (!Done() && pos < size) {
            if (IsRead()) {
                pos = reading_.Feed(data, pos, size);
                if (reading_.Finished()) {
                    Next(true);
                }
            } else {
                pos = search_.Feed(data, pos, size);
                if (search_.Stopped()) {
                    Next(false);
                } else if (search_.Finished()) {
                    // Found only when the file goes on; at a piece's end that is not known yet.
                    if (pos < size) {
                        Next(true);
                    } else {
                        pending_ = true;
                    }
                }
            }
        }
    }

    // The file has ended: every step left finds nothing and reads an empty text.
    void Finish() {
        pending_ = false;
        while (!Done()) {
            Next(false);
        }
    }

private:
    enum class Step {
        FindBinding,
        FindName,
        FindQuote,
        ReadName,
        FindFlags,
        FindEntry,
        ReadNode,
        Done
    };

    bool IsRead() const { return step_ == Step::ReadName || step_ == Step::ReadNode; }

    void Begin(Step step) {
        step_ = step;
        switch (step) {
            case Step::FindBinding:
                search_ = KeywordSearch("(anim-binding", -2);
                break;
            case Step::FindName:
                search_ = KeywordSearch("(name", 0);
                break;
            case Step::FindQuote:
                search_ = KeywordSearch("\"", 0);
                break;
            case Step::FindFlags:
                search_ = KeywordSearch("(set-node-flags", 0);
                break;
            case Step::FindEntry:
                search_ = KeywordSearch("(\"", -2);
                break;
            case Step::ReadName:
            case Step::ReadNode:
                reading_ = DelimitedRead('"');
                break;
            case Step::Done:
                break;
        }
    }

    // The current step has ended, with `found` telling whether its keyword was found (or, for a
    // read, that it ended at its delimiter); the results of the inner searches are not used.
    void Next(bool found) {
        switch (step_) {
            case Step::FindBinding:
                Begin(found ? Step::FindName : Step::Done);
                break;
            case Step::FindName:
                Begin(Step::FindQuote);
                break;
            case Step::FindQuote:
                Begin(Step::ReadName);
                break;
            case Step::ReadName:
                names_.push_back(std::move(reading_.Text()));
                Begin(Step::FindBinding);
                break;
            case Step::FindFlags:
                Begin(Step::FindEntry);
                break;
            case Step::FindEntry:
                Begin(found ? Step::ReadNode : Step::Done);
                break;
            case Step::ReadNode:
                names_.push_back(std::move(reading_.Text()));
                Begin(Step::FindEntry);
                break;
            case Step::Done:
                break;
        }
    }

    std::vector<std::string>& names_;
    Step step_ = Step::Done;
    KeywordSearch search_{"", 0};
    DelimitedRead reading_{'"'};
    bool pending_ = false;
};

}  // namespace

bool clsModelScan::ScanModel(const std::string& path) {
    animations_.clear();
    nodes_.clear();
    clsModelFile file;
    const std::string local = ResolveStoredPath(path);
    if (!file.Open(local) || !Scan(file)) {
        return false;
    }
    if (!animations_.empty() || !nodes_.empty()) {
        return true;
    }
    return file.Open(local) && ScanHierarchy(file);
}

bool clsModelScan::ScanModelText(std::string_view text, std::size_t pieceSize) {
    animations_.clear();
    nodes_.clear();
    clsModelFile file;
    file.OpenText(text, pieceSize);
    if (!Scan(file)) {
        return false;
    }
    if (!animations_.empty() || !nodes_.empty()) {
        return true;
    }
    file.OpenText(text, pieceSize);
    return ScanHierarchy(file);
}

bool clsModelScan::ScanHierarchy(clsModelFile& file) {
    clsHierarchyScan hierarchy;
    while (!file.AtEnd()) {
        hierarchy.Feed({file.buffer_.data() + file.pos_, file.end_ - file.pos_});
        file.pos_ = file.end_;
    }
    if (file.Failed()) {
        return false;
    }
    if (!hierarchy.HasSections()) {
        animations_ = hierarchy.Animations();
        nodes_ = hierarchy.Nodes();
    }
    return true;
}

bool clsModelScan::Scan(clsModelFile& file) {
    // The animation pass looks for "(anim-binding", which also matches the start of the section
    // header "(anim-bindings": its first round finds the first animation's name, the next round
    // the second one. The node pass reads the quoted first word of each entry of the
    // set-node-flags list; the bound ends the list after its last entry (entry, list and section
    // closing brackets). Each pass starts at the file's beginning; both share one reading.
    ScanPass animations(ScanPass::Kind::Animations, animations_);
    ScanPass nodes(ScanPass::Kind::Nodes, nodes_);
    while (!(animations.Done() && nodes.Done()) && !file.AtEnd()) {
        const char* data = file.buffer_.data() + file.pos_;
        const std::size_t size = file.end_ - file.pos_;
        animations.Feed(data, size);
        nodes.Feed(data, size);
        file.pos_ = file.end_;
    }
    if (file.Failed()) {
        return false;
    }
    animations.Finish();
    nodes.Finish();
    return true;
}

}  // namespace toblins
