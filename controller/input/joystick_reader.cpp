/*
 * Keeps one SDL controller open for a joystick index and copies its controls into a snapshot on
 * each read. A start tries the wanted index only; after that each read lets SDL update, notices an
 * unplugging and searches for a free controller before it copies anything. Readers share two
 * tables, each behind its own mutex: the controllers held, which keeps a search from taking
 * another reader's, and the control names last published for each index. The functions at the end
 * look at the attached controllers without a reader.
 */
#include "controller/input/joystick_reader.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <set>

#include "controller/diag/inheriting_mutex.h"
#include "controller/input/device_status.h"
#include "controller/input/input_subsystem.h"

namespace gantrix {
namespace {

// A centred axis, 0 in SDL, therefore reads 32768, the value JoystickDevice::centre compares with.
constexpr int kAxisOffset = 32768;  // SDL's -32768 … 32767 to 0 … 65535

// The controllers (SDL instance ids) the joystick readers hold, so that a reader looking for its
// unplugged controller never takes one another reader holds.
std::mutex heldLock;                          // guards heldInstances
std::multiset<SDL_JoystickID> heldInstances;  // two readers with one index hold one controller

// One entry per opening, taken back by one letGo.
void hold(SDL_JoystickID instance) {
    std::lock_guard lock(heldLock);
    heldInstances.insert(instance);
}

void letGo(SDL_JoystickID instance) {
    std::lock_guard lock(heldLock);
    // Erasing through the iterator removes a single entry. Erasing by value would also drop the
    // hold of a second reader on the same controller.
    const auto held = heldInstances.find(instance);
    if (held != heldInstances.end())
        heldInstances.erase(held);
}

// Does not tell whose hold it is; pickUp asks only while its own reader has nothing open.
bool isHeld(SDL_JoystickID instance) {
    std::lock_guard lock(heldLock);
    return heldInstances.count(instance) != 0;
}

std::mutex namesLock;                                // guards publishedNames
std::map<int, JoystickControlNames> publishedNames;  // by joystick index

// The database's names as a player says them.
const char* axisName(SDL_GameControllerAxis axis) {
    switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            return "left stick X";
        case SDL_CONTROLLER_AXIS_LEFTY:
            return "left stick Y";
        case SDL_CONTROLLER_AXIS_RIGHTX:
            return "right stick X";
        case SDL_CONTROLLER_AXIS_RIGHTY:
            return "right stick Y";
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
            return "left trigger";
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
            return "right trigger";
        default:
            return nullptr;
    }
}

const char* buttonName(SDL_GameControllerButton button) {
    // Indexed by SDL's button number, so the order must follow SDL_GameControllerButton, which
    // starts with A at 0.
    static const char* const names[] = {"A",
                                        "B",
                                        "X",
                                        "Y",
                                        "back",
                                        "guide",
                                        "start",
                                        "left stick",
                                        "right stick",
                                        "left shoulder",
                                        "right shoulder",
                                        "D-pad up",
                                        "D-pad down",
                                        "D-pad left",
                                        "D-pad right",
                                        "misc",
                                        "paddle 1",
                                        "paddle 2",
                                        "paddle 3",
                                        "paddle 4",
                                        "touchpad"};
    // Guards against the invalid button, -1, and against buttons an SDL release may add past the
    // end of the table; the caller leaves out a control without a name.
    const int at = static_cast<int>(button);
    return at >= 0 && at < static_cast<int>(std::size(names)) ? names[at] : nullptr;
}

// Asks SDL's game-controller database about the controller at SDL's `index`.
JoystickControlNames namesFromDatabase(int index, const char* joystickName) {
    JoystickControlNames names;
    names.pad = joystickName != nullptr ? joystickName : "";
    // A controller the database does not know keeps its joystick name and gets no control names.
    if (!SDL_IsGameController(index))
        return names;
    // SDL counts the openings of a device, so the close below does not close a joystick that a
    // reader has open.
    SDL_GameController* pad = SDL_GameControllerOpen(index);
    if (pad == nullptr)
        return names;
    if (const char* name = SDL_GameControllerName(pad))
        names.pad = name;
    for (int axis = 0; axis < SDL_CONTROLLER_AXIS_MAX; ++axis) {
        const auto bind =
            SDL_GameControllerGetBindForAxis(pad, static_cast<SDL_GameControllerAxis>(axis));
        const char* name = axisName(static_cast<SDL_GameControllerAxis>(axis));
        // Takes only controls bound to a plain axis; a trigger bound to a button gets no name
        // here. The limit keeps the channels apart: axis 16 would map to 20, the first button.
        if (bind.bindType == SDL_CONTROLLER_BINDTYPE_AXIS && name != nullptr &&
            bind.value.axis < joystick_channels::kAxes)
            names.controls[joystick_channels::ofAxis(bind.value.axis)] = name;
    }
    for (int button = 0; button < SDL_CONTROLLER_BUTTON_MAX; ++button) {
        const auto bind =
            SDL_GameControllerGetBindForButton(pad, static_cast<SDL_GameControllerButton>(button));
        const char* name = buttonName(static_cast<SDL_GameControllerButton>(button));
        // A D-pad reported as a hat is bound to the hat and is left out. Button 100 would map to
        // 120, which is hat 2's X.
        if (bind.bindType == SDL_CONTROLLER_BINDTYPE_BUTTON && name != nullptr &&
            bind.value.button < joystick_channels::kButtons)
            names.controls[joystick_channels::ofButton(bind.value.button)] = name;
    }
    SDL_GameControllerClose(pad);
    return names;
}

void publish(int wanted, JoystickControlNames names) {
    std::lock_guard lock(namesLock);
    // Replaces what an earlier controller at this index had published, so no old control names
    // stay mixed in.
    publishedNames[wanted] = std::move(names);
}

// SDL's hat bits to hundredths of a degree; combinations no hat can show (up and down at once)
// become a value outside the direction table, which the device ignores.
uint32_t hatAngle(Uint8 bits) {
    // Compares the whole set of bits, so right and up together (2 | 1 = 3) is a case of its own.
    switch (bits) {
        case SDL_HAT_CENTERED:
            return kHatCentred;
        case SDL_HAT_UP:
            return 0;
        case SDL_HAT_RIGHTUP:
            return 4500;
        case SDL_HAT_RIGHT:
            return 9000;
        case SDL_HAT_RIGHTDOWN:
            return 13500;
        case SDL_HAT_DOWN:
            return 18000;
        case SDL_HAT_LEFTDOWN:
            return 22500;
        case SDL_HAT_LEFT:
            return 27000;
        case SDL_HAT_LEFTUP:
            return 31500;
        default:
            return 0xFFFFFFFEu;
    }
}

}  // namespace

// Returns a copy made under the lock, so the caller may keep it while a reader publishes again. An
// index not yet published gives empty names; names stay after an unplugging.
JoystickControlNames joystickControlNames(int index) {
    std::lock_guard lock(namesLock);
    const auto found = publishedNames.find(index);
    return found != publishedNames.end() ? found->second : JoystickControlNames{};
}

// Owns an open SDL joystick and its entry among the held ones, so the two begin and end together.
// It must be destroyed while SDL is still up.
struct JoystickReader::Opened {
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickGUID guid{};
    SDL_JoystickID instance = -1;

    // Expects a joystick that opened successfully; open checks for null first.
    explicit Opened(SDL_Joystick* opened) : joystick(opened) {
        guid = SDL_JoystickGetGUID(joystick);
        instance = SDL_JoystickInstanceID(joystick);
        hold(instance);
    }
    ~Opened() {
        letGo(instance);
        SDL_JoystickClose(joystick);
    }
    // A copy would close the joystick and let go of it twice.
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
};

// The guid is copied and compared as raw bytes by the size of lostGuid_, which relies on this
// size.
static_assert(sizeof(SDL_JoystickGUID) == 16);

JoystickReader::JoystickReader(int wantedIndex) : wanted(wantedIndex) {
    presence_.device = "Joystick " + std::to_string(wanted);
    presence_.present = false;
    presence_.reason = kNotConnected;
}

// Defined here because the unique_ptr needs the complete type Opened to delete it.
JoystickReader::~JoystickReader() = default;

int JoystickReader::start() {
    device_.reset();  // a start without a stop in between begins afresh
    // A new session wants its index again, not the kind of controller lost in the last one.
    lostOne_ = false;
    presence_.present = false;
    presence_.reason = kNotConnected;

    // Kept even when no controller is found below: read gives up without it, and with it can pick
    // up one plugged in later.
    subsystem_ = InputSubsystem::acquireShared();
    if (!subsystem_) {
        presence_.reason = std::string("SDL cannot read joysticks: ") + SDL_GetError();
        return kDeviceFailure;
    }

    SDL_JoystickUpdate();  // lets SDL notice controllers plugged in since the last look
    const int attached = SDL_NumJoysticks();
    if (attached < 0)
        return kDeviceFailure;

    // Runs in step with the index, so only the controller at the wanted index is tried. If that
    // one does not open, the start fails instead of taking a neighbour.
    count = 0;
    for (int index = 0; index < attached; ++index) {
        if (count == wanted) {
            open(index);
            if (device_)
                break;
        }
        ++count;
    }
    if (!device_)
        return kDeviceFailure;
    return kDeviceOk;
}

int JoystickReader::stop() {
    // The joystick is closed first, while this reader's hold still keeps SDL up.
    device_.reset();
    subsystem_.reset();
    InputSubsystem::releaseShared();
    return kDeviceOk;
}

// Leaves device_ empty when SDL cannot open the controller; the callers tell success by device_.
void JoystickReader::open(int index) {
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (joystick == nullptr)
        return;
    device_ = std::make_unique<Opened>(joystick);
    JoystickControlNames names = namesFromDatabase(index, SDL_JoystickName(joystick));
    presence_.present = true;
    // Copied before the names are moved away in the next call.
    presence_.name = names.pad;
    publish(wanted, std::move(names));
    presence_.reason.clear();
}

// Needs an open controller. The name in presence_ is left, so an unplugged controller can still be
// named.
void JoystickReader::lose() {
    // The kind has to be saved before the reset destroys the only copy.
    std::memcpy(lostGuid_.data(), &device_->guid, lostGuid_.size());
    lostOne_ = true;
    device_.reset();
    presence_.present = false;
    presence_.reason = kUnplugged;
}

// Looks for a controller among the attached ones that no other reader holds: after an unplugging
// the same kind first (the one at the wanted index before the others), else the first one free.
// True once one is open.
bool JoystickReader::pickUp() {
    const int attached = SDL_NumJoysticks();
    int sameKind = -1;
    int firstFree = -1;
    for (int index = 0; index < attached; ++index) {
        if (isHeld(SDL_JoystickGetDeviceInstanceID(index)))
            continue;
        if (firstFree < 0)
            firstFree = index;
        const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(index);
        // The first of the same kind is taken, and only one at the wanted index may replace it:
        // with 2 wanted and matches at 1, 2 and 3, the choice goes from 1 to 2 and stays.
        if (lostOne_ && std::memcmp(&guid, lostGuid_.data(), lostGuid_.size()) == 0 &&
            (sameKind < 0 || index == wanted))
            sameKind = index;
    }
    // If pad A was lost and B is now at index 0 and A at index 1, both free, firstFree is 0 but
    // sameKind is 1, so 1 is opened.
    const int chosen = sameKind >= 0 ? sameKind : firstFree;
    if (chosen < 0)
        return false;
    open(chosen);
    return device_ != nullptr;
}

// Returns false, with the caller's state untouched, before a start or while no controller can be
// had.
bool JoystickReader::read(JoystickState& state) {
    if (!subsystem_)
        return false;
    SDL_JoystickUpdate();  // also lets SDL notice controllers plugged in or out
    // Losing a controller and finding another can happen in one call, since the search follows
    // directly.
    if (device_ && !SDL_JoystickGetAttached(device_->joystick))
        lose();
    if (!device_ && !pickUp())
        return false;

    SDL_Joystick* joystick = device_->joystick;
    JoystickState read;
    // SDL returns a negative count on error, which becomes 0, and a controller with more controls
    // than the snapshot has room for is cut off at the limit.
    read.axisCount = std::clamp(SDL_JoystickNumAxes(joystick), 0, joystick_channels::kAxes);
    read.hatCount = std::clamp(SDL_JoystickNumHats(joystick), 0, joystick_channels::kHats);
    read.buttonCount = std::clamp(SDL_JoystickNumButtons(joystick), 0, joystick_channels::kButtons);
    for (int axis = 0; axis < read.axisCount; ++axis)
        read.axes[axis] = SDL_JoystickGetAxis(joystick, axis) + kAxisOffset;
    for (int hat = 0; hat < read.hatCount; ++hat)
        read.hats[hat] = hatAngle(SDL_JoystickGetHat(joystick, hat));
    for (int button = 0; button < read.buttonCount; ++button) {
        if (SDL_JoystickGetButton(joystick, button))
            read.buttons[button] = kButtonDownBit;
    }
    state = read;
    return true;
}

// Reports what is at an index without opening it, so it neither holds the controller nor publishes
// control names.
DevicePresence probeJoystick(int index) {
    DevicePresence presence;
    presence.device = "Joystick " + std::to_string(index);
    presence.present = false;
    presence.reason = kNotConnected;
    // The subsystem stays in the shared slot: the next look (and the next session) finds SDL up.
    if (!InputSubsystem::acquireShared()) {
        presence.reason = std::string("SDL cannot read joysticks: ") + SDL_GetError();
        return presence;
    }
    SDL_JoystickUpdate();
    if (index < SDL_NumJoysticks()) {
        // Prefers the database's name, as open does, so a controller is called the same before and
        // during a session.
        const char* name = SDL_IsGameController(index) ? SDL_GameControllerNameForIndex(index)
                                                       : SDL_JoystickNameForIndex(index);
        presence.present = true;
        presence.name = name != nullptr ? name : "";
        presence.reason.clear();
    }
    return presence;
}

int countJoysticks() {
    if (!InputSubsystem::acquireShared())
        return 0;
    SDL_JoystickUpdate();
    // A negative count means an SDL error and is reported as no controllers.
    const int attached = std::max(SDL_NumJoysticks(), 0);
    // Rows named before any session opens the controllers (a setting's links) carry their names.
    for (int index = 0; index < attached; ++index)
        publish(index, namesFromDatabase(index, SDL_JoystickNameForIndex(index)));
    return attached;
}

}  // namespace gantrix
