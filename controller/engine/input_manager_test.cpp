#include "controller/engine/input_manager.h"
#include "controller/diag/stream_writer.h"
#include "controller/diag/trace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "controller/engine/cycle_clock.h"
#include "controller/engine/network_sink.h"
#include "controller/engine/packet_log_sink.h"
#include "controller/engine/polling_cycle.h"
#include "controller/engine/testing/fake_cycle_time.h"
#include "controller/engine/testing/udp_receiver.h"
#include "controller/input/midi_control.h"
#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What every scripted device and sink did, in order, as seen from the polling thread.
class Journal {
public:
    void add(std::string entry) {
        std::lock_guard lock(guard_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> entries() const {
        std::lock_guard lock(guard_);
        return entries_;
    }
    int count(const std::string& entry) const {
        std::lock_guard lock(guard_);
        return static_cast<int>(std::count(entries_.begin(), entries_.end(), entry));
    }

private:
    mutable std::mutex guard_;
    std::vector<std::string> entries_;
};

// A device that reports scripted events: each poll hands out the next cycle's events, if any.
class ScriptedDevice : public InputDevice {
public:
    ScriptedDevice(std::string name, Journal& journal)
        : name_(std::move(name)), journal_(journal) {}

    void script(std::vector<InputEvent> cycle) {
        std::lock_guard lock(guard_);
        cycles_.push_back(std::move(cycle));
    }
    int start() override {
        journal_.add(name_ + ".start");
        return 1;
    }
    int stop() override {
        journal_.add(name_ + ".stop");
        return 0;
    }
    int poll(EventList& events) override {
        ++polls;
        std::lock_guard lock(guard_);
        if (!cycles_.empty()) {
            events.insert(events.end(), cycles_.front().begin(), cycles_.front().end());
            cycles_.pop_front();
        }
        return static_cast<int>(events.size());
    }
    bool scriptDone() const {
        std::lock_guard lock(guard_);
        return cycles_.empty();
    }
    // What currentValues reports: the controls held since before the run.
    void rest(std::vector<InputEvent> values) {
        std::lock_guard lock(guard_);
        resting_ = std::move(values);
    }
    void currentValues(EventList& values) const override {
        std::lock_guard lock(guard_);
        values.insert(values.end(), resting_.begin(), resting_.end());
    }
    void setLogging(bool sessionLines) override {
        if (!sessionLines)
            journal_.add(name_ + ".quiet");
    }
    std::atomic<int> polls{0};

private:
    std::string name_;
    Journal& journal_;
    mutable std::mutex guard_;
    std::deque<std::vector<InputEvent>> cycles_;
    std::vector<InputEvent> resting_;
};

class RecordingSink : public OutputSink {
public:
    RecordingSink(std::string name, Journal& journal) : name_(std::move(name)), journal_(journal) {}
    bool open() override {
        journal_.add(name_ + ".open");
        return true;
    }
    bool close() override {
        journal_.add(name_ + ".close");
        return true;
    }
    bool send(const Frame& frame) override {
        journal_.add(name_ + ".send");
        std::lock_guard lock(guard_);
        frames_.push_back(frame);
        return true;
    }
    std::vector<Batch> batches() const {
        std::lock_guard lock(guard_);
        std::vector<Batch> records;
        for (const Frame& frame : frames_) records.push_back(frame.records);
        return records;
    }
    std::vector<Frame> frames() const {
        std::lock_guard lock(guard_);
        return frames_;
    }

private:
    std::string name_;
    Journal& journal_;
    mutable std::mutex guard_;
    std::vector<Frame> frames_;
};

// Waits (bounded) until the polling thread has done what a test waits for.
bool eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

std::string readFile(const fs::path& path) {
    flushLogs();  // the log writer writes on its own thread
    return test_services::readFile(path);
}

constexpr SendPacing kFixedCycle{true, SendPacing::kDefaultMaxRate};

class InputManagerTest : public ::testing::Test {
protected:
    // The scripted devices hand out one cycle's events per poll: on the fixed cycle each is one
    // packet (send_on_input_test shows the pacing on input).
    void SetUp() override {
        setenv("XDG_STATE_HOME", folder.c_str(), 1);
        manager.usePacing(kFixedCycle);
    }
    void TearDown() override { manager.stop(); }
    std::string debugLog() const { return readFile(folder / "gantrix" / "debug.txt"); }

    test_services::TempFolder temp{"manager"};
    fs::path folder{temp.path()};
    Journal journal;
    MappingTable table;
    Destinations destinations;
    InputManager manager{table, destinations};
};

const InputEvent kSpacePressed{2, 0, 57, 1.0f};
const InputEvent kSpaceReleased{2, 0, 57, 0.0f};
const InputEvent kButton1{1, 1, 20, 100.0f};

TEST_F(InputManagerTest, DevicesStartBeforeSinksOpenAndSinksCloseBeforeDevicesStop) {
    ScriptedDevice keyboard("keyboard", journal), joystick("joystick", journal);
    RecordingSink log("log", journal), net("net", journal);
    EXPECT_EQ(manager.addDevice(keyboard), 1);
    EXPECT_EQ(manager.addDevice(joystick), 2);
    EXPECT_EQ(destinations.add(log), 1);
    EXPECT_EQ(destinations.add(net), 2);

    manager.start();
    manager.stop();  // at once: one whole cycle still runs
    EXPECT_GE(keyboard.polls.load(), 1);
    EXPECT_EQ(journal.entries(), (std::vector<std::string>{
                                     "keyboard.start", "joystick.start", "log.open", "net.open",
                                     "log.close", "net.close", "keyboard.stop", "joystick.stop"}));
}

TEST_F(InputManagerTest, EveryEventIsTracedAndOnlyLinkedOnesAreSentOncePerSink) {
    ScriptedDevice keyboard("keyboard", journal);
    RecordingSink first("first", journal), second("second", journal);
    manager.addDevice(keyboard);
    destinations.add(first);
    destinations.add(second);
    table.insert(InputKey(2, 0, 57), TargetKey(-1, 12, 123));

    keyboard.script({kSpacePressed, kButton1});  // one linked, one not
    keyboard.script({});                         // a quiet cycle
    keyboard.script({kButton1});                 // unlinked only
    keyboard.script({kSpaceReleased});
    const int32_t batchesBefore = BatchCounter::current();
    manager.start();
    ASSERT_TRUE(eventually([&] { return keyboard.scriptDone() && keyboard.polls > 5; }));
    manager.stop();

    const Batch expectedFirst{{-1, 12, 123, 1.0}};
    const Batch expectedSecond{{-1, 12, 123, 0.0}};
    for (const RecordingSink* sink : {&first, &second}) {
        EXPECT_EQ(sink->batches(), (std::vector<Batch>{expectedFirst, expectedSecond}));
    }
    EXPECT_EQ(BatchCounter::current() - batchesBefore, 2);  // one per batch, not per sink

    // One trace line (and the empty line its format ends with) per event, linked or not, after
    // the one line that tells how the polling thread is scheduled.
    std::string log = debugLog();
    if (log.rfind("Polling thread: ", 0) == 0)
        log.erase(0, log.find('\n') + 1);
    EXPECT_EQ(log,
              "- Input:  Type: 2  ID: 0  Channel: 57  Value: 1.0\n\n"
              "- Input:  Type: 1  ID: 1  Channel: 20  Value: 100.0\n\n"
              "- Input:  Type: 1  ID: 1  Channel: 20  Value: 100.0\n\n"
              "- Input:  Type: 2  ID: 0  Channel: 57  Value: 0.0\n\n");
}

TEST_F(InputManagerTest, ACycleWithoutRecordsSendsAndPrintsNothing) {
    ScriptedDevice keyboard("keyboard", journal);
    RecordingSink sink("sink", journal);
    manager.addDevice(keyboard);
    destinations.add(sink);
    keyboard.script({kButton1});
    ::testing::internal::CaptureStderr();
    manager.start();
    ASSERT_TRUE(eventually([&] { return keyboard.polls > 3; }));
    manager.stop();
    StreamWriter::shared().flush();  // the streams are written on their own thread
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(journal.count("sink.send"), 0);
}

// A preview or a take recorder started mid-show joins it: opened before the next frame, sent
// every frame from then on, closed with the session, and opened again by the next one.
TEST_F(InputManagerTest, SinkRegisteredDuringASessionJoinsAtTheNextCycle) {
    ScriptedDevice keyboard("keyboard", journal);
    RecordingSink early("early", journal), late("late", journal);
    manager.addDevice(keyboard);
    destinations.add(early);
    table.insert(InputKey(2, 0, 57), TargetKey(1, 0, 0));

    manager.start();
    ASSERT_TRUE(eventually([&] { return keyboard.polls > 0; }));
    destinations.add(late);
    ASSERT_TRUE(eventually([&] { return journal.count("late.open") == 1; }))
        << "a cycle without records must open it too";
    keyboard.script({kSpacePressed});
    ASSERT_TRUE(eventually([&] { return journal.count("late.send") == 1; }));
    EXPECT_EQ(journal.count("early.send"), 1);
    manager.stop();
    EXPECT_EQ(journal.count("late.open"), 1);
    EXPECT_EQ(journal.count("late.close"), 1);

    keyboard.script({kSpaceReleased});
    manager.start();
    ASSERT_TRUE(eventually([&] { return journal.count("late.send") == 2; }));
    manager.stop();
    EXPECT_EQ(journal.count("late.open"), 2);
    EXPECT_EQ(journal.count("late.close"), 2);
}

// Added and taken out again before the polling thread came round: never opened, never closed.
TEST_F(InputManagerTest, SinkAddedAndRemovedDuringASessionIsNeverOpened) {
    ScriptedDevice keyboard("keyboard", journal);
    RecordingSink passing("passing", journal);
    manager.addDevice(keyboard);
    manager.start();
    ASSERT_TRUE(eventually([&] { return keyboard.polls > 0; }));
    destinations.add(passing);
    destinations.remove(passing);
    const int polls = keyboard.polls;
    ASSERT_TRUE(eventually([&] { return keyboard.polls > polls + 2; }));
    manager.stop();
    EXPECT_EQ(journal.count("passing.open"), journal.count("passing.close"));
    EXPECT_EQ(journal.count("passing.send"), 0);
}

TEST_F(InputManagerTest, DeviceRegisteredDuringASessionIsPolledButNotStarted) {
    ScriptedDevice first("first", journal), added("added", journal);
    manager.addDevice(first);
    manager.start();
    ASSERT_TRUE(eventually([&] { return first.polls > 0; }));
    manager.addDevice(added);
    ASSERT_TRUE(eventually([&] { return added.polls > 0; }));
    manager.stop();
    EXPECT_EQ(journal.count("added.start"), 0);
    EXPECT_EQ(journal.count("added.stop"), 0);
}

TEST_F(InputManagerTest, StartWhileRunningRestartsEverythingAndTheLogStartsAfresh) {
    ScriptedDevice keyboard("keyboard", journal);
    PacketLogSink log((folder / "packetlog.txt").string());
    manager.addDevice(keyboard);
    destinations.add(log);
    table.insert(InputKey(2, 0, 57), TargetKey(3, 1, 7));

    keyboard.script({kSpacePressed});
    manager.start();
    ASSERT_TRUE(eventually([&] { return keyboard.scriptDone(); }));
    keyboard.script({kSpaceReleased});
    manager.start();  // stops the running session first
    ASSERT_TRUE(eventually([&] { return keyboard.scriptDone() && keyboard.polls > 3; }));
    manager.stop();

    EXPECT_EQ(journal.count("keyboard.start"), 2);
    EXPECT_EQ(journal.count("keyboard.stop"), 2);
    const std::string packets = readFile(folder / "packetlog.txt");
    // The first session's press may or may not have been polled before the restart; the second
    // session's log holds only its own packets either way.
    EXPECT_EQ(packets, "logfile started!\n\n{03:01:07:0.0;}\n");
}

std::optional<float> liveValue(const InputManager& manager, InputKey key) {
    LiveValues::Table table;
    manager.liveValues().readInto(table);
    return LiveValues::find(table, key);
}

// Polling only to show values: the devices start quietly, the live values follow them (a control
// held still shows where it rests), and no sink opens, nothing is traced, nothing sent.
TEST_F(InputManagerTest, ListeningShowsLiveValuesAndWritesNoSessionLines) {
    ScriptedDevice joystick("joystick", journal);
    RecordingSink log("log", journal);
    manager.addDevice(joystick);
    destinations.add(log);
    table.insert(InputKey(1, 1, 20), TargetKey(1, 0, 0));
    const InputKey xAxis(1, 1, 0);
    joystick.rest({{1, 1, 0, -30.0f}});

    manager.startListening(InputManager::ListenFor::liveValues);
    ASSERT_TRUE(manager.isListening());
    EXPECT_TRUE(eventually([&] { return liveValue(manager, xAxis) == -30.0f; }));
    joystick.script({kButton1, {1, 1, 0, 55.0f}});
    EXPECT_TRUE(eventually([&] { return liveValue(manager, xAxis) == 55.0f; }));
    EXPECT_EQ(liveValue(manager, InputKey(1, 1, 20)), 100.0f);
    manager.stopListening(InputManager::ListenFor::liveValues);
    EXPECT_FALSE(manager.isListening());

    EXPECT_EQ(journal.entries(),
              (std::vector<std::string>{"joystick.quiet", "joystick.start", "joystick.stop"}));
    EXPECT_TRUE(log.batches().empty());
    EXPECT_EQ(debugLog().find("- Input:"), std::string::npos) << debugLog();
}

// Learning and the live values ask for polling each for itself: one ending leaves the other's;
// a session takes over the polling (loudly, forgetting what listening read), and stop() ends all.
TEST_F(InputManagerTest, EachListeningReasonKeepsThePollingUntilItEnds) {
    using enum InputManager::ListenFor;
    ScriptedDevice joystick("joystick", journal);
    manager.addDevice(joystick);
    const InputKey button(1, 1, 20);

    manager.startListening(liveValues);
    manager.startListening(learning);
    manager.stopListening(liveValues);
    EXPECT_TRUE(manager.isListening()) << "learning still listens";
    joystick.script({kButton1});
    ASSERT_TRUE(eventually([&] { return liveValue(manager, button).has_value(); }));

    manager.start();  // the session takes over
    EXPECT_TRUE(manager.isRunning());
    EXPECT_FALSE(manager.isListening());
    EXPECT_TRUE(eventually([&] { return !liveValue(manager, button).has_value(); }))
        << "a new run starts without the former run's readings";
    manager.startListening(learning);  // noted only: the session polls
    EXPECT_TRUE(manager.isRunning());
    manager.stopListening(learning);
    EXPECT_TRUE(manager.isRunning()) << "a listening reason never ends a session";
    manager.stop();

    manager.startListening(learning);
    manager.stop();
    EXPECT_FALSE(manager.isListening());
    manager.startListening(liveValues);
    manager.stopListening(liveValues);
    EXPECT_FALSE(manager.isListening()) << "stop() forgot the learning reason";
    EXPECT_EQ(journal.count("joystick.quiet"), 3);
    EXPECT_EQ(journal.count("joystick.start"), 4);
}

// A scripted session of many busy cycles: when stop returns, debug.txt and packetlog.txt hold every
// line, in the cycles' order, with the texts the controller has always written.
TEST_F(InputManagerTest, EveryLogLineOfASessionIsInItsFileWhenStopReturns) {
    constexpr int kCycles = 300;
    constexpr int kEventsPerCycle = 5;
    ScriptedDevice joystick("joystick", journal);
    PacketLogSink log((folder / "packetlog.txt").string());
    manager.addDevice(joystick);
    destinations.add(log);
    for (int channel = 0; channel < kEventsPerCycle; ++channel)
        table.insert(InputKey(1, 0, int16_t(channel)), TargetKey(channel, 1, 2));

    std::string expectedTrace;
    std::string expectedPackets = "logfile started!\n\n";
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        std::vector<InputEvent> events;
        expectedPackets += '{';
        for (int channel = 0; channel < kEventsPerCycle; ++channel) {
            events.push_back({1, 0, int16_t(channel), float(cycle)});
            expectedTrace += "- Input:  Type: 1  ID: 0  Channel: " + std::to_string(channel) +
                             "  Value: " + std::to_string(cycle) + ".0\n\n";
            expectedPackets +=
                "0" + std::to_string(channel) + ":01:02:" + std::to_string(cycle) + ".0;";
        }
        expectedPackets += "}\n";
        joystick.script(std::move(events));
    }
    // The writer writes nothing by itself meanwhile: what is in the files is what stop wrote.
    LogWriter::shared().holdForTests(true);
    manager.start();
    ASSERT_TRUE(eventually([&] { return joystick.scriptDone(); }));
    manager.stop();
    LogWriter::shared().holdForTests(false);

    // Read as they are, without asking the writer for anything.
    auto asWritten = [](const fs::path& path) {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    std::string trace = asWritten(folder / "gantrix" / "debug.txt");
    if (trace.rfind("Polling thread: ", 0) == 0)
        trace.erase(0, trace.find('\n') + 1);
    EXPECT_EQ(trace, expectedTrace);
    EXPECT_EQ(asWritten(folder / "packetlog.txt"), expectedPackets);
}

TEST_F(InputManagerTest, LinkMadeDuringASessionTakesEffectAtTheNextLookup) {
    ScriptedDevice keyboard("keyboard", journal);
    RecordingSink sink("sink", journal);
    manager.addDevice(keyboard);
    destinations.add(sink);
    manager.start();
    keyboard.script({kSpacePressed});
    ASSERT_TRUE(eventually([&] { return keyboard.scriptDone() && keyboard.polls > 2; }));
    table.insert(InputKey(2, 0, 57), TargetKey(4, 0, 2));
    keyboard.script({kSpaceReleased});
    ASSERT_TRUE(eventually([&] { return journal.count("sink.send") == 1; }));
    manager.stop();
    EXPECT_EQ(sink.batches(), (std::vector<Batch>{{{4, 0, 2, 0.0}}}));
}

TEST_F(InputManagerTest, ASessionReachesARealReceiverOverUdp) {
    testing::UdpReceiver receiver;
    ScriptedDevice joystick("joystick", journal);
    NetworkSink sink("127.0.0.1", receiver.port());
    manager.addDevice(joystick);
    destinations.add(sink);
    table.insert(InputKey(1, 1, 20), TargetKey(2, 5, 1));
    table.insert(InputKey(2, 0, 57), TargetKey(1, 0, 3));
    joystick.script({kButton1, kSpacePressed});

    ::testing::internal::CaptureStdout();
    manager.start();
    const auto datagram = receiver.receive();
    manager.stop();
    StreamWriter::shared().flush();  // the streams are written on their own thread
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(datagram.has_value());
    EXPECT_EQ(*datagram, "{02:05:01:100.0;01:00:03:1.0;}");
}

// A fader moved fast sends several changes of one control within one 10 ms cycle: each one is a
// record of the cycle's packet, in arrival order, none folded into the last.
TEST_F(InputManagerTest, ChangesOfOneControlWithinOneCycleAllReachThePacketInOrder) {
    testing::UdpReceiver receiver;
    ScriptedDevice midi("midi", journal);
    NetworkSink sink("127.0.0.1", receiver.port());
    manager.addDevice(midi);
    destinations.add(sink);
    table.insert(InputKey(0, 0, 1), TargetKey(0, 0, 1));
    midi.script({{0, 0, 1, -100.0f, 0}, {0, 0, 1, -98.4f, 0}, {0, 0, 1, -96.9f, 0}});

    ::testing::internal::CaptureStdout();
    manager.start();
    const auto datagram = receiver.receive();
    manager.stop();
    StreamWriter::shared().flush();  // the streams are written on their own thread
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(datagram.value_or("(none)"), "{00:00:01:-100.0;00:00:01:-98.4;00:00:01:-96.9;}");
}

// A MIDI message of a named control goes to the link of that control, with the control's own
// value (all 14 bits of a bend), and to the link of its whole channel; the polling cycle looks
// each event up under its control before its channel.
TEST_F(InputManagerTest, AMidiControlReachesItsOwnLinkAndItsChannelsLink) {
    const uint16_t cc21 = MidiControl{MidiControl::Kind::cc, 21}.code();
    const uint16_t bend = MidiControl{MidiControl::Kind::bend, 0}.code();
    ScriptedDevice midi("midi", journal);
    RecordingSink sink("sink", journal);
    manager.addDevice(midi);
    destinations.add(sink);
    table.insert(InputKey(kMidiDevice, 0, 1, cc21), TargetKey(1, 0, 1));
    table.insert(InputKey(kMidiDevice, 0, 1, bend), TargetKey(1, 0, 3));
    table.insert(InputKey(kMidiDevice, 0, 1), TargetKey(1, 0, 9));
    table.insert(InputKey(kMidiDevice, 0, 2, cc21), TargetKey(2, 0, 1));
    const auto message = [](int16_t channel, uint16_t control, float value, float own) {
        InputEvent event{kMidiDevice, 0, channel, value};
        event.control = control;
        event.controlValue = own;
        return event;
    };
    midi.script({message(1, cc21, 40.0f, 40.0f), message(1, bend, 100.0f, 12.5f),
                 message(1, MidiControl{MidiControl::Kind::cc, 22}.code(), 7.0f, 7.0f),
                 message(3, cc21, 5.0f, 5.0f)});

    ::testing::internal::CaptureStderr();
    manager.start();
    EXPECT_TRUE(eventually([&sink] { return !sink.batches().empty(); }));
    manager.stop();
    ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(sink.batches().empty());
    EXPECT_EQ(
        sink.batches().front(),
        (Batch{
            {1, 0, 1, 40.0}, {1, 0, 9, 40.0}, {1, 0, 3, 12.5}, {1, 0, 9, 100.0}, {1, 0, 9, 7.0}}));
}

TEST_F(InputManagerTest, StopWhenIdleAndRepeatedSessionsAreHarmless) {
    ScriptedDevice keyboard("keyboard", journal);
    manager.addDevice(keyboard);
    manager.stop();
    EXPECT_FALSE(manager.isRunning());
    for (int i = 0; i < 5; ++i) {
        manager.start();
        EXPECT_TRUE(manager.isRunning());
        manager.stop();
        EXPECT_FALSE(manager.isRunning());
    }
    EXPECT_EQ(journal.count("keyboard.start"), 5);
    EXPECT_EQ(journal.count("keyboard.stop"), 5);
}

// A scripted device that also notes which thread stops it and when it was destroyed.
class TrackedDevice : public ScriptedDevice {
public:
    using ScriptedDevice::ScriptedDevice;
    int stop() override {
        stoppedOn = std::this_thread::get_id();
        return ScriptedDevice::stop();
    }
    std::thread::id stoppedOn;
};

TEST_F(InputManagerTest, DeviceAndSinkRemovedBetweenSessionsTakeNoPartInTheNext) {
    ScriptedDevice keyboard("keyboard", journal);
    auto joystick = std::make_unique<ScriptedDevice>("joystick", journal);
    RecordingSink kept("kept", journal);
    auto dropped = std::make_unique<RecordingSink>("dropped", journal);
    manager.addDevice(keyboard);
    manager.addDevice(*joystick);
    destinations.add(kept);
    destinations.add(*dropped);
    table.insert(InputKey(2, 0, 57), TargetKey(1, 0, 0));
    manager.start();
    manager.stop();

    EXPECT_TRUE(manager.removeDevice(*joystick));
    EXPECT_TRUE(destinations.remove(*dropped));
    EXPECT_FALSE(manager.removeDevice(*joystick));  // only once
    EXPECT_FALSE(destinations.remove(*dropped));
    EXPECT_EQ(manager.deviceCount(), 1);
    EXPECT_EQ(destinations.count(), 1);
    joystick.reset();  // the owner may destroy them now
    dropped.reset();

    keyboard.script({kSpacePressed});
    manager.start();
    ASSERT_TRUE(eventually([&] { return journal.count("kept.send") == 1; }));
    manager.stop();
    EXPECT_EQ(journal.count("joystick.start"), 1);
    EXPECT_EQ(journal.count("dropped.open"), 1);
    EXPECT_EQ(journal.count("keyboard.start"), 2);
    EXPECT_EQ(journal.count("kept.open"), 2);
}

TEST_F(InputManagerTest, DeviceAndSinkRemovedDuringASessionAreReleasedBeforeTheCallReturns) {
    ScriptedDevice keyboard("keyboard", journal);
    auto joystick = std::make_unique<TrackedDevice>("joystick", journal);
    RecordingSink kept("kept", journal);
    auto dropped = std::make_unique<RecordingSink>("dropped", journal);
    manager.addDevice(keyboard);
    manager.addDevice(*joystick);
    destinations.add(kept);
    destinations.add(*dropped);
    table.insert(InputKey(2, 0, 57), TargetKey(1, 0, 0));
    table.insert(InputKey(1, 1, 20), TargetKey(2, 0, 0));

    manager.start();
    joystick->script({kButton1});
    ASSERT_TRUE(eventually([&] { return journal.count("dropped.send") == 1; }));

    ASSERT_TRUE(manager.removeDevice(*joystick));
    // Stopped by the session's own thread, before the call returned.
    EXPECT_EQ(journal.count("joystick.stop"), 1);
    EXPECT_NE(joystick->stoppedOn, std::thread::id());
    EXPECT_NE(joystick->stoppedOn, std::this_thread::get_id());
    ASSERT_TRUE(destinations.remove(*dropped));
    EXPECT_EQ(journal.count("dropped.close"), 1);
    // Destroyed while the session runs on: a later use would be a use after free (ASan, TSan).
    joystick.reset();
    dropped.reset();

    keyboard.script({kSpacePressed});
    ASSERT_TRUE(eventually([&] { return journal.count("kept.send") == 2; }));
    manager.stop();
    EXPECT_EQ(journal.count("dropped.send"), 1);
    EXPECT_EQ(journal.count("dropped.close"), 1);
    EXPECT_EQ(journal.count("joystick.stop"), 1);
    EXPECT_EQ(journal.entries().back(), "keyboard.stop");
}

TEST_F(InputManagerTest, DeviceAddedAndRemovedDuringASessionIsNeverStarted) {
    ScriptedDevice first("first", journal), added("added", journal);
    manager.addDevice(first);
    manager.start();
    ASSERT_TRUE(eventually([&] { return first.polls > 0; }));
    manager.addDevice(added);
    ASSERT_TRUE(eventually([&] { return added.polls > 0; }));
    ASSERT_TRUE(manager.removeDevice(added));
    const int polls = added.polls;
    ASSERT_TRUE(eventually([&] { return first.polls > polls + 3; }));
    manager.stop();
    EXPECT_EQ(added.polls, polls);
    EXPECT_EQ(journal.count("added.start"), 0);
    EXPECT_EQ(journal.count("added.stop"), 0);
}

// The polling thread asks for real-time scheduling at every session but says how it went once.
TEST_F(InputManagerTest, TheSchedulingOfThePollingThreadIsLoggedOncePerProcess) {
    ScriptedDevice keyboard("keyboard", journal);
    manager.addDevice(keyboard);
    for (int session = 0; session < 3; ++session) {
        manager.start();
        ASSERT_TRUE(eventually([&] { return keyboard.polls > session; }));
        manager.stop();
    }
    const std::string log = debugLog();
    size_t lines = 0;
    for (size_t at = log.find("Polling thread: "); at != std::string::npos;
         at = log.find("Polling thread: ", at + 1)) {
        ++lines;
    }
    EXPECT_LE(lines, 1u) << log;
}

// The cycle's clock keeps its phase: each deadline is the previous one plus a period, whatever the
// work in between took, so late cycles run at once until the loop is back on time; only a stall of
// the catch-up limit or more drops deadlines. Worked out without sleeping (period 10, limit 5
// periods, times in the same unit).
// A device whose presence changes as the test scripts it; the change takes effect at a poll, on
// the polling thread, as a real device's does.
class ComingAndGoingDevice : public InputDevice {
public:
    explicit ComingAndGoingDevice(std::string device) { presence_.device = std::move(device); }
    void becomes(bool present, std::string name, std::string reason = "") {
        std::lock_guard lock(guard_);
        next_.push_back({presence_.device, present, std::move(name), std::move(reason)});
    }
    int start() override { return 0; }
    int stop() override { return 0; }
    int poll(EventList& events) override {
        std::lock_guard lock(guard_);
        if (!next_.empty()) {
            presence_ = next_.front();
            next_.pop_front();
        }
        ++polls;
        return static_cast<int>(events.size());
    }
    const DevicePresence& presence() const override { return presence_; }
    std::atomic<int> polls{0};

private:
    std::mutex guard_;  // guards next_: the test scripts, the polling thread takes
    std::deque<DevicePresence> next_;
    DevicePresence presence_;  // polling thread only once started
};

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Every change of a device's presence is published for the window and written to the debug log
// once, however many cycles it lasts; a device that cannot tell is listed but never logged.
TEST_F(InputManagerTest, PresenceChangesArePublishedAndLoggedOnce) {
    ComingAndGoingDevice pad("Joystick 0");
    ScriptedDevice silent("keyboard", journal);
    manager.addDevice(pad);
    manager.addDevice(silent);
    pad.becomes(true, "Pad");
    const auto published = [&](const DevicePresence& expected) {
        return eventually([&] {
            const auto entries = manager.devicePresence().snapshot().entries;
            return entries.size() == 2 && entries[0].device == &pad &&
                   entries[0].presence == expected && entries[1].device == &silent &&
                   entries[1].presence == DevicePresence{};
        });
    };
    manager.start();
    EXPECT_TRUE(published({"Joystick 0", true, "Pad", ""}));
    pad.becomes(false, "Pad", "unplugged");
    EXPECT_TRUE(published({"Joystick 0", false, "Pad", "unplugged"}));
    const uint64_t version = manager.devicePresence().version();
    const int polls = pad.polls;
    ASSERT_TRUE(eventually([&] { return pad.polls > polls + 3; }));
    EXPECT_EQ(manager.devicePresence().version(), version) << "nothing new, nothing published";
    pad.becomes(true, "Pad");
    EXPECT_TRUE(published({"Joystick 0", true, "Pad", ""}));
    manager.stop();

    const std::string log = debugLog();
    EXPECT_EQ(occurrences(log, "Device Joystick 0: connected (Pad)\n"), 2u) << log;
    EXPECT_EQ(occurrences(log, "Device Joystick 0: unplugged (Pad)\n"), 1u) << log;
    EXPECT_EQ(occurrences(log, "Device "), 3u) << log;
    EXPECT_EQ(manager.devicePresence().snapshot().entries.size(), 2u) << "kept after the session";

    // Listening publishes the same, without a line in the log.
    manager.startListening(InputManager::ListenFor::learning);
    pad.becomes(false, "Pad", "unplugged");
    EXPECT_TRUE(published({"Joystick 0", false, "Pad", "unplugged"}));
    manager.stop();
    EXPECT_EQ(occurrences(debugLog(), "Device "), 3u);
}

// A device on a fake clock: each poll is one cycle's work (1 ms; 25 ms on cycle 2, which makes
// the cycles after it late) and reports the space key with the cycle's number, except on cycle 1.
class TimedDevice : public InputDevice {
public:
    explicit TimedDevice(testing::FakeCycleTime& time) : time_(time) {}
    int start() override { return 1; }
    int stop() override { return 0; }
    int poll(EventList& events) override {
        const int cycle = polls++;
        time_.pass(cycle == 2 ? 25ms : 1ms);
        if (cycle != 1)
            events.push_back({2, 0, 57, static_cast<float>(cycle)});
        return static_cast<int>(events.size());
    }
    std::atomic<int> polls{0};

private:
    testing::FakeCycleTime& time_;
};

// Each frame carries its cycle's number and the clock's deadline for it (late cycles included),
// and cycles without records count though they send no frame.
TEST(PollingFramesTest, FramesCarryTheirCycleNumberAndScheduledTime) {
    constexpr int64_t kStart = 5'000'000'000;
    constexpr int64_t kPeriod = 10'000'000;
    testing::FakeCycleTime time(kStart, 500us);
    MappingTable table;
    table.insert(InputKey(2, 0, 57), TargetKey(1, 0, 3));
    Destinations destinations;
    InputManager manager(table, destinations, time);
    manager.usePacing(kFixedCycle);
    Journal journal;
    TimedDevice device(time);
    RecordingSink sink("sink", journal);
    manager.addDevice(device);
    destinations.add(sink);
    manager.start();
    ASSERT_TRUE(eventually([&] { return device.polls > 8; }));
    manager.stop();

    const std::vector<Frame> frames = sink.frames();
    ASSERT_GE(frames.size(), 6u);
    const uint64_t expectedCycles[] = {0, 2, 3, 4, 5, 6};
    for (size_t i = 0; i < 6; ++i) {
        const Frame& frame = frames[i];
        const uint64_t cycle = expectedCycles[i];
        SCOPED_TRACE(cycle);
        EXPECT_EQ(frame.cycle, cycle);
        EXPECT_EQ(frame.scheduledAt, kStart + static_cast<int64_t>(cycle) * kPeriod);
        EXPECT_EQ(frame.sessionTime, static_cast<int64_t>(cycle) * kPeriod);
        EXPECT_EQ(frame.records, (Batch{{1, 0, 3, static_cast<double>(cycle)}}));
    }
}

// A take player's stand-in: every cycle it adds a record for a part the keyboard drives and one
// for a part of its own, and counts the cycles it was asked in.
class PlayingSource : public FrameSource {
public:
    void addRecords(Frame& frame) override {
        ++calls;
        frame.records.push_back({1, 0, 3, 50.0});
        frame.records.push_back({4, 4, 4, 0.5});
    }
    std::atomic<int> calls{0};
};

// A source's records join the live ones in the cycle's one packet; for a part a device drives in
// that cycle the live reading wins. Once removeSource returns, the source is never asked again.
TEST_F(InputManagerTest, FrameSourceRecordsJoinTheLiveOnesAndTheLiveOnesWin) {
    testing::UdpReceiver receiver;
    ScriptedDevice keyboard("keyboard", journal);
    NetworkSink network("127.0.0.1", receiver.port());
    PlayingSource source;
    manager.addDevice(keyboard);
    manager.addSource(source);
    destinations.add(network);
    table.insert(InputKey(2, 0, 57), TargetKey(1, 0, 3));
    keyboard.script({kSpacePressed});

    ::testing::internal::CaptureStdout();
    manager.start();
    const auto first = receiver.receive();
    const auto second = receiver.receive();
    EXPECT_TRUE(manager.removeSource(source));
    const int calls = source.calls;
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(source.calls, calls);
    manager.stop();
    StreamWriter::shared().flush();
    ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(first.has_value());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(*first, "{01:00:03:1.0;04:04:04:0.5;}");    // the keyboard's, then the source's own
    EXPECT_EQ(*second, "{01:00:03:50.0;04:04:04:0.5;}");  // no live reading: the source's both
    EXPECT_FALSE(manager.removeSource(source));
}

TEST(CycleClockTest, DeadlinesStayOnTheirPhase) {
    struct Case {
        int64_t deadline, now;
        CycleStep expected;
    };
    const Case cases[] = {
        {100, 93, {100, 110, 0}},   // early: sleep until the deadline
        {100, 100, {100, 110, 0}},  // on time
        {100, 107, {100, 110, 0}},  // late: run at once, the next deadline does not move
        {100, 125, {100, 110, 0}},  // two periods behind: run at once, catching up
        {100, 149, {100, 110, 0}},  // just within the limit: still catching up
        {100, 150, {150, 160, 5}},  // at the limit: five deadlines dropped, back on the grid
        {100, 1237, {1230, 1240, 113}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.now);
        const CycleStep step = planCycle(c.deadline, c.now, 10, 5);
        EXPECT_EQ(step.wakeAt, c.expected.wakeAt);
        EXPECT_EQ(step.nextDeadline, c.expected.nextDeadline);
        EXPECT_EQ(step.dropped, c.expected.dropped);
    }
}

TEST(KeyTypesTest, AreTriviallyCopyableValues) {
    static_assert(std::is_trivially_copyable_v<InputKey>);
    static_assert(std::is_trivially_copyable_v<TargetKey>);
    static_assert(sizeof(InputKey) == sizeof(uint64_t));
    static_assert(sizeof(TargetKey) == 3 * sizeof(int16_t));
    constexpr InputKey key(-1, 300, 7);
    EXPECT_EQ(key.type(), 255u);
    EXPECT_EQ(key.id(), 300u & 0xFFu);
    EXPECT_EQ(key.channel(), 7u);
    EXPECT_EQ(key.control(), 0u);
    // A named control sorts after every key of the whole-controller range, and drops back to its
    // channel's key.
    constexpr InputKey cc(0, 0, 1, 0x115);
    EXPECT_EQ(cc.control(), 0x115u);
    EXPECT_LT(InputKey(2, 255, 255), cc);
    EXPECT_EQ(cc.wholeChannel(), InputKey(0, 0, 1));
}

}  // namespace
}  // namespace gantrix
