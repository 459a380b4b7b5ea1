#include "controller/input/joystick_reader.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

#include "controller/input/device_status.h"
#include "controller/input/input_subsystem.h"

namespace gantrix {
namespace {

// SDL axes 0 to 5 are X, Y, Z, X rotation, Y rotation, Z rotation; axis 6 is slider 0.
constexpr int kSliderAxis = 6;
constexpr int kAxisOffset = 32768;  // SDL's -32768 … 32767 to 0 … 65535

// The controllers (SDL instance ids) the joystick readers hold, so that a reader looking for its
// unplugged controller never takes one another reader holds.
std::mutex heldLock;                          // guards heldInstances
std::multiset<SDL_JoystickID> heldInstances;  // two readers with one index hold one controller

void hold(SDL_JoystickID instance) {
    std::lock_guard lock(heldLock);
    heldInstances.insert(instance);
}

void letGo(SDL_JoystickID instance) {
    std::lock_guard lock(heldLock);
    const auto held = heldInstances.find(instance);
    if (held != heldInstances.end())
        heldInstances.erase(held);
}

bool isHeld(SDL_JoystickID instance) {
    std::lock_guard lock(heldLock);
    return heldInstances.count(instance) != 0;
}

// SDL's hat bits to hundredths of a degree; combinations no hat can show (up and down at once)
// become a value outside the direction table, which the device ignores.
uint32_t hatAngle(Uint8 bits) {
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

struct JoystickReader::Opened {
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickGUID guid{};
    SDL_JoystickID instance = -1;

    explicit Opened(SDL_Joystick* opened) : joystick(opened) {
        guid = SDL_JoystickGetGUID(joystick);
        instance = SDL_JoystickInstanceID(joystick);
        hold(instance);
    }
    ~Opened() {
        letGo(instance);
        SDL_JoystickClose(joystick);
    }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
};

static_assert(sizeof(SDL_JoystickGUID) == 16);

JoystickReader::JoystickReader(int wantedIndex) : wanted(wantedIndex) {
    presence_.device = "Joystick " + std::to_string(wanted);
    presence_.present = false;
    presence_.reason = kNotConnected;
}

JoystickReader::~JoystickReader() = default;

int JoystickReader::start() {
    device_.reset();  // a start without a stop in between begins afresh
    lostOne_ = false;
    presence_.present = false;
    presence_.reason = kNotConnected;

    subsystem_ = InputSubsystem::acquireShared();
    if (!subsystem_) {
        presence_.reason = std::string("SDL cannot read joysticks: ") + SDL_GetError();
        return kDeviceFailure;
    }

    SDL_JoystickUpdate();  // lets SDL notice controllers plugged in since the last look
    const int attached = SDL_NumJoysticks();
    if (attached < 0)
        return kDeviceFailure;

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
    device_.reset();
    subsystem_.reset();
    InputSubsystem::releaseShared();
    return kDeviceOk;
}

void JoystickReader::open(int index) {
    SDL_Joystick* joystick = SDL_JoystickOpen(index);
    if (joystick == nullptr)
        return;
    device_ = std::make_unique<Opened>(joystick);
    const char* name = SDL_JoystickName(joystick);
    presence_.present = true;
    presence_.name = name != nullptr ? name : "";
    presence_.reason.clear();
}

void JoystickReader::lose() {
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
        if (lostOne_ && std::memcmp(&guid, lostGuid_.data(), lostGuid_.size()) == 0 &&
            (sameKind < 0 || index == wanted))
            sameKind = index;
    }
    const int chosen = sameKind >= 0 ? sameKind : firstFree;
    if (chosen < 0)
        return false;
    open(chosen);
    return device_ != nullptr;
}

bool JoystickReader::read(JoystickState& state) {
    if (!subsystem_)
        return false;
    SDL_JoystickUpdate();  // also lets SDL notice controllers plugged in or out
    if (device_ && !SDL_JoystickGetAttached(device_->joystick))
        lose();
    if (!device_ && !pickUp())
        return false;

    SDL_Joystick* joystick = device_->joystick;
    JoystickState read;
    const int axisCount = SDL_JoystickNumAxes(joystick);
    for (int axis = 0; axis < static_cast<int>(read.axes.size()) && axis < axisCount; ++axis) {
        read.axes[axis] = SDL_JoystickGetAxis(joystick, axis) + kAxisOffset;
    }
    if (axisCount > kSliderAxis)
        read.slider = SDL_JoystickGetAxis(joystick, kSliderAxis) + kAxisOffset;
    if (SDL_JoystickNumHats(joystick) > 0)
        read.hat = hatAngle(SDL_JoystickGetHat(joystick, 0));
    const int buttonCount =
        std::min(SDL_JoystickNumButtons(joystick), static_cast<int>(read.buttons.size()));
    for (int button = 0; button < buttonCount; ++button) {
        if (SDL_JoystickGetButton(joystick, button))
            read.buttons[button] = kButtonDownBit;
    }
    state = read;
    return true;
}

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
        const char* name = SDL_JoystickNameForIndex(index);
        presence.present = true;
        presence.name = name != nullptr ? name : "";
        presence.reason.clear();
    }
    return presence;
}

}  // namespace gantrix
