#include "controller/session/controller_list.h"

#include "controller/diag/trace.h"
#include "controller/input/input_event.h"
#include "controller/input/midi_control.h"

namespace gantrix {

namespace {
constexpr int32_t kMidiChannels = 16;
}

void ControllerList::reset() {
    entries_.clear();
    rows_.clear();
    if (view_)
        view_->clearRows();
    nextIndex_ = 0;
}

void ControllerList::add(const ControllerRow& row) {
    ControllerEntry made;
    made.type = row.type;
    made.id = row.id;
    made.channel = row.channel;
    made.bitmap = row.bitmap.substr(0, ControllerEntry::kMaxBitmap);
    made.picture = row.picture;
    made.control = row.control;
    rows_.push_back(row.text);
    if (view_)
        view_->appendRow(row.text);
    entries_[nextIndex_] = std::move(made);
    ++nextIndex_;
}

int ControllerList::append(const ControllerRow& row) {
    const int index = nextIndex_;
    add(row);
    return index;
}

int ControllerList::rowFor(const InputKey& key) {
    const int found = rowOf(key);
    if (found >= 0 || key.type() != uint32_t(kMidiDevice))
        return found;
    const auto port = static_cast<int32_t>(key.id());
    const auto channel = static_cast<int32_t>(key.channel());
    if (key.control() == 0) {
        // A whole channel of another port than the fixed rows' (MIDI channels are 1 to 16).
        if (channel < 1 || channel > kMidiChannels)
            return found;
        return append({midiRowText(port, channel), kMidiDevice, port, channel,
                       "midi" + std::to_string(channel) + ".bmp", 1});
    }
    const MidiControl control = MidiControl::fromCode(key.control());
    return append({midiRowText(port, channel) + ", " + control.rowText(), kMidiDevice, port,
                   channel, "midi" + std::to_string(channel) + ".bmp", 1, control.code()});
}

std::string midiRowText(int port, int channel) {
    return "MIDI " + std::to_string(port) + ", Channel " + std::to_string(channel);
}

void ControllerList::build(const std::vector<ControllerKind>& kinds) {
    for (const ControllerKind& kind : kinds) {
        if (!kind.buildTrace.empty())
            traceToFile("%s", kind.buildTrace.c_str());
        for (const ControllerRow& row : kind.rows) add(row);
    }
}

const ControllerEntry* ControllerList::find(int row) const {
    const auto found = entries_.find(row);
    return found == entries_.end() ? nullptr : &found->second;
}

bool ControllerList::replace(int row, const ControllerEntry& changed) {
    const auto found = entries_.find(row);
    if (found == entries_.end())
        return false;
    found->second = changed;
    return true;
}

int ControllerList::rowOf(const InputKey& key) const {
    for (const auto& [row, entry] : entries_) {
        if (entry.inputKey() == key)
            return row;
    }
    return -1;
}

std::string ControllerList::rowText(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    return rows_[static_cast<size_t>(row)];
}

bool ControllerList::setRowText(int row, std::string_view text) {
    if (row < 0 || row >= rowCount())
        return false;
    rows_[static_cast<size_t>(row)] = std::string(text);
    if (view_)
        view_->setRowText(row, rows_[static_cast<size_t>(row)]);
    return true;
}

}  // namespace gantrix
