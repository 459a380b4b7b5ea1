#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "controller/input/device_presence.h"
#include "controller/input/input_wakeup.h"

namespace gantrix {

// One record of MIDI input as Midi::poll hands it out, 12 bytes. The MIDI device reads only
// `channel` and `value`; the first four bytes say which message made the record.
//
// The messages that make records, one record each:
//   control change     value = the controller's value          number = controller number
//   note on            value = the velocity (0 for a note on with velocity 0)  number = note
//   note off           value = 0                               number = note
//   pitch bend         value = the upper 7 bits (64 centred)   number = 0, bend14 = all 14 bits
//   channel pressure   value = the pressure                    number = 0
// Every other message (program change, polyphonic pressure, system messages) makes none.
struct MidiEvent {
    uint8_t status = 0;     // the message's status byte: kind in the high, channel in the low bits
    uint8_t number = 0;     // controller or note number, 0 where the message has none
    uint16_t reserved = 0;  // always 0
    int16_t channel = 0;    // MIDI channel 1 to 16
    int16_t bend14 = 0;     // pitch bend: its 14-bit value (8192 centred); 0 for the others
    int32_t value = 0;      // 0 to 127
};
static_assert(sizeof(MidiEvent) == 12);
static_assert(offsetof(MidiEvent, channel) == 4);
static_assert(offsetof(MidiEvent, value) == 8);

// Which MIDI system a Midi object uses. `automatic` picks ALSA where the ALSA sequencer device
// exists, JACK elsewhere.
enum class MidiBackend { automatic, alsa, jack };

// ALSA when `sequencerPath` (normally "/dev/snd/seq") exists, else JACK.
MidiBackend chooseMidiBackend(const char* sequencerPath = "/dev/snd/seq");

// The library port number of MIDI input port `index` among `portNames` (the library's list), or
// -1 when there are too few. With `skipThrough` (ALSA), ports whose names begin with
// "Midi Through" do not count, so index 0 is the first real instrument.
int selectInputPort(const std::vector<std::string>& portNames, unsigned int index,
                    bool skipThrough);

// Whether a stored port name names this port. ALSA ends its names with the client and port
// numbers ("nanoKONTROL2:nanoKONTROL2 MIDI 1 20:0"), which change when the instrument is plugged
// in again, so a trailing " <number>:<number>" does not count.
bool samePortName(const std::string& stored, const std::string& present);

// The library port number of the input port named `name` among `portNames`, or -1 when none has
// that name. Midi Through ports (ALSA) are never chosen.
int findInputPort(const std::vector<std::string>& portNames, const std::string& name);

// The names of the MIDI input ports present now, in the numbering Midi uses (ALSA's Midi Through
// ports left out), or nothing when the MIDI system cannot be reached (no JACK server). Opens a
// client of the MIDI system for the look: tens of milliseconds on JACK.
std::optional<std::vector<std::string>> listMidiInputPorts(
    MidiBackend backend = MidiBackend::automatic);

// Whether MIDI input port `port` (the port named `name` when one is given) is there now, and its
// name: a MIDI client of its own lists the ports for a moment. `device` is "MIDI <port>". For a
// look between sessions.
DevicePresence probeMidiInput(unsigned int port, const std::string& name = {},
                              MidiBackend backend = MidiBackend::automatic);

// MIDI input from one input port, on RtMidi. Reception runs between threadBegin and threadEnd on
// RtMidi's own thread, which appends records to a queue; poll hands them over in arrival order.
// The port is the input port of the given name when one is given (wherever the MIDI system
// numbers it now), else the port of the given number.
//
// A port that cannot be opened at threadBegin (no MIDI system, no JACK server, no such port) is
// said as one line on standard error; from then on poll tries to open it, on a helper thread of
// its own (opening a JACK client takes tens of milliseconds), at most once per retry pause, and
// says once when reception runs. Show machines often start the controller before their audio
// and instruments. While a JACK server runs without the port, the attempts keep one client open
// and only list the ports, so waiting costs the server no client coming and going.
//
// On JACK, a JACK server that ends during reception is noticed at the next poll and said once
// (debug log and standard error); poll then tries to open the port again the same way and says
// once more when reception runs again.
class Midi {
public:
    // The most records one poll hands out; the rest wait for the next poll.
    static constexpr unsigned int kMaxRecords = 8192;
    // The least time between two attempts to open a port on JACK: short, so a JACK server that
    // returns is taken back within a quarter of a second (an attempt without a server fails in a
    // few milliseconds; with a server and without the port it only lists the ports).
    static constexpr std::chrono::milliseconds kRetryPause{100};
    // The same on ALSA, where every attempt makes a sequencer client that every other client is
    // told about.
    static constexpr std::chrono::milliseconds kAlsaRetryPause{1000};

    explicit Midi(unsigned int port, MidiBackend backend = MidiBackend::automatic,
                  std::string portName = {});
    ~Midi();
    Midi(const Midi&) = delete;
    Midi& operator=(const Midi&) = delete;

    // Opens the port and starts reception. Records from an earlier reception are dropped.
    void threadBegin();
    // Ends reception and closes the port (waiting for an attempt to open it that is under way).
    void threadEnd();
    // Moves at most kMaxRecords waiting records into `buffer` and returns their number. Notices a
    // JACK server that ended, and opens a port that is missing once it is there (see above).
    unsigned int poll(MidiEvent* buffer);

    // Whether reception is running (the port is open, the JACK server has not been seen ending
    // since, and threadEnd has not been called).
    bool receiving() const { return connection_ != nullptr; }
    // Whether reception is wanted but not running: the port, or its MIDI system, is missing and
    // poll tries to open it.
    bool waiting() const { return waiting_; }
    // The port as the last threadBegin or poll found it: its name, or why it is not there.
    const DevicePresence& presence() const { return presence_; }
    // What reception does with each incoming MIDI message (status byte first): appends its
    // record to the queue when the message makes one. Safe from any thread.
    void receive(const std::vector<unsigned char>& message);
    // The number of records waiting for poll.
    size_t pending() const;
    // Woken after each record queued (null: nobody). Polling thread, around reception.
    void wakeOnRecord(InputWakeup* wakeup) { wakeup_.use(wakeup); }

private:
    struct Connection;

    static void onMessage(double timeStamp, std::vector<unsigned char>* message, void* self);
    // Opens the port with its own client, taking over `kept` (a connection whose JACK server runs
    // without the port) when it is still good. Returns the open port; or, with `problem` telling
    // why (`reason` is the short form the device's presence shows), a connection without input
    // that keeps its client for the next attempt (JACK runs, the port is missing) or null. Reads
    // only what the constructor set, so the helper thread may call it.
    std::unique_ptr<Connection> connect(std::unique_ptr<Connection> kept, std::string& problem,
                                        std::string& reason);
    void loseConnection();
    void tryToReconnect();
    void takeAttempt();
    void startAttempt();
    std::chrono::milliseconds retryPause() const;
    void endAttempt();
    // The port as messages name it: its number, and the name of the port open last.
    std::string portText() const;

    const unsigned int port_;
    const MidiBackend backend_;
    const std::string wantedName_;  // empty: the port of number `port_`

    // The polling thread's own (threadBegin, threadEnd, poll): no lock.
    std::unique_ptr<Connection> connection_;  // open while receiving
    std::unique_ptr<Connection> standby_;     // JACK runs, the port does not: the client kept
    std::string openedName_;                  // the name of the port opened last
    DevicePresence presence_;                 // whether the port is open, or why not
    bool waiting_ = false;                    // reception is wanted; opening the port is due
    bool lost_ = false;                       // it was receiving when its JACK server ended
    std::chrono::steady_clock::time_point nextAttempt_{};
    std::thread attempt_;  // a helper opening the port, joinable until taken
    // The attempt's result and why it failed, handed over by `attemptDone_` (written before its
    // release store, read after the acquire load that sees it) and the join that follows.
    std::unique_ptr<Connection> attemptResult_;
    std::string attemptReason_;
    std::atomic<bool> attemptDone_{false};

    // Guards `queue_`: RtMidi's reception thread appends, poll (on the polling thread) takes.
    mutable std::mutex queueLock_;
    std::deque<MidiEvent> queue_;
    WakeupLink wakeup_;  // set by the polling thread, called by RtMidi's reception thread
};

}  // namespace gantrix
