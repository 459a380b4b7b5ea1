#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controller/engine/command_record.h"

namespace gantrix {

// A take (.gxt): a recorded performance, UTF-8 text that only ever grows at its end, so a
// process killed while recording leaves a file that reads up to its last whole line.
//
//     gantrix-take 1
//     setting 9f2c...e1 /shows/show.gxs
//     scene 77ab...03 /shows/stage.ssf
//     part 1:2:3 Alpha/Head turn
//     part 1:2:4 Alpha/Jaw
//     parent 002 Head pass.gxt
//     frames
//     0 0:0.25 1:-12.5
//     10000 0:0.2625 1=
//     10000 0= 7:0:1:3.5
//     end
//
// The header's first line names the format and its version; its other lines are "key value"
// and a reader skips the keys it does not know. The "part" lines list the targets the take
// drives; their order numbers them from 0. Each frame line is the frame's time in microseconds
// after the frame before it (after the take's start for the first), then its records: a listed
// target by its number, "N:VALUE", or "N=" for the same value as its record before; a target
// the list does not have as "a:b:c:VALUE". A value is the shortest text that reads back as the
// same double (full precision); the wire's one decimal is applied when a record is sent.
constexpr std::string_view kTakeFormat = "gantrix-take";
constexpr int kTakeVersion = 1;
constexpr std::string_view kTakeExtension = ".gxt";

// A file the take was made with, and the hash of its bytes then (takeFileHash).
struct TakeSourceFile {
    std::string hash;
    std::string path;
    friend bool operator==(const TakeSourceFile&, const TakeSourceFile&) = default;
};

// A target the take drives, with its name as the tree shows it (empty when unknown).
struct TakePart {
    int32_t a = 0;
    int32_t b = 0;
    int32_t c = 0;
    std::string name;
    friend bool operator==(const TakePart&, const TakePart&) = default;
};

struct TakeHeader {
    int version = kTakeVersion;
    TakeSourceFile setting;
    TakeSourceFile scene;
    std::vector<TakePart> parts;
    std::string parent;  // the base take's file name for an overdub; empty for none
    friend bool operator==(const TakeHeader&, const TakeHeader&) = default;
};

struct TakeFrame {
    int64_t micros = 0;  // from the take's start
    Batch records;
    friend bool operator==(const TakeFrame&, const TakeFrame&) = default;
};

struct Take {
    TakeHeader header;
    std::vector<TakeFrame> frames;
    // No end line: the recording was cut short (the frames are those of its whole lines).
    bool cutShort = false;
    // The take's length: its last frame's time (0 for none).
    int64_t lengthMicros() const { return frames.empty() ? 0 : frames.back().micros; }
};

// The header's text, ending with the "frames" line.
std::string takeHeaderText(const TakeHeader& header);
// Writes the frame lines of one take, in order: each line depends on the lines before it.
class TakeFrameWriter {
public:
    // `parts` as in the take's header (their order numbers them).
    explicit TakeFrameWriter(const std::vector<TakePart>& parts);
    // Appends one frame line (with its line end) to `text`. Allocates only when `text` must grow.
    void append(std::string& text, int64_t micros, const Batch& records);

private:
    struct Listed {
        int32_t a, b, c;
        size_t number;
    };
    std::vector<Listed> listed_;  // sorted by target, for a search without allocation
    std::vector<double> last_;    // by part number: the value last written
    std::vector<bool> written_;   // by part number: whether last_ holds one
    int64_t lastMicros_ = 0;
};
// The end line.
constexpr std::string_view kTakeEndLine = "end\n";

// Reads a take from its text. A missing end line marks it cut short, and a last line without
// its line end is left out (a write the process did not finish). Anything else malformed (no
// format line, a newer version, a frame line that does not read, times going back) is refused
// with the line's number in `error`.
std::optional<Take> readTakeText(std::string_view text, std::string* error = nullptr);
// Reads the take file at `path`; `error` says why not (also a file that cannot be read).
std::optional<Take> readTakeFile(const std::string& path, std::string* error = nullptr);

// The take's frames as a packet log would have logged them when they were sent live: the log's
// first text, then each frame's packets, one a line (the wire's one decimal applied).
std::string takePacketLogText(const Take& take);

// The hash a take keeps of its setting and scene: FNV-1a over the bytes, 16 hex digits; empty
// when the file cannot be read.
std::string takeFileHash(const std::string& path);

}  // namespace gantrix
