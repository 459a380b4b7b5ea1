/*
 * Fills the controller list and keeps three things in step: the entries keyed by list index, the
 * row texts and the optional view. build() appends rows through add() and obtains devices through
 * device(), which makes one only the first time its position is asked for. build() does not clear
 * anything, so reset() has to come before a rebuild; it drops rows and entries but leaves the
 * devices registered.
 */
#include "controller/input/controller_list.h"

#include <cstdio>
#include <utility>

#include "controller/diag/trace.h"
#include "controller/engine/input_manager.h"
#include "controller/input/input_event.h"
#include "controller/input/joystick_device.h"
#include "controller/input/keyboard_device.h"
#include "controller/input/midi_device.h"

namespace gantrix {

namespace {

// Patterns may hold one or two %d; with one, printf ignores the spare argument, so
// "joy-but-%d.bmp" with 3 gives "joy-but-3.bmp". Text beyond 63 characters is cut.
std::string format(const char* pattern, int first, int second = 0) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, first, second);
    return text;
}

// The six rows of a joystick after its eight buttons. The hat rows carry the pictures as they
// have always been paired: "Hat X" shows the hat-y picture and "Hat Y" the hat-x picture.
struct AxisRow {
    const char* text;
    int32_t channel;
    const char* bitmap;
};
constexpr AxisRow kAxisRows[] = {
    {"Joystick %d, X Axis", 0, "joy-x-axis.bmp"},   {"Joystick %d, Y Axis", 1, "joy-y-axis.bmp"},
    {"Joystick %d, Z Rotate", 5, "joy-z-axis.bmp"}, {"Joystick %d, Hat X", 6, "joy-hy-axis.bmp"},
    {"Joystick %d, Hat Y", 7, "joy-hx-axis.bmp"},   {"Joystick %d, Slider 0", 10, "joy-slider.bmp"},
};
constexpr int kButtons = 8;
// Button n gets channel 20 - 1 + n, so buttons 1 to 8 take 20 to 27, clear of the axis channels,
// which end at 10.
constexpr int kFirstButtonChannel = 20;
constexpr int kMidiChannels = 16;

ControllerEntry entry(int32_t type, int32_t id, int32_t channel, std::string bitmap,
                      int32_t picture) {
    ControllerEntry made;
    made.type = type;
    made.id = id;
    made.channel = channel;
    made.bitmap = bitmap.substr(0, ControllerEntry::kMaxBitmap);
    made.picture = picture;
    made.links = 0;
    return made;
}

}  // namespace

DeviceFactory DeviceFactory::systemDevices() {
    DeviceFactory factory;
    factory.joystick = [](int index) { return std::make_unique<JoystickDevice>(index); };
    factory.midi = [](int port) { return std::make_unique<MidiDevice>(port); };
    factory.keyboard = [](int index) { return std::make_unique<KeyboardDevice>(index); };
    return factory;
}

ControllerList::ControllerList(InputManager& manager, DeviceFactory deviceFactory)
    : inputManager(manager), factory(std::move(deviceFactory)) {}

ControllerList::~ControllerList() = default;

void ControllerList::reset() {
    entries_.clear();
    rows_.clear();
    if (view_)
        view_->clearRows();
    // Without this a rebuild would number its entries from 60 while the row texts start at 0
    // again, and find(0) would return null.
    nextIndex_ = 0;
}

// Positions must be asked for in ascending order without gaps, since a new device is appended
// whatever its position. The manager gets a reference to an object held by pointer, which stays
// put when the vector grows.
InputDevice& ControllerList::device(size_t position,
                                    const std::function<std::unique_ptr<InputDevice>()>& make) {
    if (position < devices_.size())
        return *devices_[position];
    devices_.push_back(make());
    inputManager.addDevice(*devices_.back());
    return *devices_.back();
}

void ControllerList::add(const std::string& text, ControllerEntry made) {
    rows_.push_back(text);
    if (view_)
        view_->appendRow(text);
    entries_[nextIndex_] = std::move(made);
    ++nextIndex_;
}

// After a reset, "Nothing" is row 0, button n of joystick j is row 14 * j + n and its axis rows
// follow from 14 * j + 9. Joystick 2 thus ends at row 42, MIDI channels take 43 to 58 and the
// space bar 59.
void ControllerList::build() {
    add("Nothing", entry(kNoController, 0, 0, "joy-but-0.bmp", 0));

    size_t position = 0;
    for (int index = 0; index < kJoysticks; ++index) {
        device(position++, [&] { return factory.joystick(index); });
        for (int n = 1; n <= kButtons; ++n) {
            add(format("Joystick %d, Button %d", index, n),
                entry(kJoystickDevice, index, kFirstButtonChannel - 1 + n,
                      format("joy-but-%d.bmp", n), 0));
        }
        for (const AxisRow& row : kAxisRows) {
            add(format(row.text, index), entry(kJoystickDevice, index, row.channel, row.bitmap, 0));
        }
    }

    device(position++, [&] { return factory.midi(kMidiPort); });
    for (int n = 1; n <= kMidiChannels; ++n) {
        add(format("MIDI %d, Channel %d", kMidiPort, n),
            entry(kMidiDevice, kMidiPort, n, format("midi%d.bmp", n), 1));
    }

    // Every build says so in the trace, also when it offers the keyboard made by the first one.
    traceToFile("Adding keyboard device");
    device(position++, [&] { return factory.keyboard(kKeyboard); });
    add("Key - Space", entry(kKeyboardDevice, kKeyboard, kSpaceBarChannel, "", 0));
}

// The pointer stays valid until reset(), as map nodes do not move; replace() changes the entry it
// points to in place.
const ControllerEntry* ControllerList::find(int row) const {
    const auto found = entries_.find(row);
    return found == entries_.end() ? nullptr : &found->second;
}

// Changes the entry only; the visible text needs its own setRowText() call.
bool ControllerList::replace(int row, const ControllerEntry& changed) {
    const auto found = entries_.find(row);
    if (found == entries_.end())
        return false;
    found->second = changed;
    return true;
}

std::string ControllerList::rowText(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    return rows_[static_cast<size_t>(row)];
}

bool ControllerList::setRowText(int row, std::string_view text) {
    if (row < 0 || row >= rowCount())
        return false;
    // The copy is made before the assignment, so text may be a view into this same row.
    rows_[static_cast<size_t>(row)] = std::string(text);
    if (view_)
        view_->setRowText(row, rows_[static_cast<size_t>(row)]);
    return true;
}

}  // namespace gantrix
