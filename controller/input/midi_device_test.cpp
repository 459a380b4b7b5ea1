#include "controller/input/midi_device.h"
#include "controller/diag/stream_writer.h"

#include <gtest/gtest.h>
#include <rtmidi/RtMidi.h>
#include <stdlib.h>
#include <unistd.h>
#include <atomic>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "controller/input/device_status.h"
#include "controller/input/midi_control.h"
#include "tools/testing/jack_server.h"
#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

using Message = std::vector<unsigned char>;

MidiControl cc(uint8_t number) {
    return {MidiControl::Kind::cc, number};
}
MidiControl note(uint8_t number) {
    return {MidiControl::Kind::note, number};
}

// A reading of a control change, note or pressure: the control's own value is the channel's.
InputEvent midiEvent(int16_t id, int16_t channel, double value, MidiControl control) {
    InputEvent event{kMidiDevice, id, channel, static_cast<float>(value)};
    event.control = control.code();
    event.controlValue = event.value;
    return event;
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

EventList poll(MidiDevice& device) {
    EventList events;
    device.poll(events);
    return events;
}

TEST(MidiPortTest, IndexCountsInputPortsSkippingAlsaMidiThrough) {
    const std::vector<std::string> alsa = {"Midi Through:Midi Through Port-0 14:0",
                                           "nanoKONTROL2:nanoKONTROL2 MIDI 1 20:0",
                                           "Keystation 49:Keystation 49 MIDI 1 24:0"};
    EXPECT_EQ(selectInputPort(alsa, 0, true), 1);
    EXPECT_EQ(selectInputPort(alsa, 1, true), 2);
    EXPECT_EQ(selectInputPort(alsa, 2, true), -1);
    EXPECT_EQ(selectInputPort(alsa, 0, false), 0) << "JACK lists no Midi Through of ALSA's";
    EXPECT_EQ(selectInputPort({}, 0, true), -1);
    EXPECT_EQ(selectInputPort({"Midi Through:Midi Through Port-0 14:0"}, 0, true), -1);
}

// A stored name finds its port again when ALSA numbers the instrument's client anew (plugged in
// again); JACK's names carry no numbers and must match whole.
TEST(MidiPortTest, StoredNamesFindTheirPortWhateverItsAlsaClientNumber) {
    const std::vector<std::string> alsa = {"Midi Through:Midi Through Port-0 14:0",
                                           "nanoKONTROL2:nanoKONTROL2 MIDI 1 24:0",
                                           "Keystation 49:Keystation 49 MIDI 1 20:0"};
    const struct {
        std::string stored;
        int found;
    } cases[] = {
        {"nanoKONTROL2:nanoKONTROL2 MIDI 1 24:0", 1},
        {"nanoKONTROL2:nanoKONTROL2 MIDI 1 20:0", 1},  // another client number
        {"Keystation 49:Keystation 49 MIDI 1 128:0", 2},
        {"Keystation 49:Keystation 49 MIDI 2 20:0", -1},  // another port of the instrument
        {"Midi Through:Midi Through Port-0 14:0", -1},    // never chosen
        {"nanoKONTROL2", -1},
        {"", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(findInputPort(alsa, c.stored), c.found);
    }
    const std::vector<std::string> jack = {"surface:out", "surface:out 2", "keys:out"};
    EXPECT_EQ(findInputPort(jack, "surface:out"), 0);
    EXPECT_EQ(findInputPort(jack, "surface:out 2"), 1);
    EXPECT_EQ(findInputPort(jack, "keys:out 2"), -1);
    EXPECT_EQ(findInputPort(jack, "keys"), -1);
}

TEST(MidiPortTest, AlsaWhereTheSequencerDeviceExistsElseJack) {
    test_services::TempFolder folder("seq");
    ASSERT_FALSE(folder.path().empty());
    const std::string sequencer = folder.path() + "/seq";
    EXPECT_EQ(chooseMidiBackend(sequencer.c_str()), MidiBackend::jack);
    std::ofstream(sequencer).put('\0');
    EXPECT_EQ(chooseMidiBackend(sequencer.c_str()), MidiBackend::alsa);
}

// Counts the wakes a device gives the polling thread.
struct CountedWakeup : InputWakeup {
    void wake() override { ++wakes; }
    std::atomic<int> wakes{0};
};

// Every record queued wakes the polling thread once; a message that makes none does not.
TEST(MidiRecordTest, ChosenMessagesMakeOneRecordEach) {
    struct Case {
        Message message;
        bool makesRecord;
        int16_t channel;
        int32_t value;
        uint8_t number;
    };
    const std::vector<Case> cases = {
        {{0xB4, 7, 100}, true, 5, 100, 7},      // control change
        {{0x90, 60, 90}, true, 1, 90, 60},      // note on
        {{0x90, 60, 0}, true, 1, 0, 60},        // note on, velocity 0: a release
        {{0x8F, 61, 50}, true, 16, 0, 61},      // note off, release velocity not used
        {{0xE2, 0x7F, 0x40}, true, 3, 64, 0},   // pitch bend centred: upper 7 bits
        {{0xE2, 0x00, 0x7F}, true, 3, 127, 0},  // pitch bend fully up
        {{0xD9, 33}, true, 10, 33, 0},          // channel pressure
        {{0xC0, 5}, false, 0, 0, 0},            // program change
        {{0xA0, 60, 10}, false, 0, 0, 0},       // polyphonic pressure
        {{0xF8}, false, 0, 0, 0},               // timing clock
        {{0xB0, 7}, false, 0, 0, 0},            // cut short
        {{}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.message));
        Midi midi(0, MidiBackend::jack);
        CountedWakeup wakeup;
        midi.wakeOnRecord(&wakeup);
        midi.receive(c.message);
        EXPECT_EQ(wakeup.wakes, c.makesRecord ? 1 : 0);
        MidiEvent records[Midi::kMaxRecords];
        const unsigned int count = midi.poll(records);
        ASSERT_EQ(count, c.makesRecord ? 1u : 0u);
        if (!c.makesRecord)
            continue;
        EXPECT_EQ(records[0].channel, c.channel);
        EXPECT_EQ(records[0].value, c.value);
        EXPECT_EQ(records[0].status, c.message[0]);
        EXPECT_EQ(records[0].number, c.number);
    }
}

// Each reading names the control that sent it; pitch bend gives its link all fourteen bits while
// the channel keeps the upper seven it always had.
TEST(MidiRecordTest, ReadingsNameTheirControl) {
    using Kind = MidiControl::Kind;
    struct Case {
        Message message;
        MidiControl control;
        double value;         // the channel's value
        double controlValue;  // the control's own
    };
    const Case cases[] = {
        {{0xB0, 70, 127}, cc(70), 100.0, 100.0},
        {{0x90, 60, 127}, note(60), 100.0, 100.0},
        {{0x80, 60, 64}, note(60), -100.0, -100.0},  // note off: velocity 0's value
        {{0xE0, 0x00, 0x40}, {Kind::bend, 0}, MidiDevice::scaleValue(64), 0.0},
        {{0xE0, 0x7F, 0x7F}, {Kind::bend, 0}, 100.0, 100.0},
        {{0xE0, 0x00, 0x00}, {Kind::bend, 0}, -100.0, -100.0},
        {{0xE0, 0x01, 0x40}, {Kind::bend, 0}, MidiDevice::scaleValue(64), 100.0 / 8191},
        {{0xE0, 0x7F, 0x3F}, {Kind::bend, 0}, MidiDevice::scaleValue(63), -100.0 / 8192},
        {{0xD0, 127}, {Kind::pressure, 0}, 100.0, 100.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.message));
        MidiDevice device(0, MidiBackend::jack);
        device.midiInput().receive(c.message);
        const EventList events = poll(device);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].control, c.control.code());
        EXPECT_FLOAT_EQ(events[0].value, static_cast<float>(c.value));
        EXPECT_NEAR(events[0].controlValue, c.controlValue, 1e-4);
    }
}

TEST(MidiControlTest, TextsReadBackAsTheControlTheyWereWrittenFrom) {
    using Kind = MidiControl::Kind;
    const struct {
        const char* text;
        std::optional<MidiControl> control;  // nothing: not a control
        const char* row;
    } cases[] = {
        {"cc21", cc(21), "CC 21"},
        {"cc7:14", MidiControl{Kind::cc14, 7}, "CC 7+39 (14-bit)"},
        {"cc0:14", MidiControl{Kind::cc14, 0}, "CC 0+32 (14-bit)"},
        {"cc31:14", MidiControl{Kind::cc14, 31}, "CC 31+63 (14-bit)"},
        {"cc32:14", std::nullopt, ""},  // a fine part has no pair of its own
        {"cc7:7", std::nullopt, ""},
        {"cc:14", std::nullopt, ""},
        {"note7:14", std::nullopt, ""},
        {"bend:14", std::nullopt, ""},
        {"cc7:14 ", std::nullopt, ""},
        {"bend", MidiControl{Kind::bend, 0}, "Pitch bend"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto read = MidiControl::parse(c.text);
        EXPECT_EQ(read, c.control);
        if (!read)
            continue;
        EXPECT_EQ(read->text(), c.text);
        EXPECT_EQ(read->rowText(), c.row);
        EXPECT_EQ(MidiControl::fromCode(read->code()), *read);
    }
    // A stored code beyond the pairs is no pair.
    EXPECT_EQ(MidiControl::fromCode(uint16_t(Kind::cc14) << 8 | 32), MidiControl{});
}

TEST(MidiRecordTest, PairHalvesGiveOneFourteenBitValue) {
    struct Pair {
        int16_t channel;
        uint8_t number;
        int32_t value;  // 14 bits
    };
    const struct {
        const char* what;
        std::vector<Message> messages;
        std::vector<Pair> pairs;  // the pair events, in order
    } cases[] = {
        {"coarse then fine", {{0xB0, 7, 100}, {0xB0, 39, 64}}, {{1, 7, 100 << 7}, {1, 7, 12864}}},
        {"coarse alone", {{0xB0, 7, 100}}, {{1, 7, 100 << 7}}},
        {"a new coarse part resets the fine part",
         {{0xB0, 7, 100}, {0xB0, 39, 64}, {0xB0, 7, 101}},
         {{1, 7, 100 << 7}, {1, 7, 12864}, {1, 7, 101 << 7}}},
        {"fine parts refine the last coarse part",
         {{0xB0, 7, 100}, {0xB0, 39, 64}, {0xB0, 39, 127}},
         {{1, 7, 100 << 7}, {1, 7, 12864}, {1, 7, 12927}}},
        {"fine part before any coarse part", {{0xB0, 39, 64}}, {}},
        {"another channel's coarse part", {{0xB1, 7, 100}, {0xB0, 39, 64}}, {{2, 7, 100 << 7}}},
        {"another pair's coarse part", {{0xB0, 8, 100}, {0xB0, 39, 64}}, {{1, 8, 100 << 7}}},
        {"extremes", {{0xB0, 31, 127}, {0xB0, 63, 127}}, {{1, 31, 127 << 7}, {1, 31, 16383}}},
        {"not a pair", {{0xB0, 64, 127}, {0xB0, 96, 127}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MidiDevice device(0, MidiBackend::jack);
        CountedWakeup wakeup;
        ASSERT_TRUE(device.wakeOnInput(&wakeup));
        for (const Message& message : c.messages) device.midiInput().receive(message);
        // Each half wakes the polling thread, the one that completes a pair too.
        EXPECT_EQ(wakeup.wakes, static_cast<int>(c.messages.size()));
        device.wakeOnInput(nullptr);
        const EventList events = poll(device);
        std::vector<Pair> pairs;
        size_t halves = 0;
        for (const InputEvent& event : events) {
            if (!event.controlOnly) {
                ++halves;
                continue;
            }
            const MidiControl control = MidiControl::fromCode(event.control);
            ASSERT_EQ(control.kind, MidiControl::Kind::cc14);
            ASSERT_EQ(event.value, events[&event - events.data() - 1].value)
                << "the pair follows the half that made it, with the channel's reading";
            const double steps = (event.controlValue + 100.0) * 16383 / 200;
            pairs.push_back({event.channel, control.number, static_cast<int32_t>(steps + 0.5)});
            EXPECT_NEAR(event.controlValue, pairs.back().value * 200.0 / 16383 - 100, 1e-4);
        }
        EXPECT_EQ(halves, c.messages.size()) << "each half still reads as its own control";
        ASSERT_EQ(pairs.size(), c.pairs.size());
        for (size_t i = 0; i < pairs.size(); ++i) {
            EXPECT_EQ(pairs[i].channel, c.pairs[i].channel) << i;
            EXPECT_EQ(pairs[i].number, c.pairs[i].number) << i;
            EXPECT_EQ(pairs[i].value, c.pairs[i].value) << i;
        }
    }
}

TEST(MidiRecordTest, OnePollHandsOutAtMost8192RecordsInArrivalOrder) {
    MidiDevice device(0, MidiBackend::jack);
    for (int i = 0; i < 9000; ++i) {
        device.midiInput().receive({0xB0, 71, static_cast<unsigned char>(i % 128)});
    }
    const EventList first = poll(device);
    ASSERT_EQ(first.size(), 8192u);
    const EventList rest = poll(device);
    ASSERT_EQ(rest.size(), 808u);
    EXPECT_EQ(rest.front().value, static_cast<float>(MidiDevice::scaleValue(8192 % 128)));
    EXPECT_EQ(rest.back().value, static_cast<float>(MidiDevice::scaleValue(8999 % 128)));
    EXPECT_TRUE(poll(device).empty());
}

TEST(MidiRecordTest, ValuesAreScaledWithoutChangeDetection) {
    MidiDevice device(3, MidiBackend::jack);
    for (unsigned char value : {0, 64, 127, 127}) device.midiInput().receive({0xB0, 70, value});
    const EventList events = poll(device);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0], midiEvent(3, 1, -100.0, cc(70)));
    EXPECT_NEAR(events[1].value, 0.787402, 1e-5);
    EXPECT_NE(events[1].value, 0.0f) << "no MIDI value gives exactly 0";
    EXPECT_EQ(events[2], midiEvent(3, 1, 100.0, cc(70)));
    EXPECT_EQ(events[3], events[2]) << "a repeated value is reported again";

    EventList list{midiEvent(0, 9, 1.0, cc(1))};
    EXPECT_EQ(device.poll(list), 1) << "nothing waiting appends nothing";
}

// A MIDI instrument on the test's private JACK server: an output port other clients read from.
class Instrument {
public:
    explicit Instrument(const std::string& name) {
        try {
            output_ = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, name);
            output_->openVirtualPort("out");
        } catch (const RtMidiError& error) {
            problem_ = error.getMessage();
            output_.reset();
        }
    }
    bool ready() const { return output_ != nullptr; }
    const std::string& error() const { return problem_; }
    void send(Message message) { output_->sendMessage(&message); }

private:
    std::unique_ptr<RtMidiOut> output_;
    std::string problem_;
};

bool waitForPending(const Midi& midi, size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (midi.pending() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return midi.pending() == count;
}

// A new connection carries messages only from one of the server's next cycles on. Sends probes
// (control changes on channel 16, which the tests do not use otherwise) until the last one sent
// comes through, polling them away; after that the test's own messages cannot be lost.
bool waitUntilConnected(MidiDevice& device, Instrument& instrument) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    unsigned char probe = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        probe = static_cast<unsigned char>((probe + 1) % 128);
        instrument.send({0xBF, 0, probe});
        const auto retry = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
        while (std::chrono::steady_clock::now() < retry) {
            EventList events;
            device.poll(events);
            for (const InputEvent& event : events) {
                if (event.channel == 16 &&
                    event.value == static_cast<float>(MidiDevice::scaleValue(probe))) {
                    return true;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return false;
}

class MidiJackTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(jack.running()) << "jackd is needed for the MIDI tests: " << jack.error();
        jack.makeDefault();  // before any JACK client of the test is made
        first = std::make_unique<Instrument>("instrument");
        ASSERT_TRUE(first->ready()) << "no MIDI output on JACK: " << first->error();
    }

    // Polls `device` while no server runs (the attempts fail quietly), then brings the server and
    // the instrument back and waits until the device takes them up; gives what was said on the
    // standard error captured since the caller began capturing it.
    std::string pollThenBringTheServerBack(MidiDevice& device, int polls) {
        for (int i = 0; i < polls; ++i) {
            poll(device);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(jack.restart()) << jack.error();
        first = std::make_unique<Instrument>("instrument");
        EXPECT_TRUE(first->ready()) << first->error();
        EXPECT_TRUE(waitUntilConnected(device, *first));
        StreamWriter::shared().flush();  // the streams are written on their own thread
        return ::testing::internal::GetCapturedStderr();
    }

    test_services::JackServer jack;
    std::unique_ptr<Instrument> first;
};

TEST_F(MidiJackTest, ThreeRecordsOfOneCycleArriveInOrder) {
    MidiDevice device(0, MidiBackend::jack);
    EXPECT_EQ(device.start(), kDeviceOk);
    ASSERT_TRUE(device.midiInput().receiving());
    ASSERT_TRUE(waitUntilConnected(device, *first));

    first->send({0xB4, 77, 0});
    first->send({0xB4, 77, 64});
    first->send({0xB4, 77, 127});
    ASSERT_TRUE(waitForPending(device.midiInput(), 3)) << device.midiInput().pending();
    const EventList events = poll(device);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0], midiEvent(0, 5, -100.0, cc(77)));
    EXPECT_EQ(events[1], midiEvent(0, 5, MidiDevice::scaleValue(64), cc(77)));
    EXPECT_NEAR(events[1].value, 0.787402, 1e-5);
    EXPECT_EQ(events[2], midiEvent(0, 5, 100.0, cc(77)));
    EXPECT_TRUE(poll(device).empty());

    first->send({0x93, 60, 127});  // note on, then off
    first->send({0x83, 60, 64});
    ASSERT_TRUE(waitForPending(device.midiInput(), 2));
    EXPECT_EQ(poll(device),
              (EventList{midiEvent(0, 4, 100.0, note(60)), midiEvent(0, 4, -100.0, note(60))}));
    EXPECT_EQ(device.stop(), kDeviceOk);
}

TEST_F(MidiJackTest, ReceptionRunsOnlyBetweenStartAndStop) {
    MidiDevice device(0, MidiBackend::jack);
    ASSERT_EQ(device.start(), kDeviceOk);
    ASSERT_TRUE(device.midiInput().receiving());
    ASSERT_TRUE(waitUntilConnected(device, *first));
    first->send({0xB0, 71, 10});
    ASSERT_TRUE(waitForPending(device.midiInput(), 1));
    device.stop();
    EXPECT_FALSE(device.midiInput().receiving());

    first->send({0xB0, 71, 20});  // nobody listens
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    ASSERT_EQ(device.start(), kDeviceOk);
    ASSERT_TRUE(device.midiInput().receiving());
    EXPECT_EQ(device.midiInput().pending(), 0u) << "the last session's record is dropped";
    ASSERT_TRUE(waitUntilConnected(device, *first));

    first->send({0xB0, 71, 127});
    ASSERT_TRUE(waitForPending(device.midiInput(), 1));
    EXPECT_EQ(poll(device), EventList{midiEvent(0, 1, 100.0, cc(71))});
    device.stop();
}

TEST_F(MidiJackTest, PortIndexCountsTheInstruments) {
    Instrument second("second-instrument");
    ASSERT_TRUE(second.ready()) << second.error();
    MidiDevice device(1, MidiBackend::jack);
    ASSERT_EQ(device.start(), kDeviceOk);
    ASSERT_TRUE(device.midiInput().receiving());
    ASSERT_TRUE(waitUntilConnected(device, second));

    first->send({0xB0, 71, 0});
    second.send({0xB1, 71, 127});
    ASSERT_TRUE(waitForPending(device.midiInput(), 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(poll(device), EventList{midiEvent(1, 2, 100.0, cc(71))});
    device.stop();
}

// A port missing at the start is said once and stays silent until its instrument appears; then
// it is taken up without a new start and said once more.
TEST_F(MidiJackTest, PortBeyondTheInstrumentsIsTakenUpWhenItsInstrumentAppears) {
    MidiDevice device(1, MidiBackend::jack);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(device.start(), kDeviceOk);
    EXPECT_FALSE(device.midiInput().receiving());
    EXPECT_TRUE(device.midiInput().waiting());
    first->send({0xB0, 71, 0});
    for (int i = 0; i < 30; ++i) {
        EXPECT_TRUE(poll(device).empty());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(device.presence().reason, "no MIDI input port 1 (1 ports found)");

    Instrument second("second-instrument");
    ASSERT_TRUE(second.ready()) << second.error();
    ASSERT_TRUE(waitUntilConnected(device, second));
    StreamWriter::shared().flush();  // the streams are written on their own thread
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(occurrences(log,
                          "MIDI: no input port 1 on Jack (1 ports found); reception starts "
                          "when it is there\n"),
              1u)
        << log;
    EXPECT_EQ(occurrences(log, "MIDI: input port 1 (second-instrument:out) receiving\n"), 1u)
        << log;
    EXPECT_EQ(occurrences(log, "MIDI: "), 2u) << log;
    EXPECT_EQ(device.presence(), (DevicePresence{"MIDI 1", true, "second-instrument:out", ""}));
    first->send({0xB0, 71, 0});
    second.send({0xB1, 71, 127});
    ASSERT_TRUE(waitForPending(device.midiInput(), 1));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(poll(device), EventList{midiEvent(1, 2, 100.0, cc(71))});
    EXPECT_EQ(device.stop(), kDeviceOk);
}

// A show machine that starts the controller before its audio: the JACK server and the instrument
// come after the device started, and their messages arrive without a new start.
TEST_F(MidiJackTest, AServerThatStartsAfterTheDeviceIsTakenUp) {
    first.reset();
    jack.stop();
    MidiDevice device(0, MidiBackend::jack);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(device.start(), kDeviceOk);
    EXPECT_FALSE(device.midiInput().receiving());
    EXPECT_EQ(device.presence(), (DevicePresence{"MIDI 0", false, "", "no JACK server running"}));
    const std::string log = pollThenBringTheServerBack(device, 50);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(occurrences(log,
                          "MIDI: input port 0 on Jack not available: no JACK server "
                          "running; reception starts when it is there\n"),
              1u)
        << log;
    EXPECT_EQ(occurrences(log, "MIDI: input port 0 (instrument:out) receiving\n"), 1u) << log;
    EXPECT_EQ(occurrences(log, "MIDI: "), 2u) << log;
    first->send({0xB2, 77, 127});
    ASSERT_TRUE(waitForPending(device.midiInput(), 1));
    EXPECT_EQ(poll(device), EventList{midiEvent(0, 3, 100.0, cc(77))});
    device.stop();
}

// The port's presence, as a look between sessions and a session's start find it: its name, or
// why it is not there.
TEST_F(MidiJackTest, PresenceNamesThePortOrSaysWhyItIsAbsent) {
    const DevicePresence looked = probeMidiInput(0, {}, MidiBackend::jack);
    EXPECT_EQ(looked.device, "MIDI 0");
    EXPECT_TRUE(looked.present);
    EXPECT_NE(looked.name.find("instrument"), std::string::npos) << looked.name;
    MidiDevice device(0, MidiBackend::jack);
    EXPECT_FALSE(device.presence().present) << "not started";
    ASSERT_EQ(device.start(), kDeviceOk);
    EXPECT_EQ(device.presence(), looked);
    device.stop();

    const DevicePresence beyond = {"MIDI 1", false, "", "no MIDI input port 1 (1 ports found)"};
    EXPECT_EQ(probeMidiInput(1, {}, MidiBackend::jack), beyond);
    MidiDevice second(1, MidiBackend::jack);
    ::testing::internal::CaptureStderr();
    second.start();
    StreamWriter::shared().flush();  // the streams are written on their own thread
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(second.presence(), beyond);
    second.stop();
}

// Each instrument's port is found by its name, whatever number the server gives it, and the
// device's events carry the device's own number.
TEST_F(MidiJackTest, APortNamedIsFoundWhereverTheServerNumbersIt) {
    Instrument second("second-instrument");
    ASSERT_TRUE(second.ready()) << second.error();
    EXPECT_EQ(listMidiInputPorts(MidiBackend::jack),
              (std::vector<std::string>{"instrument:out", "second-instrument:out"}));

    struct Case {
        int id;
        std::string name;
        Instrument* heard;
        Instrument* unheard;
    };
    const Case cases[] = {{0, "second-instrument:out", &second, first.get()},
                          {1, "instrument:out", first.get(), &second},
                          {1, "", &second, first.get()}};  // no name: port 1 by number
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MidiDevice device(c.id, MidiBackend::jack, c.name);
        ASSERT_EQ(device.start(), kDeviceOk);
        ASSERT_TRUE(device.midiInput().receiving());
        ASSERT_TRUE(waitUntilConnected(device, *c.heard));
        c.unheard->send({0xB0, 81, 0});
        c.heard->send({0xB0, 81, 127});
        ASSERT_TRUE(waitForPending(device.midiInput(), 1));
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(poll(device), EventList{midiEvent(static_cast<int16_t>(c.id), 1, 100.0, cc(81))});
        device.stop();
    }

    MidiDevice absent(0, MidiBackend::jack, "unplugged:out");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(absent.start(), kDeviceOk);
    StreamWriter::shared().flush();  // the streams are written on their own thread
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(absent.midiInput().receiving());
    EXPECT_NE(log.find("MIDI: no input port named \"unplugged:out\" on Jack (2 ports found)"),
              std::string::npos)
        << log;
}

// The server ends during reception and comes back: the loss and the return are each said once,
// and messages flow again without a new start.
TEST_F(MidiJackTest, ReceptionResumesWhenTheServerComesBack) {
    MidiDevice device(0, MidiBackend::jack);
    ASSERT_EQ(device.start(), kDeviceOk);
    ASSERT_TRUE(waitUntilConnected(device, *first));

    first.reset();  // the instrument ends with its server
    ::testing::internal::CaptureStderr();
    jack.stop();
    const auto noticed = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!device.midiInput().waiting() && std::chrono::steady_clock::now() < noticed) {
        poll(device);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(device.midiInput().waiting());
    EXPECT_FALSE(device.midiInput().receiving());
    EXPECT_EQ(device.presence(),
              (DevicePresence{"MIDI 0", false, "instrument:out", "the JACK server has ended"}));
    const std::string log = pollThenBringTheServerBack(device, 150);
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(occurrences(log,
                          "MIDI: input port 0 (instrument:out) lost: the JACK server has "
                          "ended; MIDI resumes when it is back\n"),
              1u)
        << log;
    EXPECT_EQ(occurrences(log, "MIDI: input port 0 (instrument:out) receiving again\n"), 1u) << log;
    EXPECT_EQ(occurrences(log, "MIDI: "), 2u) << log;

    first->send({0xB2, 77, 127});
    ASSERT_TRUE(waitForPending(device.midiInput(), 1));
    EXPECT_EQ(poll(device), EventList{midiEvent(0, 3, 100.0, cc(77))});
    EXPECT_EQ(device.presence(), (DevicePresence{"MIDI 0", true, "instrument:out", ""}));
    device.stop();
}

TEST(MidiWithoutServerTest, StartFailsCleanlyAndPollsReportNothing) {
    test_services::JackLock jackTurn;  // JACK clients of parallel tests must not meet
    ASSERT_TRUE(jackTurn.held()) << jackTurn.error();
    const std::string absent = "gantrix-absent-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", absent.c_str(), 1);
    MidiDevice device(0, MidiBackend::jack);
    for (int session = 0; session < 2; ++session) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(device.start(), kDeviceOk);
        StreamWriter::shared().flush();  // the streams are written on their own thread
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(device.midiInput().receiving());
        EXPECT_NE(log.find("MIDI: "), std::string::npos) << "the failure is logged: " << log;
        EXPECT_EQ(device.presence(),
                  (DevicePresence{"MIDI 0", false, "", "no JACK server running"}));
        EXPECT_TRUE(poll(device).empty());
        EXPECT_EQ(device.stop(), kDeviceOk);
    }
}

// Regression: a session start without a JACK server tried to reach it twice (once making the
// input, once more listing its ports) and printed libjack's complaint block each time.
TEST(MidiWithoutServerTest, SessionStartTriesTheServerOnceAndSaysWhyInOneLine) {
    test_services::JackLock jackTurn;
    ASSERT_TRUE(jackTurn.held()) << jackTurn.error();
    const std::string absent = "gantrix-absent-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", absent.c_str(), 1);
    MidiDevice device(0, MidiBackend::jack);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(device.start(), kDeviceOk);
    StreamWriter::shared().flush();  // the streams are written on their own thread
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(device.midiInput().receiving());
    EXPECT_EQ(listMidiInputPorts(MidiBackend::jack), std::nullopt);
    // The client that watches the server is made first and fails quietly, sparing RtMidi's
    // warning.
    EXPECT_EQ(occurrences(log, "JACK server not running"), 0u) << log;
    EXPECT_EQ(occurrences(log, "Cannot connect to server"), 0u) << "libjack's own lines: " << log;
    EXPECT_EQ(occurrences(log,
                          "MIDI: input port 0 on Jack not available: no JACK server running; "
                          "reception starts when it is there\n"),
              1u)
        << log;
    EXPECT_EQ(device.stop(), kDeviceOk);
}

}  // namespace
}  // namespace gantrix
