#include "controller/engine/polling_cycle.h"

#include <atomic>
#include <cstdio>

#include "controller/diag/c_format.h"
#include "controller/diag/stream_writer.h"
#include "controller/diag/trace.h"
#include "controller/engine/input_key.h"

namespace gantrix {
namespace {
// Written only by the polling thread; atomic because successive sessions run on different threads
// and a test may read it from the window thread.
std::atomic<int32_t> batchesSent{0};
}  // namespace

void appendEventTrace(const InputEvent& event, std::string& lines) {
    lines += formatC(kInputTraceFormat, event.type, event.id, event.channel,
                     static_cast<double>(event.value));
    lines += '\n';
}

namespace {
// A cycle's events as trace lines, formatted on the log writer's thread.
class EventTraceLines : public LogLines {
public:
    explicit EventTraceLines(const EventList& events) : events_(events) {}
    std::size_t count() const override { return events_.size(); }
    void appendTo(std::string& text) const override {
        for (const InputEvent& event : events_) appendEventTrace(event, text);
    }

private:
    EventList events_;
};
}  // namespace

void traceEvents(const EventList& events) {
    if (events.empty())
        return;
    appendTraceLines(std::make_unique<EventTraceLines>(events));
}

namespace {
void appendLinked(const MappingTable& table, const InputKey& key, double value, Batch& batch) {
    const auto link = table.lookupLink(key);
    if (!link)
        return;
    const TargetKey& target = link->target;
    batch.push_back(CommandRecord{target.a, target.b, target.c, shapeValue(link->shaping, value)});
}
}  // namespace

void translateEvent(const InputEvent& event, const MappingTable& table, Batch& batch) {
    // A link to the control itself first, then a link to its whole channel.
    if (event.control != 0) {
        appendLinked(table, InputKey(event.type, event.id, event.channel, event.control),
                     static_cast<double>(event.controlValue), batch);
    }
    if (event.controlOnly)
        return;
    appendLinked(table, InputKey(event.type, event.id, event.channel),
                 static_cast<double>(event.value), batch);
}

namespace {
bool sameControl(const InputEvent& one, const InputEvent& other) {
    return one.type == other.type && one.id == other.id && one.channel == other.channel &&
           one.control == other.control;
}
}  // namespace

void mergeReadings(EventList& waiting, const EventList& polled) {
    size_t earlier = waiting.size();  // the readings of earlier polls come first
    for (const InputEvent& reading : polled) {
        size_t last = earlier;
        size_t before = earlier;
        for (size_t i = earlier; i-- > 0;) {
            if (!sameControl(waiting[i], reading))
                continue;
            if (last == earlier) {
                last = i;
                continue;
            }
            before = i;
            break;
        }
        // The same reading again is no change: a poll that repeats the value waiting for the
        // control (an OSC sender's resend, a key's autorepeat) adds nothing to the frame.
        if (last != earlier && waiting[last] == reading)
            continue;
        if (before != earlier) {
            const float turn = waiting[last].value - waiting[before].value;
            const float next = reading.value - waiting[last].value;
            if ((turn >= 0 && next >= 0) || (turn <= 0 && next <= 0)) {
                waiting.erase(waiting.begin() + static_cast<std::ptrdiff_t>(last));
                --earlier;
            }
        }
        waiting.push_back(reading);
    }
}

int32_t BatchCounter::printAndAdvance() {
    const int32_t count = batchesSent.fetch_add(1);
    // Handed over only: a terminal paused with Ctrl+S or a pipe nobody reads stops no cycle.
    StreamWriter::shared().writeCount(count);
    return count;
}

int32_t BatchCounter::current() {
    return batchesSent.load();
}

}  // namespace gantrix
