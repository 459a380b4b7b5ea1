// The polling thread's work per cycle, as a share of its 10 ms period, for a cycle of 60 linked
// events put in the cycle's frame (reused, as the polling thread does) and handed to the session's
// destinations with two sinks (loopback UDP and the packet log), with (goal: at most 0.1%) and
// without the per-event trace, and with every link shaped (inverted, dead zone, output range,
// curve; goal: below 1%); the same cycle to a packet destination and an OSC destination together
// (numbered and named addresses; goal: below 1%); an idle cycle with the keyboard device on a
// private X server (goal: at most 0.2%); the cost of one shaping, of MappingTable lookups and of
// packet encoding. Then a whole session of 60 s (--interval-seconds N to change) with the keyboard
// and a linked event every cycle, while another process writes to the disk that holds the logs: the
// intervals between the datagrams the receiver gets (goal: p99.9 at most 11 ms) and, on the
// sender's side, when they were sent, when their cycles started and how long the polling thread
// worked on each, with its page faults; and as a baseline the poll intervals of a session that
// writes nothing, under the same load (what the machine alone costs).
//
// "period_share_pct" is the cycle's work as a percentage of 10 ms. The log writer is flushed
// outside the timed part every few hundred cycles, as at most a cycle's lines come per 10 ms in a
// show ("dropped_lines" must stay 0).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "controller/diag/log_writer.h"
#include "controller/diag/trace.h"
#include "controller/engine/destinations.h"
#include "controller/engine/encode_packet.h"
#include "controller/engine/frame.h"
#include "controller/engine/input_manager.h"
#include "controller/engine/network_sink.h"
#include "controller/engine/osc_sink.h"
#include "controller/engine/packet_log_sink.h"
#include "controller/engine/polling_cycle.h"
#include "controller/engine/testing/udp_receiver.h"
#include "controller/input/device_status.h"
#include "controller/input/input_subsystem.h"
#include "controller/input/keyboard_device.h"
#include "tools/testing/xvfb_server.h"

namespace {

using namespace gantrix;

constexpr int kEvents = 60;
const double kPeriodSeconds = 0.010;

// Runs `cycle` once per iteration and reports its mean wall time as a share of the period.
template <typename Cycle>
void measureCycles(benchmark::State& state, Cycle&& cycle) {
    flushLogs();
    const std::uint64_t droppedBefore = LogWriter::shared().droppedLines();
    double seconds = 0.0;
    std::int64_t cycles = 0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        cycle();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        if (++cycles % 256 == 0)
            flushLogs();  // not timed: the writer keeps up with a real 10 ms cycle
    }
    flushLogs();
    state.counters["period_share_pct"] =
        100.0 * seconds / static_cast<double>(state.iterations()) / kPeriodSeconds;
    state.counters["dropped_lines"] =
        static_cast<double>(LogWriter::shared().droppedLines() - droppedBefore);
}

struct Rig {
    explicit Rig(bool shaped = false) : log(tempLogPath()), network("127.0.0.1", receiver.port()) {
        Shaping shaping;
        shaping.invert = true;
        shaping.deadzone = 0.08f;
        shaping.min = -50.0f;
        shaping.max = 50.0f;
        shaping.curve = 2.0f;
        for (int i = 0; i < kEvents; ++i) {
            const InputEvent event{1, int16_t(i / 20), int16_t(i % 20), float(i) - 30.0f};
            events.push_back(event);
            const InputKey key(event.type, event.id, event.channel);
            table.insert(key, TargetKey(1, int16_t(i), 2));
            if (shaped)
                table.setShaping(key, shaping);
        }
        destinations.add(log);
        destinations.add(network);
        // The "UDPClient connecting to" line would clutter the report: send it to /dev/null.
        std::fflush(stdout);
        const int savedStdout = ::dup(1);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 1);
        destinations.open();
        auto names = std::make_shared<TargetNames>();
        for (int i = 0; i < kEvents; ++i)
            names->add(1, int16_t(i), 2, "Puppet", "Joint " + std::to_string(i));
        oscNamed.useTargetNames(names);
        osc.open();
        oscNamed.open();
        std::fflush(stdout);
        ::dup2(savedStdout, 1);
        ::close(devNull);
        ::close(savedStdout);
    }
    ~Rig() {
        destinations.close();
        osc.close();
        oscNamed.close();
    }
    static std::string tempLogPath() {
        return (std::filesystem::temp_directory_path() / "gantrix-bench-packetlog.txt").string();
    }

    testing::UdpReceiver receiver;  // never read: the kernel drops what overflows its buffer
    MappingTable table;
    EventList events;
    PacketLogSink log;
    NetworkSink network;
    testing::UdpReceiver oscReceiver;  // never read either
    OscSink osc{"127.0.0.1", oscReceiver.port(), OscSink::Addresses::numbered};
    OscSink oscNamed{"127.0.0.1", oscReceiver.port(), OscSink::Addresses::named};
    Destinations destinations;  // the packet log and the network sink, as in a session
    Frame frame;                // reused by every cycle, as the polling thread's
};

// Starts the rig's frame for the next cycle, as the polling thread does.
Frame& nextFrame(Rig& rig) {
    Frame& frame = rig.frame;
    frame.records.clear();
    ++frame.cycle;
    frame.scheduledAt += 10'000'000;
    frame.sessionTime += 10'000'000;
    return frame;
}

void runCycle(Rig& rig, bool trace) {
    Frame& frame = nextFrame(rig);
    if (trace)
        traceEvents(rig.events);
    for (const InputEvent& event : rig.events) translateEvent(event, rig.table, frame.records);
    rig.destinations.send(frame);
    BatchCounter::printAndAdvance();
    benchmark::DoNotOptimize(frame.records.data());
}

void BM_CycleWithoutTrace(benchmark::State& state) {
    Rig rig;
    measureCycles(state, [&] { runCycle(rig, false); });
}
BENCHMARK(BM_CycleWithoutTrace);

// A session's cycle with the renderer's packets and OSC side by side: the packet log, the packet
// destination and one OSC destination (argument 0: numbered addresses, 1: named ones).
void BM_CycleToPacketsAndOsc(benchmark::State& state) {
    Rig rig;
    OscSink& osc = state.range(0) == 0 ? rig.osc : rig.oscNamed;
    measureCycles(state, [&] {
        Frame& frame = nextFrame(rig);
        for (const InputEvent& event : rig.events) translateEvent(event, rig.table, frame.records);
        rig.destinations.send(frame);
        osc.send(frame);
        BatchCounter::printAndAdvance();
        benchmark::DoNotOptimize(frame.records.data());
    });
}
BENCHMARK(BM_CycleToPacketsAndOsc)->Arg(0)->Arg(1);

// The OSC destination alone: one bundle of 60 messages built and sent.
void BM_OscSend(benchmark::State& state) {
    Rig rig;
    Frame& frame = nextFrame(rig);
    for (const InputEvent& event : rig.events) translateEvent(event, rig.table, frame.records);
    measureCycles(state, [&] { benchmark::DoNotOptimize(rig.osc.send(frame)); });
}
BENCHMARK(BM_OscSend);

void BM_CycleWithTrace(benchmark::State& state) {
    Rig rig;
    measureCycles(state, [&] { runCycle(rig, true); });
}
BENCHMARK(BM_CycleWithTrace);

void BM_CycleShapedWithoutTrace(benchmark::State& state) {
    Rig rig(true);
    measureCycles(state, [&] { runCycle(rig, false); });
}
BENCHMARK(BM_CycleShapedWithoutTrace);

void BM_ShapeValue(benchmark::State& state) {
    Shaping shaping;
    shaping.deadzone = 0.08f;
    shaping.curve = 2.0f;
    double value = -100.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(shapeValue(shaping, value));
        value = value >= 100.0 ? -100.0 : value + 0.7;
    }
}
BENCHMARK(BM_ShapeValue);

// Made by the first run of BM_IdleCycleWithKeyboard, ended by main while the X server still runs.
std::unique_ptr<KeyboardDevice> idleKeyboard;

// The polling thread's cycle when nothing happens: the keyboard's poll (a copy of the key states
// its reader's thread published, and its log line) and an empty trace and lookup.
void BM_IdleCycleWithKeyboard(benchmark::State& state) {
    // One keyboard for every run: the repetitions must not each connect to the X server again
    // (a connection refused on a loaded machine would give runs of different lengths).
    static const bool started = [] {
        idleKeyboard = std::make_unique<KeyboardDevice>(0);
        return idleKeyboard->start() == kKeyboardReady;
    }();
    if (!started) {
        state.SkipWithError("the keyboard did not start (no X server?)");
        return;
    }
    MappingTable table;
    EventList events;
    measureCycles(state, [&] {
        events.clear();
        Batch batch;
        idleKeyboard->poll(events);
        traceEvents(events);
        for (const InputEvent& event : events) translateEvent(event, table, batch);
        benchmark::DoNotOptimize(batch.data());
    });
}
BENCHMARK(BM_IdleCycleWithKeyboard);

void BM_MappingTableFind(benchmark::State& state) {
    MappingTable table;
    for (int i = 0; i < state.range(0); ++i) table.insert(InputKey(uint64_t(i * 3)), TargetKey());
    uint32_t key = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.lookup(InputKey(uint64_t{key})));
        key = (key + 7) % uint32_t(state.range(0) * 3);
    }
}
BENCHMARK(BM_MappingTableFind)->Arg(60)->Arg(1000);

void BM_EncodePacket(benchmark::State& state) {
    Batch batch;
    for (int i = 0; i < state.range(0); ++i) batch.push_back({1, i, 2, -100.0 + i * 3.3});
    for (auto _ : state) {
        PacketText packet;
        benchmark::DoNotOptimize(encodePacket(batch, packet));
        benchmark::DoNotOptimize(packet.size());
    }
}
BENCHMARK(BM_EncodePacket)->Arg(1)->Arg(50);

// What the polling thread notes at the start of each cycle of the datagram session: when, and
// how many page faults (minor and major) the thread has taken so far.
struct CycleStart {
    std::chrono::steady_clock::time_point at;
    long faults = 0;
};

// A device that reports one linked event every cycle, so every cycle sends a datagram. Given a
// list, it notes each cycle's start there (it is the session's first device).
class TickingDevice : public InputDevice {
public:
    explicit TickingDevice(std::vector<CycleStart>* starts = nullptr) : starts_(starts) {}
    int start() override { return 0; }
    int stop() override { return 0; }
    int poll(EventList& events) override {
        if (starts_ != nullptr) {
            rusage usage{};
            ::getrusage(RUSAGE_THREAD, &usage);
            starts_->push_back(
                {std::chrono::steady_clock::now(), usage.ru_minflt + usage.ru_majflt});
        }
        events.push_back({1, 0, 0, static_cast<float>(ticks++ % 200) - 100.0f});
        return 1;
    }

private:
    std::vector<CycleStart>* starts_;  // polling thread only while the session runs
    int ticks = 0;                     // polling thread only
};

// Notes when each batch was handed to the sinks (after the network sink's send).
class StampingSink : public OutputSink {
public:
    explicit StampingSink(std::vector<std::chrono::steady_clock::time_point>& stamps)
        : stamps_(stamps) {}
    bool open() override { return true; }
    bool close() override { return true; }
    bool send(const Frame&) override {
        stamps_.push_back(std::chrono::steady_clock::now());
        return true;
    }

private:
    std::vector<std::chrono::steady_clock::time_point>& stamps_;  // read after the session
};

// Notes when it is polled and reports nothing, so the session writes no log line.
class StampingDevice : public InputDevice {
public:
    explicit StampingDevice(std::vector<std::chrono::steady_clock::time_point>& stamps)
        : stamps_(stamps) {}
    int start() override { return 0; }
    int stop() override { return 0; }
    int poll(EventList&) override {
        stamps_.push_back(std::chrono::steady_clock::now());
        return 0;
    }

private:
    std::vector<std::chrono::steady_clock::time_point>& stamps_;  // read after the session
};

// Another process that keeps the disk busy: 1 MiB writes made durable one by one into a file in
// `folder`, started again every 256 MiB.
pid_t startDiskWriter(const std::filesystem::path& folder) {
    // Made before the fork: the child of a threaded process only makes system calls.
    const std::string path = (folder / "disk-writer.bin").string();
    std::vector<char> block(1 << 20, 'x');
    const pid_t child = ::fork();
    if (child != 0)
        return child;
    for (;;) {
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            ::_exit(1);
        for (int i = 0; i < 256; ++i) {
            if (::write(fd, block.data(), block.size()) < 0)
                ::_exit(1);
            ::fdatasync(fd);
        }
        ::close(fd);
    }
}

double percentile(const std::vector<double>& sorted, double share) {
    const size_t at = static_cast<size_t>(share * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(at, sorted.size() - 1)];
}

void printIntervals(const char* what,
                    const std::vector<std::chrono::steady_clock::time_point>& at) {
    if (at.size() < 3) {
        std::printf("  %s: too few (%zu)\n", what, at.size());
        return;
    }
    std::vector<double> intervals;
    for (size_t i = 1; i < at.size(); ++i)
        intervals.push_back(std::chrono::duration<double, std::milli>(at[i] - at[i - 1]).count());
    std::sort(intervals.begin(), intervals.end());
    std::printf("  %s: %zu intervals, p50 %.3f ms  p99 %.3f ms  p99.9 %.3f ms  max %.3f ms\n", what,
                intervals.size(), percentile(intervals, 0.50), percentile(intervals, 0.99),
                percentile(intervals, 0.999), intervals.back());
}

// Room for a session's stamps, touched once beforehand: the polling thread's first writes into
// fresh pages would otherwise count as its page faults.
template <typename Stamp>
void prefault(std::vector<Stamp>& stamps, double seconds) {
    stamps.resize(static_cast<size_t>(seconds * 120) + 16);
    stamps.clear();
}

// The machine's CPU time taken by the hypervisor for other guests ("steal", /proc/stat) and the
// whole CPU time, in clock ticks, so far.
std::pair<long long, long long> stealAndTotalTicks() {
    std::ifstream stat("/proc/stat");
    std::string cpu;
    long long total = 0, steal = 0, value = 0;
    stat >> cpu;
    for (int field = 0; field < 8 && stat >> value; ++field) {
        total += value;
        if (field == 7)
            steal = value;
    }
    return {steal, total};
}

// Where the late datagrams come from, on the sender's side: how late each cycle started (the
// intervals between cycle starts), how long the polling thread took from the start to the end of
// the send, and whether a late start came with a page fault of the polling thread.
void printSenderSide(const std::vector<CycleStart>& starts,
                     const std::vector<std::chrono::steady_clock::time_point>& sent) {
    std::vector<std::chrono::steady_clock::time_point> startTimes;
    for (const CycleStart& start : starts) startTimes.push_back(start.at);
    printIntervals("cycle start", startTimes);
    // Every cycle sends one batch; pair each send with the start of its cycle.
    const size_t paired = std::min(starts.size(), sent.size());
    const size_t offset = starts.size() - paired;
    std::vector<double> work;
    for (size_t i = 0; i < paired; ++i)
        work.push_back(
            std::chrono::duration<double, std::milli>(sent[i] - starts[offset + i].at).count());
    std::sort(work.begin(), work.end());
    if (!work.empty())
        std::printf(
            "  start to sent: p50 %.3f ms  p99 %.3f ms  p99.9 %.3f ms  max %.3f ms (the polling "
            "thread's own work)\n",
            percentile(work, 0.50), percentile(work, 0.99), percentile(work, 0.999), work.back());
    // The first cycles touch their memory for the first time: counted from the 100th on.
    const size_t from = std::min<size_t>(100, starts.size());
    int late = 0, lateWithFault = 0;
    for (size_t i = std::max<size_t>(from, 1); i < starts.size(); ++i) {
        const double ms =
            std::chrono::duration<double, std::milli>(starts[i].at - starts[i - 1].at).count();
        if (ms > 11.0) {
            ++late;
            lateWithFault += starts[i].faults > starts[i - 1].faults ? 1 : 0;
        }
    }
    const long faults = starts.empty() ? 0 : starts.back().faults - starts[from - 1].faults;
    std::printf(
        "  polling thread page faults after its first 100 cycles: %ld; cycles started more than "
        "11 ms after the one before: %d, %d of them with a page fault\n",
        faults, late, lateWithFault);
}

// The machine's own share of the figure: a session that polls a silent device and writes nothing,
// under the same disk load.
void measureSilentPolls(double seconds, const std::filesystem::path& folder) {
    std::vector<std::chrono::steady_clock::time_point> polls;
    prefault(polls, seconds);
    MappingTable table;
    Destinations destinations;
    InputManager manager(table, destinations);
    StampingDevice silent(polls);
    manager.addDevice(silent);
    const pid_t diskWriter = startDiskWriter(folder);
    manager.start();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    manager.stop();
    ::kill(diskWriter, SIGKILL);
    ::waitpid(diskWriter, nullptr, 0);
    std::printf("baseline over %.0f s under the same disk load, no event and no log line\n",
                seconds);
    printIntervals("polls      ", polls);
}

// A session as a show runs it (keyboard, trace, packet log, UDP) while the disk is busy; prints
// the intervals between the datagrams as the receiver got them.
void measureDatagramIntervals(double seconds, const std::filesystem::path& folder) {
    testing::UdpReceiver receiver;
    MappingTable table;
    table.insert(InputKey(1, 0, 0), TargetKey(1, 2, 3));
    Destinations destinations;
    InputManager manager(table, destinations);
    std::vector<CycleStart> starts;
    prefault(starts, seconds);
    TickingDevice ticking(&starts);
    KeyboardDevice keyboard(1);
    PacketLogSink packetLog((folder / "gantrix" / "packetlog.txt").string());
    NetworkSink network("127.0.0.1", receiver.port());
    manager.addDevice(ticking);
    manager.addDevice(keyboard);
    destinations.add(packetLog);
    destinations.add(network);

    std::vector<std::chrono::steady_clock::time_point> sent;
    prefault(sent, seconds);
    StampingSink stamping(sent);
    destinations.add(stamping);

    std::atomic<bool> receiving{true};
    std::atomic<int> receiverScheduling{-1};  // pthread_setschedparam's answer
    std::vector<std::chrono::steady_clock::time_point> arrivals;
    prefault(arrivals, seconds);
    std::thread reception([&] {
        // The renderer's side runs at the polling thread's priority when allowed, so the figure is
        // the controller's and not this thread's wait for a CPU on a loaded machine.
        sched_param param{};
        param.sched_priority = 10;
        receiverScheduling = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
        while (receiving.load()) {
            if (receiver.receive(std::chrono::milliseconds(100)))
                arrivals.push_back(std::chrono::steady_clock::now());
        }
    });
    const pid_t diskWriter = startDiskWriter(folder);
    const auto stealBefore = stealAndTotalTicks();
    // The "UDPClient connecting to" line would clutter the report: send it to /dev/null.
    std::fflush(stdout);
    const int savedStdout = ::dup(1);
    const int devNull = ::open("/dev/null", O_WRONLY);
    ::dup2(devNull, 1);
    manager.start();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    std::fflush(stdout);
    ::dup2(savedStdout, 1);
    ::close(devNull);
    ::close(savedStdout);
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    manager.stop();
    const auto stealAfter = stealAndTotalTicks();
    ::kill(diskWriter, SIGKILL);
    ::waitpid(diskWriter, nullptr, 0);
    receiving = false;
    reception.join();

    std::string scheduling = "scheduling not reported";
    std::ifstream debug(folder / "gantrix" / "debug.txt");
    for (std::string line; std::getline(debug, line);) {
        if (line.rfind("Polling thread: ", 0) == 0)
            scheduling = line;
    }
    std::printf(
        "datagram intervals over %.0f s while another process writes to the log disk "
        "(goal: p99.9 <= 11 ms as received)\n",
        seconds);
    std::printf("  %s; dropped log lines %llu\n", scheduling.c_str(),
                static_cast<unsigned long long>(LogWriter::shared().droppedLines()));
    std::printf("  receiver thread: %s\n", receiverScheduling == 0
                                               ? "real-time scheduling (SCHED_FIFO, priority 10)"
                                               : "ordinary scheduling (SCHED_FIFO refused)");
    const long long totalTicks = stealAfter.second - stealBefore.second;
    std::printf("  CPU time the hypervisor gave to others (steal): %.1f%%\n",
                totalTicks > 0 ? 100.0 * static_cast<double>(stealAfter.first - stealBefore.first) /
                                     static_cast<double>(totalTicks)
                               : 0.0);
    printIntervals("as received", arrivals);
    printIntervals("as sent    ", sent);
    printSenderSide(starts, sent);
}

}  // namespace

int main(int argc, char** argv) {
    double intervalSeconds = 60.0;
    std::vector<char*> benchmarkArgs;
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--interval-seconds") == 0 && i + 1 < argc) {
            intervalSeconds = std::atof(argv[++i]);
        } else {
            benchmarkArgs.push_back(argv[i]);
        }
    }
    int benchmarkArgc = static_cast<int>(benchmarkArgs.size());

    // Logs go to a temporary log folder; the batch counter's lines are not shown.
    const auto folder = std::filesystem::temp_directory_path() / "gantrix-bench-state";
    setenv("XDG_STATE_HOME", folder.c_str(), 1);
    std::filesystem::create_directories(folder / "gantrix");
    std::freopen("/dev/null", "w", stderr);
    test_services::XvfbServer xvfb;
    if (!xvfb.running())
        std::printf("Xvfb: %s\n", xvfb.error().c_str());
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    // SDL stays up for the whole run (the keyboard's start and stop would otherwise bring it up
    // and down for every run of a benchmark), as in input_poll_bench.
    InputSubsystem sdl;

    benchmark::Initialize(&benchmarkArgc, benchmarkArgs.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (idleKeyboard) {
        idleKeyboard->stop();
        idleKeyboard.reset();
    }
    std::fflush(stdout);
    if (intervalSeconds > 0) {
        measureDatagramIntervals(intervalSeconds, folder);
        measureSilentPolls(intervalSeconds, folder);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
