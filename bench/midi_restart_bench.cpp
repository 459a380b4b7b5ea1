// What a JACK restart costs a MIDI device that is receiving: its private jackd ends while the
// device is polled every 10 ms, comes back after a while, and an instrument sends one control
// change every 10 ms from the moment the server is back. Per run: how long after the server's
// return the port was open again, and how many of the messages sent since the return never
// arrived. Then the same for a server that starts only after the device did (a show machine
// that starts the controller before its audio). Nothing is asserted.
//
//   midi_restart_bench [RUNS]     (default 5)
#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "controller/input/midi_control.h"
#include "controller/input/midi_device.h"
#include "tools/testing/jack_server.h"

namespace gantrix {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPeriod = 10ms;
constexpr auto kSending = 1500ms;

// Polls the device every 10 ms on a thread of its own, as the polling thread does, noting when
// the port opens and the sequence numbers that arrive (control number 20-35 and value carry
// them).
class Poller {
public:
    explicit Poller(MidiDevice& device) : device_(device), thread_([this] { run(); }) {}
    ~Poller() {
        stop_ = true;
        thread_.join();
    }
    // When the port was last seen opening (receiving after not receiving).
    Clock::time_point opened() const {
        std::lock_guard lock(guard_);
        return opened_;
    }
    std::set<int> arrived() const {
        std::lock_guard lock(guard_);
        return arrived_;
    }
    bool receiving() const { return receiving_; }

private:
    void run() {
        auto next = Clock::now();
        bool was = device_.midiInput().receiving();
        while (!stop_) {
            EventList events;
            device_.poll(events);
            const bool now = device_.midiInput().receiving();
            receiving_ = now;
            std::lock_guard lock(guard_);
            if (now && !was)
                opened_ = Clock::now();
            was = now;
            for (const InputEvent& event : events) {
                const int number = MidiControl::fromCode(event.control).number;
                const int value =
                    static_cast<int>(std::lround((event.value + 100.0) * 127.0 / 200.0));
                if (event.channel == 1 && number >= 20 && number < 36)
                    arrived_.insert((number - 20) * 128 + value);
            }
            next += kPeriod;
            std::this_thread::sleep_until(next);
        }
    }

    MidiDevice& device_;
    mutable std::mutex guard_;  // opened_ and arrived_: the poller writes, the bench reads
    Clock::time_point opened_{};
    std::set<int> arrived_;
    std::atomic<bool> receiving_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

struct Outcome {
    double instrumentMs = -1;  // when the instrument's port was there, after the server's return
    double reopenMs = -1;      // after the server's return; -1: never
    int sent = 0;
    int lost = 0;
};

// Makes an instrument at once and sends from it every 10 ms for kSending; `back` is when the
// server could be reached again.
Outcome sendAfterReturn(Poller& poller, Clock::time_point back) {
    Outcome outcome;
    std::unique_ptr<RtMidiOut> instrument;
    try {
        instrument = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "instrument");
        instrument->openVirtualPort("out");
    } catch (const RtMidiError& error) {
        std::fprintf(stderr, "no instrument: %s\n", error.getMessage().c_str());
        return outcome;
    }
    outcome.instrumentMs = std::chrono::duration<double, std::milli>(Clock::now() - back).count();
    auto next = Clock::now();
    for (; Clock::now() - back < kSending; ++outcome.sent) {
        std::vector<unsigned char> message{0xB0,
                                           static_cast<unsigned char>(20 + outcome.sent / 128),
                                           static_cast<unsigned char>(outcome.sent % 128)};
        instrument->sendMessage(&message);
        next += kPeriod;
        std::this_thread::sleep_until(next);
    }
    std::this_thread::sleep_for(200ms);
    const std::set<int> arrived = poller.arrived();
    for (int i = 0; i < outcome.sent; ++i) outcome.lost += arrived.count(i) == 0 ? 1 : 0;
    if (poller.receiving() && poller.opened() >= back)
        outcome.reopenMs =
            std::chrono::duration<double, std::milli>(poller.opened() - back).count();
    else if (poller.receiving())
        outcome.reopenMs = 0;
    return outcome;
}

void print(const char* what, int run, const Outcome& outcome) {
    std::printf(
        "%-22s run %d: instrument there %6.1f ms, port open %7.1f ms after the server's return; "
        "lost %3d of %3d\n",
        what, run, outcome.instrumentMs, outcome.reopenMs, outcome.lost, outcome.sent);
}

}  // namespace
}  // namespace gantrix

int main(int argc, char** argv) {
    using namespace gantrix;
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    test_services::JackServer jack;
    if (!jack.running()) {
        std::fprintf(stderr, "no private JACK server: %s\n", jack.error().c_str());
        return 1;
    }
    jack.makeDefault();
    // The server's downtime differs from run to run, so the return falls on every phase of the
    // device's attempts.
    for (int run = 1; run <= runs; ++run) {
        MidiDevice device(0, MidiBackend::jack);
        {
            RtMidiOut before(RtMidi::UNIX_JACK, "instrument");  // port 0 while the device starts
            before.openVirtualPort("out");
            device.start();
        }
        Poller poller(device);
        std::this_thread::sleep_for(100ms);
        jack.stop();
        std::this_thread::sleep_for(std::chrono::milliseconds(700 + 173 * run));
        if (!jack.restart()) {
            std::fprintf(stderr, "jackd did not come back: %s\n", jack.error().c_str());
            return 1;
        }
        print("restart", run, sendAfterReturn(poller, Clock::now()));
    }
    for (int run = 1; run <= runs; ++run) {
        jack.stop();
        MidiDevice device(0, MidiBackend::jack);
        device.start();
        Poller poller(device);
        std::this_thread::sleep_for(std::chrono::milliseconds(700 + 173 * run));
        if (!jack.restart()) {
            std::fprintf(stderr, "jackd did not start: %s\n", jack.error().c_str());
            return 1;
        }
        print("server after the start", run, sendAfterReturn(poller, Clock::now()));
    }
    return 0;
}
