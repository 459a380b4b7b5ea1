#pragma once

#include <memory>
#include <string>

namespace gantrix {

// The one input subsystem the keyboard and joystick devices share: a reference to SDL's joystick
// subsystem (SDL_InitSubSystem / SDL_QuitSubSystem, which SDL counts). SDL stays initialised while
// any InputSubsystem object lives.
//
// The devices meet in one shared slot. Whichever keyboard or joystick device starts first and
// finds the slot empty creates the subsystem (acquireShared); every keyboard or joystick stop that
// finds one in the slot forgets it (releaseShared). A joystick reader keeps its own reference
// besides from its start to its stop, so a stop of another device never closes a controller still
// in use, nor ends SDL under a reader waiting for one to be plugged in: SDL is shut down only when
// the last reference goes.
//
// The slot is guarded by a lock of its own, so it is safe from any thread: the devices use it on
// the polling thread, the joystick probe (probeJoystick) on the window thread between sessions.
class InputSubsystem {
public:
    // Initialises SDL's joystick subsystem; ready() tells whether that worked. SDL's signal
    // handlers are switched off first: SDL must not take Ctrl+C from the controller.
    InputSubsystem();
    ~InputSubsystem();
    InputSubsystem(const InputSubsystem&) = delete;
    InputSubsystem& operator=(const InputSubsystem&) = delete;

    bool ready() const { return ready_; }
    // SDL's reason when ready() is false.
    const std::string& error() const { return error_; }

    // The subsystem in the shared slot; creates it when the slot is empty. Null when it cannot be
    // created (the slot stays empty then).
    static std::shared_ptr<InputSubsystem> acquireShared();
    // Forgets the subsystem in the shared slot, if any, and frees what SDL keeps for the calling
    // thread. Returns whether there was one.
    static bool releaseShared();
    // Whether the shared slot holds a subsystem.
    static bool sharedExists();

private:
    bool ready_ = false;
    std::string error_;
};

}  // namespace gantrix
