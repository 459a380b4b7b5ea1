#pragma once

#include <memory>
#include <string>
#include <vector>

#include "controller/takes/take_player.h"
#include "controller/takes/take_recorder.h"

namespace gantrix {

class Session;

// A session's takes: records the session into a new take (a sink of its destinations), plays a
// take into it (a frame source of its input manager), or both at once (an overdub: the new take
// gets what was played and what live input changed; the base take is never written).
//
// Window (or main) thread only: set up between sessions, then Session::start; after
// Session::stop, finish() ends the recording. Set up during a session, the recorder joins it at
// its next cycle (its take starts at its first frame) and the player starts at its first cycle;
// finish() then waits until the polling thread has let go of both. Destroying it takes recorder
// and player out of the session first.
class TakeTransport {
public:
    explicit TakeTransport(Session& session);
    ~TakeTransport();
    TakeTransport(const TakeTransport&) = delete;
    TakeTransport& operator=(const TakeTransport&) = delete;

    // Plays `take` in the next session from `startMicros` (a chase when inside the take), with
    // these arms (none: live latches the parts it touches).
    void play(Take take, const std::string& takeName, int64_t startMicros = 0,
              const std::vector<PartArm>& arms = {});
    // Records the next session into a new take file at `path` (never replacing a file). Its
    // header names the setting and scene (with their hashes), the linked targets and, while a
    // take plays, that take's parts and its name as the parent. Call after play() for an
    // overdub. False with `error` when the file cannot be made.
    bool record(const std::string& path, const std::string& settingPath,
                const std::string& scenePath, std::string* error = nullptr);
    // Plays `take` (from its start, with these arms) and records into a new take at `path` that
    // names it as its parent. During a session the recorder is in before the player, so the new
    // take misses none of what is played. False with `error` (and nothing played) when the file
    // cannot be made.
    bool overdub(Take take, const std::string& takeName, const std::vector<PartArm>& arms,
                 const std::string& path, const std::string& settingPath,
                 const std::string& scenePath, std::string* error = nullptr);

    // After the session stopped: ends the recording (end line, sync, close) and takes recorder
    // and player out. False with `error` when writing the take failed.
    bool finish(std::string* error = nullptr);

    const TakePlayer* player() const { return player_.get(); }
    const TakeRecorder* recorder() const { return recorder_.get(); }

private:
    Session& session_;
    std::unique_ptr<TakePlayer> player_;
    std::string playedName_;
    std::unique_ptr<TakeRecorder> recorder_;
    std::vector<std::unique_ptr<TakePlayer>> retired_;  // replaced while recording

    // Takes the player out of the session.
    void retirePlayer();
};

}  // namespace gantrix
