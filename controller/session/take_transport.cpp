/*
 * Connects a take player to a session as an input source and a take recorder as a destination, and
 * owns both. Recording reads the current player for the new header and for the take's start, so
 * the player has to exist before record() runs. Replacing a player while a recorder exists parks
 * the old one until finish(), which removes the recorder first and the players after it.
 */
#include "controller/session/take_transport.h"

#include <algorithm>

#include "controller/session/session.h"

namespace gantrix {

TakeTransport::TakeTransport(Session& session) : session_(session) {}

// After an explicit finish() nothing is left to do here. Otherwise the result of the write is
// dropped, so call finish() first when it matters.
TakeTransport::~TakeTransport() {
    finish();
}

void TakeTransport::retirePlayer() {
    if (!player_)
        return;
    session_.inputManager().removeSource(*player_);
    // A recorder may line its take up with this player until its first frame: it stays until
    // the recorder is gone.
    if (recorder_)
        retired_.push_back(std::move(player_));
    // Destroys the player when nothing is recording; after the move above the pointer is already
    // null and this changes nothing.
    player_.reset();
}

void TakeTransport::play(Take take, const std::string& takeName, int64_t startMicros,
                         const std::vector<PartArm>& arms) {
    // The old player must leave the input manager before the assignment below destroys it, or the
    // manager would keep a reference to a dead source.
    retirePlayer();
    player_ = std::make_unique<TakePlayer>(std::move(take));
    player_->startAt(startMicros);
    player_->setArms(arms);
    playedName_ = takeName;
    session_.inputManager().addSource(*player_);
}

bool TakeTransport::record(const std::string& path, const std::string& settingPath,
                           const std::string& scenePath, std::string* error) {
    TakeHeader header;
    header.setting = {takeFileHash(settingPath), settingPath};
    header.scene = {takeFileHash(scenePath), scenePath};
    // The first entry for a target keeps its place and its name. Linked targets are added before
    // the played take's parts, so their current labels win over names stored in that take.
    const auto addPart = [&](int32_t a, int32_t b, int32_t c, std::string name) {
        const bool known =
            std::any_of(header.parts.begin(), header.parts.end(),
                        [&](const TakePart& p) { return p.a == a && p.b == b && p.c == c; });
        if (known)
            return;
        if (name.empty() && session_.targetNames() != nullptr)
            name = session_.targetNames()->label(a, b, c);
        header.parts.push_back(TakePart{a, b, c, std::move(name)});
    };
    for (const auto& [key, target] : session_.mappingTable())
        addPart(target.a, target.b, target.c, {});
    if (player_) {
        header.parent = playedName_;
        for (const TakePart& part : player_->take().header.parts)
            addPart(part.a, part.b, part.c, part.name);
    }
    // Begun in a local first: when the file cannot be made, the recorder already in place and the
    // session's destinations stay as they were.
    auto recorder = std::make_unique<TakeRecorder>();
    if (!recorder->begin(path, header, error))
        return false;
    // Joining a running session, the take starts where the played take does.
    recorder->startWith(player_.get());
    if (recorder_)
        session_.destinationList().remove(*recorder_);
    recorder_ = std::move(recorder);
    session_.destinationList().add(*recorder_);
    return true;
}

bool TakeTransport::overdub(Take take, const std::string& takeName,
                            const std::vector<PartArm>& arms, const std::string& path,
                            const std::string& settingPath, const std::string& scenePath,
                            std::string* error) {
    retirePlayer();
    // The new take's header names the player's take, so the player is made first; it joins the
    // cycles only once the recorder takes part.
    player_ = std::make_unique<TakePlayer>(std::move(take));
    player_->setArms(arms);
    playedName_ = takeName;
    if (!record(path, settingPath, scenePath, error)) {
        // This player was never added to the input manager, so dropping it is enough. The player
        // before it is already retired and does not come back.
        player_.reset();
        return false;
    }
    session_.inputManager().addSource(*player_);
    return true;
}

bool TakeTransport::finish(std::string* error) {
    bool written = true;
    if (recorder_) {
        // Taken out of the destinations before it is finished, so the session has no more batches
        // to hand to a recorder that is closing its file.
        session_.destinationList().remove(*recorder_);
        written = recorder_->finish(error);
        recorder_.reset();
    }
    retired_.clear();
    if (player_) {
        session_.inputManager().removeSource(*player_);
        player_.reset();
    }
    return written;
}

}  // namespace gantrix
