#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "controller/engine/event_watch.h"
#include "controller/engine/input_key.h"
#include "controller/input/controller_kind.h"

namespace gantrix {

// Finds the control the user moves while a link is learned: the first reading its kind takes as
// the control moving, given where the control rested when learning began (with the default kinds:
// an axis, hat or slider a quarter of its range away, a button or key pressed, any MIDI message).
// A reading of a kind the learner was not given is never learned, nor one for a link to a control
// only (a 14-bit pair): a control found becomes its pair when the pair's other half moves too.
//
// Installed on the input manager as its event watch: the polling thread calls resting() and
// offer(); the window thread asks learned().
class ControlLearner : public EventWatch {
public:
    explicit ControlLearner(const std::vector<ControllerKind>& kinds);

    void resting(const EventList& values) override;
    void offer(const EventList& events) override;

    // Forgets what an earlier learning found; called before the learner is installed again.
    void forget();
    // The controller found, once there is one; it stays until forget().
    std::optional<InputKey> learned() const;

    // Whether `event` is the control moving, given where the control rested (0 when unknown).
    bool moved(const InputEvent& event, float rest) const;
    // The key a link to the event's control gets.
    InputKey keyOf(const InputEvent& event) const;

private:
    // What learning needs of a kind (copied: the polling thread reads it while learning).
    struct Rule {
        int32_t type = 0;
        ControllerKind::Moved moved;
        bool learnsControl = false;
        ControllerKind::Finer finer;
    };
    // Makes found_ the finer control `event` reveals, if any; found_ is set (foundLock_ held).
    void refine(const InputEvent& event);
    const Rule* ruleOf(int32_t type) const;

    std::vector<Rule> rules_;         // set at construction, read only after
    std::map<InputKey, float> rest_;  // polling thread only (cleared by resting())
    mutable std::mutex foundLock_;    // guards found_: the polling thread writes, the window reads
    std::optional<InputKey> found_;
};

}  // namespace gantrix
