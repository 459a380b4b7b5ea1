#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "controller/engine/destination_kinds.h"

namespace gantrix {

// One server the user can choose: where the command packets go and the name shown in the box.
struct ServerRecord {
    static constexpr size_t kMaxAddress = 127;
    static constexpr size_t kMaxNickname = 69;

    std::string address;   // host name or dotted IPv4 address, at most kMaxAddress characters
    uint16_t port = 0;     // UDP port
    std::string nickname;  // at most kMaxNickname characters
    std::string kind = defaultDestinationKind().id;  // the destination kind's id

    friend bool operator==(const ServerRecord&, const ServerRecord&) = default;
};

// The servers behind the server box. Records are numbered 1, 2, 3, ... in the order they are
// added; record n is shown in row n of the box (row 0 is "Other..."). Window thread only.
class ServerList {
public:
    // Empties the list; the next record gets number 1.
    void clear();
    // Gives the next number and stores the record under it (address and nickname cut to their
    // widths). When that number is somehow in use, the stored record stays. Returns the number.
    int add(std::string_view address, uint16_t port, std::string_view nickname,
            std::string_view kind = defaultDestinationKind().id);
    // The record numbered `number`, or nullptr.
    const ServerRecord* find(int number) const;

    // The number given last; 0 when the list is empty.
    int lastServer() const { return lastServer_; }
    size_t size() const { return records_.size(); }

private:
    std::map<int32_t, ServerRecord> records_;
    int32_t lastServer_ = 0;
};

}  // namespace gantrix
