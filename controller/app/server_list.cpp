/*
 * Stores servers under running numbers from 1; clear() resets the counter too, so numbers can
 * match box rows again.
 */
#include "controller/app/server_list.h"

#include "controller/mapping/controllable_part.h"

namespace gantrix {

void ServerList::clear() {
    records_.clear();
    lastServer_ = 0;
}

int ServerList::add(std::string_view address, uint16_t port, std::string_view nickname,
                    std::string_view kind) {
    ++lastServer_;
    records_.emplace(lastServer_, ServerRecord{cutText(address, ServerRecord::kMaxAddress), port,
                                               cutText(nickname, ServerRecord::kMaxNickname),
                                               std::string(kind)});
    return lastServer_;
}

const ServerRecord* ServerList::find(int number) const {
    // Map nodes do not move, so the pointer outlives later add() calls, until clear().
    auto it = records_.find(number);
    return it == records_.end() ? nullptr : &it->second;
}

}  // namespace gantrix
