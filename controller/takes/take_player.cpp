/*
 * Mixes a recorded take into the records that live input has already put in a cycle's frame. The
 * constructor makes one state for each target in the take; startAt and setArms adjust it before
 * the first cycle. From then on addRecords notes what live input moved, adds the take's records
 * that are due for parts live input does not own, and glides touched parts back, while nextDueAt
 * tells when the next such step is due. All of this hangs on the time origin set in the first
 * cycle.
 */
#include "controller/takes/take_player.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace gantrix {
namespace {

bool before(int32_t a, int32_t b, int32_t c, int32_t oa, int32_t ob, int32_t oc) {
    return std::tie(a, b, c) < std::tie(oa, ob, oc);
}

}  // namespace

// Every target in the take gets its state here, which is why addRecords can use find's result for
// a take record without a null check. Each insertion keeps parts_ sorted, as the binary search in
// find needs even while the list is being built.
TakePlayer::TakePlayer(Take take) : take_(std::move(take)) {
    for (const TakeFrame& frame : take_.frames) {
        for (const CommandRecord& record : frame.records) {
            if (find(record.a, record.b, record.c) != nullptr)
                continue;
            PartState part;
            part.a = record.a;
            part.b = record.b;
            part.c = record.c;
            parts_.insert(std::upper_bound(parts_.begin(), parts_.end(), part,
                                           [](const PartState& x, const PartState& y) {
                                               return before(x.a, x.b, x.c, y.a, y.b, y.c);
                                           }),
                          part);
        }
    }
}

void TakePlayer::startAt(int64_t micros) {
    startMicros_ = std::max<int64_t>(0, micros);
}

void TakePlayer::setArms(const std::vector<PartArm>& arms, int64_t glideMicros) {
    // Any arm counts here, even one for a target the take does not drive: live input then no
    // longer latches unarmed parts.
    armsGiven_ = !arms.empty();
    glideNs_ = std::max<int64_t>(0, glideMicros) * 1000;
    for (PartState& part : parts_) part.armed = false;
    for (const PartArm& arm : arms) {
        // A part the take does not drive has nothing to give up to live input.
        if (PartState* part = find(arm.a, arm.b, arm.c)) {
            part->armed = true;
            part->mode = arm.mode;
        }
    }
}

TakePlayer::PartState* TakePlayer::find(int32_t a, int32_t b, int32_t c) {
    const auto at = std::lower_bound(parts_.begin(), parts_.end(), std::tie(a, b, c),
                                     [](const PartState& part, const auto& key) {
                                         return before(part.a, part.b, part.c, std::get<0>(key),
                                                       std::get<1>(key), std::get<2>(key));
                                     });
    // The search gives the first part not before the key, which may be a later target or the end.
    if (at == parts_.end() || at->a != a || at->b != b || at->c != c)
        return nullptr;
    return &*at;
}

bool TakePlayer::plays(const PartState& part) const {
    if (part.liveOwns)
        return false;
    return !(part.armed && part.mode == OverdubMode::replace);
}

// Only the touch branch of addRecords clears liveOwns again, so a latched part stays with live
// input for the rest of playback.
void TakePlayer::noteLive(PartState& part, double value, int64_t now) {
    if (!armsGiven_) {
        part.liveOwns = true;  // headless: live latches what it touches
        return;
    }
    if (!part.armed)
        return;  // the take keeps it; the live reading wins only its own cycle
    switch (part.mode) {
        case OverdubMode::latch:
            part.liveOwns = true;
            break;
        case OverdubMode::touch:
            part.liveOwns = true;
            part.gliding = false;
            part.liveValue = value;
            part.lastLiveNs = now;
            break;
        case OverdubMode::replace:
            break;
    }
}

// The range limits which records may be overwritten. Callers start it after the live records, so a
// live reading is never changed; a take value for the same part is appended instead.
void TakePlayer::put(Batch& records, size_t from, size_t to, const PartState& part, double value) {
    for (size_t i = from; i < to; ++i) {
        CommandRecord& record = records[i];
        if (record.a == part.a && record.b == part.b && record.c == part.c) {
            record.value = value;
            return;
        }
    }
    records.push_back(CommandRecord{part.a, part.b, part.c, value});
}

void TakePlayer::addRecords(Frame& frame) {
    Batch& records = frame.records;
    const size_t live = records.size();
    const int64_t now = frame.scheduledAt;
    bool chase = false;
    if (!started_) {
        started_ = true;
        // The origin lies before now by the starting offset. Starting at 2,000,000 us when the
        // clock reads 5 s puts it at 3 s, so a frame at 2,010,000 us is due at 5.01 s.
        originNs_ = now - startMicros_ * 1000;
        // Everything before the starting point only sets the parts' values, sent at once.
        while (next_ < take_.frames.size() && take_.frames[next_].micros < startMicros_) {
            for (const CommandRecord& record : take_.frames[next_].records) {
                PartState* part = find(record.a, record.b, record.c);
                part->hasTakeValue = true;
                part->takeValue = record.value;
            }
            ++next_;
        }
        chase = startMicros_ > 0;
    }
    // Live input is noted before any take record is added, so a part latched or touched in this
    // cycle is already silent in the take.
    for (size_t i = 0; i < live; ++i) {
        if (PartState* part = find(records[i].a, records[i].b, records[i].c))
            noteLive(*part, records[i].value, now);
    }
    if (chase) {
        for (const PartState& part : parts_) {
            if (part.hasTakeValue && plays(part))
                put(records, live, records.size(), part, part.takeValue);
        }
    }
    const int64_t elapsedMicros = (now - originNs_) / 1000;
    position_.store(std::min(elapsedMicros, take_.lengthMicros()), std::memory_order_relaxed);
    // A late cycle plays all frames that are due, in order. If frames at 10,000 and 12,000 us both
    // fall in it, the second one's value replaces the first one's record.
    while (next_ < take_.frames.size() && take_.frames[next_].micros <= elapsedMicros) {
        // A frame is played as recorded, two records of one part included; only a frame that
        // shares its cycle with an earlier one (or the chase) updates that one's records.
        const size_t frameStart = records.size();
        for (const CommandRecord& record : take_.frames[next_].records) {
            PartState* part = find(record.a, record.b, record.c);
            // The take's value is kept even while live input owns the part, so a later glide heads
            // for where the take is now.
            part->hasTakeValue = true;
            part->takeValue = record.value;
            if (plays(*part))
                put(records, live, frameStart, *part, record.value);
        }
        ++next_;
    }
    bool gliding = false;
    for (PartState& part : parts_) {
        if (!part.armed || part.mode != OverdubMode::touch)
            continue;
        if (part.liveOwns && now - part.lastLiveNs >= kTouchRestMicros * 1000) {
            part.liveOwns = false;  // resting: glide back from where live input left it
            // Without a take value yet there is nothing to glide to; the part waits for its first
            // record in the take.
            part.gliding = part.hasTakeValue;
            part.glideStartNs = now;
        }
        if (!part.gliding)
            continue;
        const int64_t into = now - part.glideStartNs;
        // A glide time of 0 ends here at once, before the division below.
        if (into >= glideNs_) {
            part.gliding = false;
            put(records, live, records.size(), part, part.takeValue);
            continue;
        }
        // With a live value of 10, a take value of 20 and a 1 s glide, 250 ms gives a share of
        // 0.25 and sends 12.5. The target may move during the glide, and this value replaces the
        // take's record added above.
        const double share = static_cast<double>(into) / static_cast<double>(glideNs_);
        put(records, live, records.size(), part,
            part.liveValue + (part.takeValue - part.liveValue) * share);
        gliding = true;
    }
    if (next_ == take_.frames.size() && !gliding)
        finished_.store(true, std::memory_order_release);
}

std::optional<int64_t> TakePlayer::nextDueAt() const {
    if (!started_)
        return std::numeric_limits<int64_t>::min();  // the chase and the first frames: at once
    std::optional<int64_t> due;
    const auto earliest = [&due](int64_t at) { due = due ? std::min(*due, at) : at; };
    if (next_ < take_.frames.size())
        earliest(originNs_ + take_.frames[next_].micros * 1000);
    for (const PartState& part : parts_) {
        if (!part.armed || part.mode != OverdubMode::touch)
            continue;
        if (part.gliding)
            earliest(std::numeric_limits<int64_t>::min());  // a step every frame until it ends
        else if (part.liveOwns)
            earliest(part.lastLiveNs + kTouchRestMicros * 1000);
    }
    return due;
}

const char* overdubModeText(OverdubMode mode) {
    switch (mode) {
        case OverdubMode::touch:
            return "touch";
        case OverdubMode::replace:
            return "replace";
        case OverdubMode::latch:
            break;
    }
    // Latch shares this return with any value outside the enum.
    return "latch";
}

bool readOverdubMode(std::string_view text, OverdubMode& mode) {
    // Comparing with overdubModeText keeps reading and writing in step, but a new mode must also
    // join this list. Unknown text leaves `mode` unchanged.
    for (OverdubMode each : {OverdubMode::latch, OverdubMode::touch, OverdubMode::replace}) {
        if (text == overdubModeText(each)) {
            mode = each;
            return true;
        }
    }
    return false;
}

}  // namespace gantrix
