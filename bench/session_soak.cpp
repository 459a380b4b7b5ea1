// A long headless session measured from outside, as a show runs it: the real gantrix program on a
// show of its own, a MIDI instrument on a private JACK server sending one control change every
// 10 ms whose value carries a sequence number (modulo 128), and a UDP receiver standing in for
// the renderer that checks every record against the sequence.
//
//   session_soak [SECONDS] [--async-jack] [--no-realtime] [--hogs N]
//                                             (default 60; a show-length soak: 1800)
//
// --no-realtime runs the controller without real-time rights (an rtprio limit of 0, and as root
// without CAP_SYS_NICE), as a user outside the 'audio' group runs it, and prints what the
// controller said about it; --hogs N keeps N busy processes beside it for the whole soak.
//
// Prints messages sent, records received, lost, out of order and duplicated, the controller's
// resident memory at the start, after the first minute and at the end, the sizes of its logs, and
// the spread of the intervals between datagrams (median, 99th percentile, maximum). Nothing is
// asserted: the figures are for the people who decide whether a build goes on stage.
//
// A lost message is placed where it was lost, following it along its way. A witness (a second
// MIDI input of this program on the same jackd, connected to the instrument) shows what jackd
// delivered at all; the controller's input trace ("- Input: ..." in debug.txt) what its JACK client
// got and its MIDI device handed to the cycle; its packet log what it sent; the receiver what
// arrived. A message the witness missed too was lost in the rig (the sender or jackd); one only
// the controller's JACK client missed was lost in JACK's delivery to it (jackd's xruns are
// counted); one traced but not in the packet log was lost in the controller (the cycle, the
// batch); one in the packet log but not received was lost on the way (UDP socket buffers).
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include "controller/engine/decode_packet.h"
#include "controller/engine/testing/udp_receiver.h"
#include "tools/testing/child_process.h"
#include "tools/testing/jack_server.h"
#include "tools/testing/temp_folder.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using gantrix::test_services::readFile;

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Resident memory of a process in KiB, from /proc; -1 when it has gone.
long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return -1;
}

// The MIDI value (0-127) the controller's scaled value (-100 to 100, one decimal) came from.
int midiValueOf(double value) {
    return static_cast<int>(std::lround((value + 100.0) * 127.0 / 200.0));
}

// The show: one puppet whose joint 1 follows MIDI channel 1 of port 0.
void writeShow(const gantrix::test_services::TempFolder& folder, uint16_t port) {
    writeFile(folder.file("show.ssf"),
              "<scene world=\"w\" maincamera=\"\" nickname=\"Soak\" server=\"127.0.0.1\" port=\"" +
                  std::to_string(port) +
                  "\"><puppet id=\"0\" rgm=\"..\\\\rez\\\\dog.rgm\" position=\"0,0,0\" "
                  "scale=\"1,1,1\" orientation=\"0,0,0\"/></scene>");
    writeFile(folder.file("dog.rgm"),
              "<rgm name=\"Dog\" type=\"model\" model=\"d.ltb\" texture=\"\" icon=\"\">"
              "<joint id=\"0\" node=\"Head\" min=\"-9\" max=\"9\" vector=\"1,0,0\" "
              "action=\"rotate\" desc=\"Nod\"/><joint id=\"1\" node=\"Head\" min=\"-9\" "
              "max=\"9\" vector=\"0,1,0\" action=\"rotate\" desc=\"Turn\"/></rgm>");
    writeFile(folder.file("soak.gxs"),
              "<?xml version=\"1.0\"?>\n<gxs><scene file=\"show.ssf\"/><puppet id=\"0\">"
              "<map type=\"0\" num=\"0\" channel=\"1\" action=\"0\" object=\"0\" "
              "joint=\"1\"/></puppet></gxs>\n");
}

// What the receiver saw; only the receiving thread writes it until it has been joined.
struct Reception {
    long datagrams = 0;
    long records = 0;
    long foreign = 0;  // datagrams that are not packets or records of another target
    std::vector<double> intervalsMs;
    std::vector<int> values;  // every record's MIDI value, in arrival order
};

void receive(gantrix::testing::UdpReceiver& socket, std::atomic<bool>& stop, Reception& seen) {
    Clock::time_point previous{};
    while (!stop.load()) {
        const auto datagram = socket.receive(100ms);
        if (!datagram)
            continue;
        const Clock::time_point now = Clock::now();
        if (seen.datagrams++ > 0)
            seen.intervalsMs.push_back(
                std::chrono::duration<double, std::milli>(now - previous).count());
        previous = now;
        const auto batch = gantrix::decodePacket(*datagram);
        if (!batch) {
            ++seen.foreign;
            continue;
        }
        for (const gantrix::CommandRecord& record : *batch) {
            if (record.a != 0 || record.b != 0 || record.c != 1) {
                ++seen.foreign;
                continue;
            }
            ++seen.records;
            const int value = midiValueOf(record.value);
            seen.values.push_back(value);
        }
    }
}

double percentile(std::vector<double> values, double share) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index =
        static_cast<size_t>(std::ceil(share * static_cast<double>(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

long fileSize(const std::string& path) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return error ? -1 : static_cast<long>(size);
}

// What one stage saw of the `sent` messages (message i carries the value i modulo 128), from the
// values it saw in order. Each value normally follows the previous one by a step of 1 (more:
// messages were lost). A step back (of less than half the range) is an earlier message arriving
// after later ones, a repeated value a duplicate. A run of 64 or more lost messages in a row
// would be miscounted; the soak never comes near one.
struct StageView {
    std::vector<bool> seen;
    long duplicates = 0;
    long late = 0;  // arrived after a later message
    long missing() const { return static_cast<long>(std::count(seen.begin(), seen.end(), false)); }
};

StageView viewOf(const std::vector<int>& values, long sent) {
    StageView view;
    view.seen.assign(static_cast<size_t>(std::max(0L, sent)), false);
    const auto mark = [&](long index) {
        if (index >= 0 && index < sent)
            view.seen[static_cast<size_t>(index)] = true;
    };
    long index = -1;
    int last = -1;
    for (const int value : values) {
        if (last >= 0) {
            const int step = (value - last + 128) % 128;
            if (step == 0) {
                ++view.duplicates;
                continue;
            }
            if (step > 64) {
                ++view.late;
                mark(index - (128 - step));
                continue;
            }
            index += step;
        } else {
            index = value;
        }
        last = value;
        mark(index);
    }
    return view;
}

// The MIDI values of the records for the soak's target in the controller's packet log.
std::vector<int> packetLogValues(const std::string& path) {
    std::vector<int> values;
    std::ifstream log(path);
    std::string line;
    while (std::getline(log, line)) {
        const auto batch = gantrix::decodePacket(line);
        if (!batch)
            continue;
        for (const gantrix::CommandRecord& record : *batch) {
            if (record.a == 0 && record.b == 0 && record.c == 1)
                values.push_back(midiValueOf(record.value));
        }
    }
    return values;
}

// The MIDI values of the controller's input trace ("- Input: ..." in debug.txt, and its older
// part debug.txt.1): what its MIDI device handed to the polling cycle. `dropped` counts the log
// lines the log writer said it dropped (the trace then misses them too).
std::vector<int> tracedInputValues(const std::string& logs, long& dropped) {
    std::vector<int> values;
    dropped = 0;
    for (const char* name : {"debug.txt.1", "debug.txt"}) {
        std::ifstream log(logs + "/" + name);
        std::string line;
        while (std::getline(log, line)) {
            int type = -1, id = -1, channel = -1;
            double value = 0;
            long lines = 0;
            if (std::sscanf(line.c_str(), "- Input:  Type: %d  ID: %d  Channel: %d  Value: %lf",
                            &type, &id, &channel, &value) == 4) {
                if (type == 0 && id == 0 && channel == 1)
                    values.push_back(midiValueOf(value));
            } else if (std::sscanf(line.c_str(), "- Log: %ld log lines were dropped", &lines) ==
                       1) {
                dropped += lines;
            }
        }
    }
    return values;
}

// The MIDI witness: what the instrument's port delivered on jackd, written by RtMidi's JACK
// thread, read after the witness is closed.
struct Witness {
    std::mutex guard;  // the JACK thread appends while the soak runs
    std::vector<int> values;

    static void onMessage(double, std::vector<unsigned char>* message, void* self) {
        if (message == nullptr || message->size() < 3 || ((*message)[0] & 0xF0) != 0xB0)
            return;
        auto& witness = *static_cast<Witness*>(self);
        std::lock_guard lock(witness.guard);
        witness.values.push_back((*message)[2]);
    }
};

// Counts jackd's xruns (cycles a client did not finish in time) through a client of its own.
class XrunCounter {
public:
    XrunCounter() {
        client_ = jack_client_open("soak-xruns", JackNoStartServer, nullptr);
        if (client_ == nullptr)
            return;
        jack_set_xrun_callback(client_, &XrunCounter::onXrun, this);
        if (jack_activate(client_) != 0) {
            jack_client_close(client_);
            client_ = nullptr;
        }
    }
    ~XrunCounter() {
        if (client_ != nullptr)
            jack_client_close(client_);
    }
    bool counting() const { return client_ != nullptr; }
    long xruns() const { return xruns_.load(); }

private:
    static int onXrun(void* self) {
        static_cast<XrunCounter*>(self)->xruns_.fetch_add(1);
        return 0;
    }
    jack_client_t* client_ = nullptr;
    std::atomic<long> xruns_{0};
};

}  // namespace

int main(int argc, char** argv) {
    int seconds = 60;
    bool asyncJack = false;
    bool noRealtime = false;
    int hogCount = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--async-jack")
            asyncJack = true;
        else if (std::string(argv[i]) == "--no-realtime")
            noRealtime = true;
        else if (std::string(argv[i]) == "--hogs" && i + 1 < argc)
            hogCount = std::atoi(argv[++i]);
        else
            seconds = std::atoi(argv[i]);
    }
    if (seconds <= 0 || hogCount < 0) {
        std::fprintf(stderr,
                     "usage: session_soak [SECONDS] [--async-jack] [--no-realtime] [--hogs N]\n");
        return 2;
    }
    gantrix::test_services::TempFolder folder("soak");
    // JACK tests of this user take turns on one lock (see jack_server.h), which the server and
    // this process share. A soak holds it only while servers and clients come and go: after the
    // start and until the end, other JACK tests on the machine may run beside it.
    gantrix::test_services::JackLock jackTurn;
    if (!jackTurn.held()) {
        std::fprintf(stderr, "%s\n", jackTurn.error().c_str());
        return 1;
    }
    // The private jackd runs without real-time scheduling on a shared machine, where its clients
    // are often late. In jackd's default (asynchronous) mode a client late for a cycle never sees
    // that cycle's MIDI, so the rig itself loses messages; in synchronous mode jackd waits for its
    // clients (the dummy driver has no hardware deadline) and the cycle is late instead.
    // --async-jack measures with the default mode.
    std::vector<std::string> jackOptions;
    if (!asyncJack)
        jackOptions = {"--sync", "--timeout", "5000"};
    gantrix::test_services::JackServer jack(jackOptions);
    if (!jack.running()) {
        std::fprintf(stderr, "no private JACK server: %s\n", jack.error().c_str());
        return 1;
    }
    jack.makeDefault();
    setenv("JACK_NO_START_SERVER", "1", 1);
    setenv("XDG_STATE_HOME", folder.file("state").c_str(), 1);
    unsetenv("DISPLAY");  // joysticks and MIDI only: a show machine without a keyboard session

    gantrix::testing::UdpReceiver socket;
    writeShow(folder, socket.port());

    // The instrument exists before the session starts, so the controller's port 0 is its port.
    std::unique_ptr<RtMidiOut> instrument;
    try {
        instrument = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "soak-instrument");
        instrument->openVirtualPort("out");
    } catch (const RtMidiError& error) {
        std::fprintf(stderr, "no MIDI instrument: %s\n", error.getMessage().c_str());
        return 1;
    }
    Witness witnessed;
    std::unique_ptr<RtMidiIn> witness;
    try {
        witness = std::make_unique<RtMidiIn>(RtMidi::UNIX_JACK, "soak-witness");
        witness->setCallback(&Witness::onMessage, &witnessed);
        for (unsigned int i = 0, n = witness->getPortCount(); i < n; ++i) {
            if (witness->getPortName(i).find("soak-instrument") != std::string::npos) {
                witness->openPort(i, "in");
                break;
            }
        }
    } catch (const RtMidiError& error) {
        std::fprintf(stderr, "no MIDI witness: %s\n", error.getMessage().c_str());
    }
    if (witness && !witness->isPortOpen())
        witness.reset();
    XrunCounter xruns;

    // Busy processes (not threads of the soak, whose own timing must stay as it is).
    std::vector<std::unique_ptr<gantrix::test_services::ChildProcess>> hogs;
    for (int i = 0; i < hogCount; ++i) {
        hogs.push_back(std::make_unique<gantrix::test_services::ChildProcess>("soak-hog"));
        hogs.back()->spawn({"sh", "-c", "while :; do :; done"});
    }
    std::vector<std::string> command;
    if (noRealtime) {
        command = {"prlimit", "--rtprio=0"};
        if (geteuid() == 0)  // root may use real-time scheduling whatever the limit
            command.insert(command.end(), {"setpriv", "--bounding-set=-sys_nice"});
    }
    command.insert(command.end(), {GANTRIX_PROGRAM, "--headless", folder.file("soak.gxs")});
    gantrix::test_services::ChildProcess gantrix("soak-gantrix");
    if (!gantrix.spawn(command)) {
        std::fprintf(stderr, "gantrix did not start: %s\n", gantrix.error().c_str());
        return 1;
    }
    const std::string output = gantrix.folder() + "/output.log";
    const auto startDeadline = Clock::now() + 30s;
    while (readFile(output).find("Session started") == std::string::npos) {
        if (!gantrix.alive() || Clock::now() > startDeadline) {
            std::fprintf(stderr, "the session did not start:\n%s\n", gantrix.outputTail().c_str());
            return 1;
        }
        std::this_thread::sleep_for(20ms);
    }
    std::this_thread::sleep_for(500ms);  // the MIDI port is connected at the session's start
    ::flock(jackTurn.descriptor(), LOCK_UN);
    const long memoryAtStart = residentKiB(gantrix.pid());

    std::atomic<bool> stopReceiving{false};
    Reception seen;
    std::thread receiver(receive, std::ref(socket), std::ref(stopReceiving), std::ref(seen));

    // One control change every 10 ms on absolute deadlines, value = sequence number modulo 128.
    long sent = 0;
    long memoryAfterMinute = -1;
    long memoryHighest = memoryAtStart;
    timespec next{};
    clock_gettime(CLOCK_MONOTONIC, &next);
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    const auto minute = Clock::now() + 60s;
    auto nextSample = Clock::now() + 1s;
    while (Clock::now() < end && gantrix.alive()) {
        std::vector<unsigned char> message{0xB0, 7, static_cast<unsigned char>(sent % 128)};
        instrument->sendMessage(&message);
        ++sent;
        if (Clock::now() >= nextSample) {
            const long now = residentKiB(gantrix.pid());
            if (Clock::now() >= minute) {
                if (memoryAfterMinute < 0)
                    memoryAfterMinute = now;
                memoryHighest = std::max(memoryHighest, now);
            }
            nextSample += 1s;
        }
        next.tv_nsec += 10'000'000;
        if (next.tv_nsec >= 1'000'000'000) {
            next.tv_nsec -= 1'000'000'000;
            ++next.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
    }
    const bool survived = gantrix.alive();
    const long memoryAtEnd = residentKiB(gantrix.pid());
    std::this_thread::sleep_for(300ms);  // the last messages' datagrams
    stopReceiving = true;
    receiver.join();
    const long xrunCount = xruns.xruns();
    if (witness)
        witness->closePort();                 // no callback after this
    ::flock(jackTurn.descriptor(), LOCK_EX);  // the clients and the server end in our turn
    ::kill(gantrix.pid(), SIGTERM);
    const auto stopDeadline = Clock::now() + 20s;
    while (gantrix.alive() && Clock::now() < stopDeadline) std::this_thread::sleep_for(20ms);

    std::printf(
        "session_soak: %d s at 100 Hz, controller %s, then %s\n", seconds,
        survived ? "running to the end" : "ENDED EARLY",
        gantrix.exitDescription().empty() ? "still running" : gantrix.exitDescription().c_str());
    std::printf("jackd                %s\n",
                asyncJack ? "asynchronous (its default)" : "synchronous (--sync)");
    std::printf("controller           %s, %d busy processes beside it\n",
                noRealtime ? "without real-time rights" : "with the rights of this user", hogCount);
    {
        std::istringstream said(readFile(output));
        std::string line;
        while (std::getline(said, line)) {
            if (line.find("Real-time scheduling") != std::string::npos)
                std::printf("controller said      %s\n", line.c_str());
        }
    }
    std::printf("messages sent        %ld\n", sent);
    std::printf("records received     %ld in %ld datagrams (%ld foreign)\n", seen.records,
                seen.datagrams, seen.foreign);
    // Where each lost message was lost, stage by stage along its way (the logs are complete once
    // the program has ended).
    const std::string logs = folder.file("state/gantrix");
    const StageView receivedView = viewOf(seen.values, sent);
    const std::vector<bool>& received = receivedView.seen;
    const std::vector<bool> logged = viewOf(packetLogValues(logs + "/packetlog.txt"), sent).seen;
    long droppedLogLines = 0;
    const StageView tracedView = viewOf(tracedInputValues(logs, droppedLogLines), sent);
    const std::vector<bool>& traced = tracedView.seen;
    StageView witnessView;
    witnessView.seen.assign(received.size(), true);
    if (witness) {
        std::lock_guard lock(witnessed.guard);
        witnessView = viewOf(witnessed.values, sent);
    }
    const std::vector<bool>& witnessedAll = witnessView.seen;
    long nowhere = 0, notToController = 0, inController = 0, onTheWay = 0;
    for (size_t i = 0; i < received.size(); ++i) {
        if (received[i])
            continue;
        if (logged[i])
            ++onTheWay;
        else if (traced[i])
            ++inController;
        else if (!witnessedAll[i])
            ++nowhere;
        else
            ++notToController;
    }
    std::printf("lost                 %ld\n", receivedView.missing());
    std::printf(
        "  in the rig         %ld (jackd delivered them to no client: the witness missed "
        "them too%s)\n",
        nowhere, witness ? "" : "; NO WITNESS");
    std::printf(
        "  in JACK delivery   %ld (the witness got them, the controller's JACK client did "
        "not: a late client; jackd xruns %s)\n",
        notToController, xruns.counting() ? std::to_string(xrunCount).c_str() : "not counted");
    std::printf("  in the controller  %ld (in its input trace, not in its packet log%s)\n",
                inController,
                droppedLogLines > 0
                    ? ("; " + std::to_string(droppedLogLines) + " log lines dropped").c_str()
                    : "");
    std::printf("  on the way         %ld (in the packet log, not received over UDP)\n", onTheWay);
    std::printf(
        "out of order / duplicated: received %ld / %ld, as jackd gave them to the "
        "controller (its input trace) %ld / %ld, to the witness %ld / %ld\n",
        receivedView.late, receivedView.duplicates, tracedView.late, tracedView.duplicates,
        witnessView.late, witnessView.duplicates);
    std::printf(
        "memory (RSS, KiB)    start %ld, after 1 min %ld, highest after 1 min %ld, end %ld\n",
        memoryAtStart, memoryAfterMinute, memoryHighest, memoryAtEnd);
    if (memoryAfterMinute > 0)
        std::printf("memory growth after the first minute: %ld KiB\n",
                    memoryHighest - memoryAfterMinute);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(logs, error))
        std::printf("log %-16s %ld bytes\n", entry.path().filename().c_str(),
                    fileSize(entry.path()));
    std::printf("log %-16s %ld bytes\n", "(program output)", fileSize(output));
    std::printf("datagram interval ms median %.2f, p99 %.2f, max %.2f (%zu intervals)\n",
                percentile(seen.intervalsMs, 0.5), percentile(seen.intervalsMs, 0.99),
                percentile(seen.intervalsMs, 1.0), seen.intervalsMs.size());
    return 0;
}
