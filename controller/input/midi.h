#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "controller/input/device_presence.h"

class RtMidiIn;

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

// Whether MIDI input port `port` is there now, and its name: a MIDI client of its own lists the
// ports for a moment. `device` is "MIDI <port>". For a look between sessions.
DevicePresence probeMidiInput(unsigned int port, MidiBackend backend = MidiBackend::automatic);

// MIDI input from one input port, on RtMidi. Reception runs between threadBegin and threadEnd on
// RtMidi's own thread, which appends records to a queue; poll hands them over in arrival order.
//
// Failures (no MIDI system, no such port) are written as one line to standard error at
// threadBegin; reception then stays off and poll hands out nothing until the next threadBegin.
class Midi {
public:
    // The most records one poll hands out; the rest wait for the next poll.
    static constexpr unsigned int kMaxRecords = 8192;

    explicit Midi(unsigned int port, MidiBackend backend = MidiBackend::automatic);
    ~Midi();
    Midi(const Midi&) = delete;
    Midi& operator=(const Midi&) = delete;

    // Opens the port and starts reception. Records from an earlier reception are dropped.
    void threadBegin();
    // Ends reception and closes the port.
    void threadEnd();
    // Moves at most kMaxRecords waiting records into `buffer` and returns their number.
    unsigned int poll(MidiEvent* buffer);

    // Whether reception is running (threadBegin succeeded and threadEnd has not been called).
    bool receiving() const { return input != nullptr; }
    // The port as the last threadBegin found it: its name, or why it is not there.
    const DevicePresence& presence() const { return presence_; }
    // What reception does with each incoming MIDI message (status byte first): appends its
    // record to the queue when the message makes one. Safe from any thread.
    void receive(const std::vector<unsigned char>& message);
    // The number of records waiting for poll.
    size_t pending() const;

private:
    static void onMessage(double timeStamp, std::vector<unsigned char>* message, void* self);

    unsigned int port;
    MidiBackend backend;
    std::unique_ptr<RtMidiIn> input;  // open while receiving; threadBegin/threadEnd/poll only
    DevicePresence presence_;         // threadBegin writes, the device's owner thread reads

    // Guards `queue`: RtMidi's reception thread appends, poll (on the polling thread) takes.
    mutable std::mutex queueLock;
    std::deque<MidiEvent> queue;
};

}  // namespace gantrix
