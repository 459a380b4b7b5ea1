#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The scan of a LithTech model text file (.lta) that finds the model's animation and node names.
// It is not a parser of that format: it reads the file one character at a time, looks for a few
// keywords and counts round brackets to know when it has left a section. The position of an
// animation in ModelAnimations is the animation id stored in RGM files, so the order matters.
namespace toblins {

// A model text file read as a stream of single bytes, with no line structure.
class clsModelFile {
public:
    clsModelFile() = default;
    ~clsModelFile();
    clsModelFile(const clsModelFile&) = delete;
    clsModelFile& operator=(const clsModelFile&) = delete;

    // Opens the file at a local path for reading from its beginning; false when it cannot be
    // opened. Opening again restarts at the beginning.
    bool Open(const std::string& path);
    // Reads `text` (kept alive by the caller) instead of a file, handed to the scan in pieces of
    // `pieceSize` bytes as reads of a file would be.
    void OpenText(std::string_view text, std::size_t pieceSize = kBufferSize);
    void Close();

    // True when no character is left to read (also after a read error, see Failed).
    bool AtEnd() { return pos_ == end_ && !Refill(); }
    // The next character; call only when AtEnd() is false.
    char ReadChar() { return buffer_[pos_++]; }

    // True when reading failed after the file was opened.
    bool Failed() const { return failed_; }

private:
    friend bool FindKeyword(clsModelFile& file, std::string_view keyword, int bound);
    friend class clsModelScan;
    friend std::string ReadUntil(clsModelFile& file, char delimiter);
    bool Refill();

    static constexpr std::size_t kBufferSize = 1 << 16;
    int fd_ = -1;
    bool fromText_ = false;
    std::string_view text_;  // the part of the text not yet handed out, when fromText_
    std::size_t pieceSize_ = kBufferSize;
    bool failed_ = false;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    std::vector<char> buffer_;
};

// Reads from the current position until `keyword` has been read (exact, case-sensitive), the file
// ends, or more closing than opening brackets have been read than `bound` allows (the level counts
// only the brackets read during this call, from 0; reading stops once it is below `bound`). A
// character that breaks a partial match is not compared again with the keyword's first character.
// Found means: not at the end of the file afterwards and not stopped by the bound; a keyword
// whose last character is the file's last character therefore counts as not found. After a find,
// the reading position is just behind the keyword.
bool FindKeyword(clsModelFile& file, std::string_view keyword, int bound);

// Reads and collects characters until `delimiter` is read (consumed, not collected) or the file
// ends; returns the collected text.
std::string ReadUntil(clsModelFile& file, char delimiter);

// The two name lists of one model, replaced by every scan.
class clsModelScan {
public:
    // Fills ModelAnimations and ModelNodes from the model text file at `path` (a local path or a
    // stored-form path, see ResolveStoredPath). False only when the file cannot be opened or read;
    // a file in which nothing is found gives true with empty lists. A model of the older exporter
    // (neither a set-node-flags nor an anim-bindings section) gives its hierarchy's transforms and
    // its animsets instead.
    bool ScanModel(const std::string& path);
    // The same scan over model text held in memory (the fuzz target's way in), handed over in
    // pieces of `pieceSize` bytes as a file's reads would be.
    bool ScanModelText(std::string_view text, std::size_t pieceSize = std::size_t{1} << 16);

    // The animation names in file order; the index of a name is its animation id.
    const std::vector<std::string>& ModelAnimations() const { return animations_; }
    // The node names in file order.
    const std::vector<std::string>& ModelNodes() const { return nodes_; }

private:
    bool Scan(clsModelFile& file);
    // The second reading of a model in which the scan found nothing: see clsHierarchyScan.
    bool ScanHierarchy(clsModelFile& file);
    std::vector<std::string> animations_;
    std::vector<std::string> nodes_;
};

}  // namespace toblins
