#pragma once

#include <map>
#include <mutex>
#include <optional>

#include "controller/engine/event_watch.h"
#include "controller/engine/input_key.h"

namespace gantrix {

// Finds the control the user moves while a link is learned: the first reading of an axis, hat or
// slider a quarter of its range (50 of -100..100) away from where it rested when learning began, of
// a button or key being pressed, or of any MIDI message (which names its own control, so a fader
// of a control surface is learned as its control change, not as its whole channel).
//
// Installed on the input manager as its event watch: the polling thread calls resting() and
// offer(); the window thread asks learned().
class ControlLearner : public EventWatch {
public:
    static constexpr float kMove = 50.0f;

    void resting(const EventList& values) override;
    void offer(const EventList& events) override;

    // Forgets what an earlier learning found; called before the learner is installed again.
    void forget();
    // The controller found, once there is one; it stays until forget().
    std::optional<InputKey> learned() const;

    // Whether `event` is the control moving, given where the control rested (0 when unknown).
    static bool moved(const InputEvent& event, float rest);
    // The key a link to the event's control gets.
    static InputKey keyOf(const InputEvent& event);

private:
    std::map<InputKey, float> rest_;  // polling thread only (cleared by resting())
    mutable std::mutex foundLock_;    // guards found_: the polling thread writes, the window reads
    std::optional<InputKey> found_;
};

}  // namespace gantrix
