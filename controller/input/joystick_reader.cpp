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
    std::shared_ptr<InputSubsystem> subsystem;  // keeps SDL up while the controller is open
    SDL_Joystick* joystick = nullptr;
    SDL_JoystickGUID guid{};
    SDL_JoystickID instance = -1;

    Opened(std::shared_ptr<InputSubsystem> shared, SDL_Joystick* opened)
        : subsystem(std::move(shared)), joystick(opened) {
        guid = SDL_JoystickGetGUID(joystick);
        instance = SDL_JoystickInstanceID(joystick);
        hold(instance);
    }
    ~Opened() { close(); }

    void close() {
        if (joystick == nullptr)
            return;
        letGo(instance);
        SDL_JoystickClose(joystick);
        joystick = nullptr;
    }
};

JoystickReader::JoystickReader(int wantedIndex) : wanted(wantedIndex) {}

JoystickReader::~JoystickReader() = default;

int JoystickReader::start() {
    device.reset();  // a start without a stop in between begins afresh

    std::shared_ptr<InputSubsystem> subsystem = InputSubsystem::acquireShared();
    if (!subsystem)
        return kDeviceFailure;

    SDL_JoystickUpdate();  // lets SDL notice controllers plugged in since the last look
    const int attached = SDL_NumJoysticks();
    if (attached < 0)
        return kDeviceFailure;

    count = 0;
    for (int index = 0; index < attached; ++index) {
        if (count == wanted) {
            if (SDL_Joystick* joystick = SDL_JoystickOpen(index)) {
                device = std::make_unique<Opened>(subsystem, joystick);
                break;
            }
        }
        ++count;
    }
    if (!device)
        return kDeviceFailure;
    return kDeviceOk;
}

int JoystickReader::stop() {
    device.reset();
    InputSubsystem::releaseShared();
    return kDeviceOk;
}

bool JoystickReader::read(JoystickState& state) {
    if (!device)
        return false;
    SDL_JoystickUpdate();
    if (!SDL_JoystickGetAttached(device->joystick) && !reopenLost())
        return false;

    SDL_Joystick* joystick = device->joystick;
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

// Looks for the unplugged controller among the attached ones: the same kind (GUID), held by no
// other reader, the one at the wanted index first. True once it is open again.
bool JoystickReader::reopenLost() {
    const int attached = SDL_NumJoysticks();
    int found = -1;
    for (int index = 0; index < attached; ++index) {
        const SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(index);
        if (std::memcmp(&guid, &device->guid, sizeof guid) != 0)
            continue;
        if (isHeld(SDL_JoystickGetDeviceInstanceID(index)))
            continue;
        found = index;
        if (index == wanted)
            break;
    }
    if (found < 0)
        return false;
    SDL_Joystick* joystick = SDL_JoystickOpen(found);
    if (joystick == nullptr)
        return false;
    std::shared_ptr<InputSubsystem> subsystem = device->subsystem;
    device->close();
    device = std::make_unique<Opened>(std::move(subsystem), joystick);
    return true;
}

}  // namespace gantrix
