/*
 * Converts takes to and from a line-based text: a header, a "frames" line, then one line per
 * frame. Frames are stored as differences: the time since the frame before, a part's number in the
 * header's list, and "=" for an unchanged value. Writer and reader therefore keep matching state
 * and both go through a take in order from its first frame. A complete line that breaks the format
 * refuses the whole take, while a missing end only marks it as cut short. The file hash and the
 * packet log text are made here too.
 */
#include "controller/takes/take_file.h"

#include "controller/engine/packet_log_sink.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <tuple>

namespace gantrix {
namespace {

// A text kept on one header line: line ends would start a line of their own.
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r')
            c = ' ';
    }
    return text;
}

void appendNumber(std::string& text, int64_t number) {
    // The longest int64_t, its minimum, takes 20 characters with the sign, so to_chars cannot run
    // out of room.
    char digits[24];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// Takes a number off the front of the text and leaves the rest: "12:0.5" read as an integer gives
// 12 and leaves ":0.5". Leading blanks, a plus sign and values out of range fail, and the text is
// then unchanged.
template <typename Number>
bool readNumber(std::string_view& text, Number& number) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (error != std::errc() || end == text.data())
        return false;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return true;
}

bool skip(std::string_view& text, char c) {
    if (text.empty() || text.front() != c)
        return false;
    text.remove_prefix(1);
    return true;
}

// "a:b:c" at the start of `text`.
bool readTarget(std::string_view& text, int32_t& a, int32_t& b, int32_t& c) {
    return readNumber(text, a) && skip(text, ':') && readNumber(text, b) && skip(text, ':') &&
           readNumber(text, c);
}

// The last value each listed part was given while reading, to resolve "N=".
struct ReadState {
    std::vector<double> last;
    // Tells a part that was given 0.0 from one that has no value yet, for which "=" is refused.
    std::vector<bool> given;
    // Time of the last frame read. It starts at 0, so the first frame's number is its time itself.
    int64_t micros = 0;
};

// One record: "N:VALUE", "N=" or "a:b:c:VALUE" (told apart by their colons).
bool readRecord(std::string_view token, const std::vector<TakePart>& parts, ReadState& state,
                CommandRecord& record) {
    // All three forms start with a number, so the colons are counted before anything is parsed:
    // "2=" has none, "2:0.5" has one and "0:0:1:0.5" has three. A target written out in full
    // leaves the state alone, as it has no number to store a value under.
    const auto colons = std::count(token.begin(), token.end(), ':');
    if (colons == 3)
        return readTarget(token, record.a, record.b, record.c) && skip(token, ':') &&
               readNumber(token, record.value) && token.empty();
    // An unsigned type, so a minus sign does not parse; the check against the list's size then
    // guards the indexing below.
    size_t number = 0;
    if (colons > 1 || !readNumber(token, number) || number >= parts.size())
        return false;
    if (colons == 0) {
        if (token != "=" || !state.given[number])
            return false;
        record.value = state.last[number];
    } else if (!skip(token, ':') || !readNumber(token, record.value) || !token.empty()) {
        return false;
    }
    record.a = parts[number].a;
    record.b = parts[number].b;
    record.c = parts[number].c;
    // Stored for "=" as well as for a written value, so a run such as "2:0.5", "2=", "2=" keeps
    // giving 0.5.
    state.last[number] = record.value;
    state.given[number] = true;
    return true;
}

bool readFrameLine(std::string_view line, const std::vector<TakePart>& parts, ReadState& state,
                   TakeFrame& frame) {
    frame.records.clear();
    int64_t after = 0;
    // The time so far is never negative, so the subtraction cannot overflow, and passing this
    // check means the addition below cannot either.
    if (!readNumber(line, after) || after < 0 || after > INT64_MAX - state.micros)
        return false;
    frame.micros = state.micros + after;
    while (!line.empty()) {
        // Exactly one blank goes before each record. A doubled or trailing blank leaves an empty
        // token, which readRecord refuses.
        if (!skip(line, ' '))
            return false;
        const size_t end = std::min(line.find(' '), line.size());
        CommandRecord record;
        if (!readRecord(line.substr(0, end), parts, state, record))
            return false;
        line.remove_prefix(end);
        frame.records.push_back(record);
    }
    state.micros = frame.micros;
    return true;
}

// "HASH PATH" after a header key.
TakeSourceFile sourceFile(std::string_view value) {
    // Split at the first blank only, so a path may contain blanks. A file without a hash is
    // written as "scene  /a.ssf" with two blanks; the value then starts with a blank and gives an
    // empty hash and the path "/a.ssf".
    const size_t space = value.find(' ');
    if (space == std::string_view::npos)
        return {std::string(value), {}};
    return {std::string(value.substr(0, space)), std::string(value.substr(space + 1))};
}

// Returns the empty result so that callers can report and leave in one statement; a null error
// pointer just drops the message.
std::optional<Take> refuse(std::string* error, size_t lineNumber, const std::string& why) {
    if (error != nullptr)
        *error = "line " + std::to_string(lineNumber) + ": " + why;
    return std::nullopt;
}

}  // namespace

// The order of the parts sets the numbers that frame lines use, so it must be the same list the
// TakeFrameWriter is built from. The "frames" line comes last, because the reader takes no header
// lines after it.
std::string takeHeaderText(const TakeHeader& header) {
    std::string text = std::string(kTakeFormat) + " " + std::to_string(header.version) + "\n";
    text += "setting " + oneLine(header.setting.hash) + " " + oneLine(header.setting.path) + "\n";
    text += "scene " + oneLine(header.scene.hash) + " " + oneLine(header.scene.path) + "\n";
    for (const TakePart& part : header.parts) {
        text += "part " + std::to_string(part.a) + ":" + std::to_string(part.b) + ":" +
                std::to_string(part.c) + " " + oneLine(part.name) + "\n";
    }
    if (!header.parent.empty())
        text += "parent " + oneLine(header.parent) + "\n";
    text += "frames\n";
    return text;
}

TakeFrameWriter::TakeFrameWriter(const std::vector<TakePart>& parts)
    : last_(parts.size(), 0.0), written_(parts.size(), false) {
    listed_.reserve(parts.size());
    // Each entry carries its index in the header's list through the sort, since that index is what
    // frame lines name, while the sort by target is what allows the binary search in append().
    for (size_t i = 0; i < parts.size(); ++i)
        listed_.push_back({parts[i].a, parts[i].b, parts[i].c, i});
    // stable: a target listed twice is written by its first number
    std::stable_sort(listed_.begin(), listed_.end(), [](const Listed& x, const Listed& y) {
        return std::tie(x.a, x.b, x.c) < std::tie(y.a, y.b, y.c);
    });
}

// Writes one frame as one line. With target 0, 0, 1 as part 0, the value 0.5 at 1000 and again at
// 3000 gives "1000 0:0.5" if nothing came before, then "2000 0=". Calls must follow frame order,
// and each line must reach the file, or the reader's times and "=" values no longer match.
void TakeFrameWriter::append(std::string& text, int64_t micros, const Batch& records) {
    appendNumber(text, micros - lastMicros_);
    lastMicros_ = micros;
    for (const CommandRecord& record : records) {
        text += ' ';
        // lower_bound gives the first entry not below the target, which may be a different one or
        // the end, hence the full comparison after it.
        const auto at = std::lower_bound(
            listed_.begin(), listed_.end(), std::tie(record.a, record.b, record.c),
            [](const Listed& x, const auto& target) { return std::tie(x.a, x.b, x.c) < target; });
        if (at != listed_.end() && at->a == record.a && at->b == record.b && at->c == record.c) {
            appendNumber(text, static_cast<int64_t>(at->number));
            // Compared bit for bit: -0.0 and 0.0 stay apart, and a NaN is always written.
            if (written_[at->number] &&
                std::memcmp(&last_[at->number], &record.value, sizeof(double)) == 0) {
                text += '=';
                continue;
            }
            last_[at->number] = record.value;
            written_[at->number] = true;
        } else {
            // A target missing from the header is spelled out with its value each time and never
            // shortened to "=".
            appendNumber(text, record.a);
            text += ':';
            appendNumber(text, record.b);
            text += ':';
            appendNumber(text, record.c);
        }
        text += ':';
        // The shortest text that reads back as the same double: full precision.
        char digits[32];
        text.append(digits, std::to_chars(digits, digits + sizeof digits, record.value).ptr);
    }
    text += '\n';
}

std::optional<Take> readTakeText(std::string_view text, std::string* error) {
    Take take;
    // One frame a line: a one-hour take is read without moving its frames again and again.
    take.frames.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
    size_t lineNumber = 0;
    bool inFrames = false;
    bool ended = false;
    TakeFrame frame;
    ReadState state;
    while (!text.empty()) {
        const size_t lineEnd = text.find('\n');
        if (lineEnd == std::string_view::npos)
            break;  // a line the writer did not finish: not part of the take
        std::string_view line = text.substr(0, lineEnd);
        text.remove_prefix(lineEnd + 1);
        ++lineNumber;
        if (lineNumber == 1) {
            // The length is checked before the character after the format name is looked at, and
            // that blank keeps a longer word with the same beginning from passing.
            if (line.substr(0, kTakeFormat.size()) != kTakeFormat ||
                line.size() <= kTakeFormat.size() || line[kTakeFormat.size()] != ' ')
                return refuse(error, lineNumber, "not a Gantrix take");
            std::string_view version = line.substr(kTakeFormat.size() + 1);
            if (!readNumber(version, take.header.version) || !version.empty() ||
                take.header.version < 1)
                return refuse(error, lineNumber, "not a Gantrix take");
            if (take.header.version > kTakeVersion)
                return refuse(
                    error, lineNumber,
                    "a take of a newer version (" + std::to_string(take.header.version) + ")");
            continue;
        }
        if (!inFrames) {
            const size_t space = line.find(' ');
            // Without a blank, find gives npos and substr returns the whole line as the key.
            const std::string_view key = line.substr(0, space);
            const std::string_view value =
                space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
            if (key == "frames" && value.empty()) {
                inFrames = true;
                // No part can be added once inFrames is set, so these sizes hold for all frames
                // and match the limit readRecord checks.
                state.last.assign(take.header.parts.size(), 0.0);
                state.given.assign(take.header.parts.size(), false);
            } else if (key == "setting") {
                take.header.setting = sourceFile(value);
            } else if (key == "scene") {
                take.header.scene = sourceFile(value);
            } else if (key == "parent") {
                take.header.parent = std::string(value);
            } else if (key == "part") {
                TakePart part;
                std::string_view rest = value;
                if (!readTarget(rest, part.a, part.b, part.c) ||
                    (!rest.empty() && !skip(rest, ' ')))
                    return refuse(error, lineNumber, "a part that does not read");
                part.name = std::string(rest);
                take.header.parts.push_back(std::move(part));
            }
            continue;  // a header line of a later version
        }
        // The constant ends with its line end, which was already cut off this line. Whatever
        // follows the end line is not read.
        if (line == kTakeEndLine.substr(0, kTakeEndLine.size() - 1)) {
            ended = true;
            break;
        }
        // The writer puts out a negative number when a frame's time is before the last one, so
        // this case gets its own message.
        if (line.starts_with('-'))
            return refuse(error, lineNumber, "a frame earlier than the one before it");
        if (!readFrameLine(line, take.header.parts, state, frame))
            return refuse(error, lineNumber, "a frame that does not read");
        take.frames.push_back(std::move(frame));
        // Gives the moved-from frame a fresh batch, with room for as many records as the frame
        // just stored.
        frame.records = Batch();
        frame.records.reserve(take.frames.back().records.size());
    }
    // Text that is empty or has no complete line never entered the checks for the first line, so
    // it is refused here.
    if (lineNumber == 0)
        return refuse(error, 1, "not a Gantrix take");
    // Leaving the loop without the end line keeps the frames read so far and marks the take. This
    // also covers a text that stops within its header.
    take.cutShort = !ended;
    return take;
}

std::optional<Take> readTakeFile(const std::string& path, std::string* error) {
    // Opened at its end so that tellg gives the size; binary mode keeps that size equal to the
    // number of characters read.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        if (error != nullptr)
            *error = "cannot be read";
        return std::nullopt;
    }
    std::string bytes(static_cast<size_t>(file.tellg()), '\0');
    file.seekg(0);
    file.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Drops the zero bytes left over if fewer bytes arrive than the size promised.
    bytes.resize(static_cast<size_t>(file.gcount()));
    return readTakeText(bytes, error);
}

std::string takeFileHash(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened gives an empty text, while an empty file still gives 16 digits.
    if (!file)
        return {};
    uint64_t hash = 14695981039346656037ull;
    char chunk[65536];
    // The last, shorter chunk makes read() fail although bytes arrived, so gcount() keeps the loop
    // going for it; the next read delivers none and ends it.
    while (file.read(chunk, sizeof chunk) || file.gcount() > 0) {
        for (std::streamsize i = 0; i < file.gcount(); ++i) {
            // Without the cast, a byte above 127 would be sign-extended where char is signed, and
            // the hash would differ between platforms.
            hash ^= static_cast<unsigned char>(chunk[i]);
            hash *= 1099511628211ull;
        }
    }
    // 16 hexadecimal digits, padded with leading zeros, and the terminating null.
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Only the records go into the log text; the frames' times are not passed on.
std::string takePacketLogText(const Take& take) {
    std::string text(kPacketLogStart);
    for (const TakeFrame& frame : take.frames) {
        // Live, a cycle without records sends nothing, so nothing is logged for it.
        if (!frame.records.empty())
            appendPacketLogLines(text, frame.records);
    }
    return text;
}

}  // namespace gantrix
