#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "controller/diag/log_writer.h"
#include "controller/input/input_wakeup.h"

namespace gantrix {

// The 256-entry key-state table: one byte per key code (the keyboard scan code, 57 the space
// bar); a key is down when bit 7 (0x80) of its byte is set.
using KeyTable = std::array<uint8_t, 256>;
constexpr uint8_t kKeyDownBit = 0x80;

// Reads the system keyboard for one keyboard device and keeps the keyboard log ("kblog.txt" in
// the log folder), whose lines tell the device's life.
//
// The keyboard is the X server named by DISPLAY: one connection per started reader. A follower
// thread of the reader's own keeps the key states: it reads the whole key table once
// (XQueryKeymap) and then follows XInput2's raw key events, which the root window gets whatever
// window has the focus, as XQueryKeymap sees every key; every second without an event it reads
// the table again, so a change it was not told of (a virtual terminal switch) cannot stick.
// Without XInput2 2.1 it reads the table every 2 ms instead. It publishes the states in a
// PublishedKeys, so a read on the polling thread only copies them and never waits for the X
// server. X key code k is key code k - 8 of the table (X key code 65, the space bar, is 57).
//
// The follower is made by start, so it runs at the polling thread's scheduling (it sleeps until
// the X server or the reader wakes it). start, stop, read and catchUp are called on one thread
// (the polling thread in a session).
class KeyboardReader {
public:
    // Starts the keyboard log afresh with its first line, keeping the previous one as
    // "kblog.txt.1". Log lines go through
    // `writer`, which writes them on its own thread; a log that cannot be opened is skipped.
    explicit KeyboardReader(int id, LogWriter& writer = LogWriter::shared());
    ~KeyboardReader();
    KeyboardReader(const KeyboardReader&) = delete;
    KeyboardReader& operator=(const KeyboardReader&) = delete;

    // Makes sure the shared input subsystem exists, then connects to the X server. Returns
    // kKeyboardReady, or kDeviceFailure after logging which step failed.
    int start();
    // Disconnects, forgets the shared input subsystem and logs the release. Returns kDeviceOk.
    int stop();
    // Fills the table with the current key states. False (table unspecified) when not started,
    // or when the X server has gone away: that is said once (keyboard log and standard error) and
    // the reader stays off until started again, while the program goes on.
    bool read(KeyTable& table);
    // Waits until the published states hold everything the X server did before this call, for
    // at most `patience`. False when not started, the server has gone away or time ran out. For
    // callers that change keys themselves (tests through XTest): a session never waits.
    bool catchUp(std::chrono::milliseconds patience);

    // Woken by the follower after it published changed key states (null: nobody). Called on the
    // reader's thread, around start and stop.
    void wakeOnChange(InputWakeup* wakeup) { wakeup_.use(wakeup); }

    // Tests only: whether readers started from now on follow XInput2's events (the default) or
    // read the table every 2 ms, as on an X server without XInput2 2.1.
    static void useInputExtensionForTests(bool use);

    // Whether start and stop log "keyboard initialized!" and "keyboard released!" (errors are
    // always logged). Polling thread only, like start and stop.
    void setLogging(bool sessionLines) { logLife_ = sessionLines; }

    // Queues one line for the keyboard log (`line` must be a literal: it is written later). A log
    // that has passed the rotation limit is kept as "kblog.txt.1" and a new one started.
    void log(const char* line);

private:
    struct Connection;

    void reportLost();

    [[maybe_unused]] int id_;  // the device index, kept with the reader as the device keeps it
    std::unique_ptr<Connection> device_;  // the X connection and its follower while started
    LogWriter& writer_;                   // writes the keyboard log
    LogPath logPath_;                     // the keyboard log's path, fixed at construction
    bool logLife_ = true;                 // log a start and a stop that went well
    WakeupLink wakeup_;  // the reader's thread sets, the follower calls (it lives as long)
};

}  // namespace gantrix
