#include "controller/input/input_subsystem.h"

#include <SDL.h>

#include <mutex>

namespace gantrix {
namespace {

std::mutex slotLock;                         // guards sharedSlot
std::shared_ptr<InputSubsystem> sharedSlot;  // the shared subsystem, or empty

}  // namespace

InputSubsystem::InputSubsystem() {
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) == 0) {
        ready_ = true;
        // Nothing here reads SDL's event queue; without this every joystick change would be
        // queued there until the queue is full.
        SDL_JoystickEventState(SDL_IGNORE);
        SDL_GameControllerEventState(SDL_IGNORE);
    } else {
        error_ = SDL_GetError();
    }
}

InputSubsystem::~InputSubsystem() {
    if (ready_)
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER);
}

std::shared_ptr<InputSubsystem> InputSubsystem::acquireShared() {
    std::lock_guard lock(slotLock);
    if (!sharedSlot) {
        auto created = std::make_shared<InputSubsystem>();
        if (!created->ready())
            return nullptr;
        sharedSlot = std::move(created);
    }
    return sharedSlot;
}

bool InputSubsystem::releaseShared() {
    std::shared_ptr<InputSubsystem> released;
    {
        std::lock_guard lock(slotLock);
        released = std::move(sharedSlot);
        sharedSlot.reset();
    }
    // SDL is shut down (when this was the last reference) outside the lock.
    const bool existed = released != nullptr;
    released.reset();
    // SDL keeps some data per calling thread (its error text) and frees it by itself only for
    // threads it made. The devices stop at the end of the polling thread's life, so each stop
    // frees that thread's data here; a later SDL call on the thread simply makes it anew.
    SDL_TLSCleanup();
    return existed;
}

bool InputSubsystem::sharedExists() {
    std::lock_guard lock(slotLock);
    return sharedSlot != nullptr;
}

}  // namespace gantrix
