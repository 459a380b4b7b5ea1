/*
 * Merges incoming records into one waiting batch under a mutex, overwriting joint values in place
 * and queuing the rest, and hands the batch over by a swap.
 */
#include "preview/live/packet_inbox.h"

#include "controller/mapping/target_numbering.h"

namespace gantrix::preview {

void PacketInbox::put(const Batch& records, std::chrono::steady_clock::time_point at) {
    bool wasEmpty = false;
    {
        std::lock_guard lock(guard_);
        wasEmpty = waiting_.empty();
        add(records, at);
    }
    // Called with the lock released, so a callback that calls take() does not deadlock.
    if (wasEmpty && wake_) {
        wake_();
    }
}

void PacketInbox::add(const Batch& records, std::chrono::steady_clock::time_point at) {
    ++figures_.packets;
    figures_.any = true;
    figures_.last = at;
    for (const CommandRecord& record : records) {
        const bool joint = record.a == kRotateJoint || record.a == kTranslateJoint;
        bool replaced = false;
        if (joint) {
            for (CommandRecord& waiting : waiting_) {
                if (waiting.a == record.a && waiting.b == record.b && waiting.c == record.c) {
                    waiting.value = record.value;
                    replaced = true;
                    break;
                }
            }
        }
        if (replaced) {
            continue;
        }
        // Tested after the joint search, so a full inbox still updates the joints it holds.
        if (waiting_.size() >= kMaxWaiting) {
            ++figures_.dropped;
            continue;
        }
        waiting_.push_back(record);
    }
}

InboxFigures PacketInbox::take(Batch& into) {
    // Cleared first, because the swap makes this batch the next waiting_.
    into.clear();
    std::lock_guard lock(guard_);
    waiting_.swap(into);
    return figures_;
}

}  // namespace gantrix::preview
