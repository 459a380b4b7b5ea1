#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "controller/engine/input_key.h"
#include "controller/input/input_device.h"

namespace gantrix {

class InputManager;

// One row of the controller list: which controller it offers, the picture that shows it and how
// many controllable parts are linked to it. A plain value record.
struct ControllerEntry {
    static constexpr size_t kMaxBitmap = 31;  // 32-byte field

    int32_t type = 0;     // device type code; -1 (kNoController) for "Nothing"
    int32_t id = 0;       // device index
    int32_t channel = 0;  // channel of the controller on its device
    std::string bitmap;   // picture file in "graphics\joystick\"; empty for none
    int32_t picture = 0;  // 0 the joystick picture, 1 the MIDI picture
    int32_t links = 0;    // parts linked to this controller

    InputKey inputKey() const { return InputKey(type, id, channel); }
    friend bool operator==(const ControllerEntry&, const ControllerEntry&) = default;
};

// Where the rows of the controller list are shown (the main window's list box). The list keeps
// the texts itself and tells the view of every change, so the two never disagree.
class ControllerRowsView {
public:
    virtual ~ControllerRowsView() = default;
    virtual void clearRows() = 0;
    virtual void appendRow(const std::string& text) = 0;
    virtual void setRowText(int row, const std::string& text) = 0;
};

// The devices the controller list offers, made when the list is built first.
struct DeviceFactory {
    std::function<std::unique_ptr<InputDevice>(int index)> joystick;
    std::function<std::unique_ptr<InputDevice>(int port)> midi;
    std::function<std::unique_ptr<InputDevice>(int index)> keyboard;

    // The real devices: SDL game controllers, RtMidi input, the X11 keyboard.
    static DeviceFactory systemDevices();
};

// The fixed list of controllers the user links controllable parts to: "Nothing", fourteen rows
// for each of joysticks 0 to 2, sixteen MIDI channels of port 0 and the space bar; 60 rows,
// indices 0 to 59, a row's position being its list index.
//
// Building the list also creates the five devices behind it and registers them with the input
// manager, once: the first build makes and registers them, every later build (each New and Open)
// offers the same rows over the same devices. The input manager cannot unregister a device, so a
// second set would report every joystick change twice. The devices live as long as the list,
// which must outlive every session of the input manager.
//
// Window thread only.
class ControllerList {
public:
    static constexpr int kJoysticks = 3;
    static constexpr int kMidiPort = 0;
    static constexpr int kKeyboard = 0;
    static constexpr int kSpaceBarChannel = 57;  // scan code of the space bar
    static constexpr int kRows = 60;

    explicit ControllerList(InputManager& inputManager,
                            DeviceFactory factory = DeviceFactory::systemDevices());
    ~ControllerList();
    ControllerList(const ControllerList&) = delete;
    ControllerList& operator=(const ControllerList&) = delete;

    // The view that shows the rows; null for none (a list without a window).
    void setView(ControllerRowsView* view) { view_ = view; }

    // Erases every entry and row and sets the list-index counter to 0.
    void reset();
    // Adds the 60 rows in their fixed order; creates and registers the devices on the first call.
    void build();

    // The entry of a list index, or nullptr when there is none.
    const ControllerEntry* find(int row) const;
    // Stores a changed entry back under its list index; false when the index has no entry.
    bool replace(int row, const ControllerEntry& entry);

    // The row's current text (with its "*" when marked); empty for a row that does not exist.
    std::string rowText(int row) const;
    // Replaces a row's text; the row keeps its place. False when the row does not exist.
    bool setRowText(int row, std::string_view text);

    int rowCount() const { return static_cast<int>(rows_.size()); }
    int nextIndex() const { return nextIndex_; }
    const std::map<int32_t, ControllerEntry>& entries() const { return entries_; }
    // The devices made by the first build, in registration order.
    const std::vector<std::unique_ptr<InputDevice>>& devices() const { return devices_; }

private:
    void add(const std::string& text, ControllerEntry entry);
    InputDevice& device(size_t position, const std::function<std::unique_ptr<InputDevice>()>& make);

    InputManager& inputManager;
    DeviceFactory factory;
    ControllerRowsView* view_ = nullptr;

    std::map<int32_t, ControllerEntry> entries_;
    std::vector<std::string> rows_;  // the row texts, in list order
    int32_t nextIndex_ = 0;          // the next free list index
    std::vector<std::unique_ptr<InputDevice>> devices_;
};

}  // namespace gantrix
