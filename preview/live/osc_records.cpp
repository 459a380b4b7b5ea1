/*
 * Unpacks an OSC packet by recursion: a bundle is walked element by element, each element goes
 * back through oscRecords, and what is not a bundle is handed to liblo as a single message. A
 * message gives a record only when targetOf finds three whole numbers in its address and its first
 * argument is a float, double or 32-bit integer. Records are appended as they are met, so after a
 * false result the batch may still hold those of the elements before the bad one.
 */
#include "preview/live/osc_records.h"

#include <lo/lo.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace gantrix::preview {

namespace {

constexpr char kBundleTag[8] = {'#', 'b', 'u', 'n', 'd', 'l', 'e', '\0'};
constexpr std::size_t kBundleHead = 16;  // the tag and the time tag
constexpr std::string_view kPrefix = "/gantrix/";

// Built byte by byte, so `at` needs no alignment and the host's byte order does not matter;
// unsigned bytes keep 0x80 and above from being sign-extended.
uint32_t bigEndian32(const char* at) {
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
}

// The three target numbers of "/gantrix/<a>/<b>/<c>".
bool targetOf(std::string_view address, CommandRecord& record) {
    if (address.substr(0, kPrefix.size()) != kPrefix) {
        return false;
    }
    // strtol needs a terminated string, which a view does not promise.
    std::string rest(address.substr(kPrefix.size()));
    int32_t* fields[3] = {&record.a, &record.b, &record.c};
    const char* at = rest.c_str();
    for (int f = 0; f < 3; ++f) {
        char* end = nullptr;
        errno = 0;
        const long n = std::strtol(at, &end, 10);
        // `end == at` catches an empty field, as in "1//3"; the range test matters where long has
        // 64 bits.
        if (end == at || errno != 0 || n < INT32_MIN || n > INT32_MAX) {
            return false;
        }
        *fields[f] = static_cast<int32_t>(n);
        if (f < 2 && *end != '/') {
            return false;
        }
        if (f == 2 && *end != '\0') {
            return false;
        }
        at = end + 1;
    }
    return true;
}

bool message(const char* data, std::size_t size, Batch& into) {
    if (size < 4 || data[0] != '/') {
        return false;
    }
    int result = 0;
    // liblo copies what it reads; the cast only meets its signature.
    lo_message read = lo_message_deserialise(const_cast<char*>(data), size, &result);
    if (read == nullptr) {
        return false;
    }
    CommandRecord record;
    const char* types = lo_message_get_types(read);
    lo_arg** args = lo_message_get_argv(read);
    if (lo_message_get_argc(read) >= 1 &&
        targetOf(std::string_view(data, strnlen(data, size)), record)) {
        bool number = true;
        // liblo lays arguments 4 bytes apart: an 8-byte one may not be aligned for the union.
        float f = 0.0f;
        double d = 0.0;
        int32_t i = 0;
        switch (types[0]) {
            case 'f':
                std::memcpy(&f, args[0], sizeof f);
                record.value = f;
                break;
            case 'd':
                std::memcpy(&d, args[0], sizeof d);
                record.value = d;
                break;
            case 'i':
                std::memcpy(&i, args[0], sizeof i);
                record.value = i;
                break;
            default:
                number = false;
        }
        if (number) {
            into.push_back(record);
        }
    }
    lo_message_free(read);
    return true;
}

}  // namespace

bool oscRecords(const char* data, std::size_t size, Batch& into) {
    if (size >= sizeof kBundleTag && std::memcmp(data, kBundleTag, sizeof kBundleTag) == 0) {
        if (size < kBundleHead) {
            return false;
        }
        std::size_t at = kBundleHead;
        while (at < size) {
            if (size - at < 4) {
                return false;
            }
            const uint32_t length = bigEndian32(data + at);
            at += 4;
            // Compared with the bytes left, so a huge length cannot overflow a sum. With one
            // 24-byte message in a 44-byte bundle, the length is read at 16, the message starts at
            // 20 and the loop ends at 44.
            if (length == 0 || length % 4 != 0 || length > size - at) {
                return false;
            }
            if (!oscRecords(data + at, length, into)) {
                return false;
            }
            at += length;
        }
        return true;
    }
    return message(data, size, into);
}

}  // namespace gantrix::preview
