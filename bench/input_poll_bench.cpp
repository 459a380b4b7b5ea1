// What one poll of each device kind costs per 10 ms polling cycle, on the real backends: the
// keyboard's key-table read from a private X server, a joystick's SDL read of a virtual
// controller (at rest and moving), the MIDI device with 0, 3 and 100 records waiting, and the
// controller's whole set of five devices at rest. "period_share_pct" is the mean wall time of one
// poll as a percentage of 10 ms. Then, printed after the table: listing the MIDI ports (what a
// setting's preparation pays on the window thread), and the MIDI device's polls while its JACK
// server is stopped and started again (the polls that start an attempt to reopen the port on the
// helper thread, and the others). Nothing is asserted.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <rtmidi/RtMidi.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "controller/input/input_subsystem.h"
#include "controller/input/joystick_device.h"
#include "controller/input/keyboard_device.h"
#include "controller/input/midi_device.h"
#include "tools/testing/jack_server.h"
#include "tools/testing/temp_folder.h"
#include "tools/testing/xvfb_server.h"

namespace gantrix {
namespace {

const double kPeriodSeconds = 0.010;

// Polls `device` once per iteration (after `prepare`, which is not timed) and reports the mean
// wall time of the polls as a share of the period.
template <typename Prepare>
void measurePolls(benchmark::State& state, InputDevice& device, Prepare&& prepare) {
    EventList events;
    events.reserve(Midi::kMaxRecords);
    double seconds = 0.0;
    for (auto _ : state) {
        events.clear();
        prepare();
        const auto begin = std::chrono::steady_clock::now();
        device.poll(events);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
        benchmark::DoNotOptimize(events.data());
    }
    state.counters["period_share_pct"] =
        100.0 * seconds / static_cast<double>(state.iterations()) / kPeriodSeconds;
}

void measurePolls(benchmark::State& state, InputDevice& device) {
    measurePolls(state, device, [] {});
}

// One virtual game controller for all joystick benchmarks.
SDL_Joystick* virtualPad() {
    static SDL_Joystick* pad = [] {
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 7, 10, 1);
        return index < 0 ? nullptr : SDL_JoystickOpen(index);
    }();
    return pad;
}

void BM_KeyboardPoll(benchmark::State& state) {
    KeyboardDevice keyboard(0);
    if (keyboard.start() != 1) {
        state.SkipWithError("the keyboard did not start (no X server?)");
        return;
    }
    measurePolls(state, keyboard);
    keyboard.stop();
}
BENCHMARK(BM_KeyboardPoll);

void BM_JoystickPoll(benchmark::State& state) {
    const bool moving = state.range(0) != 0;
    SDL_Joystick* pad = virtualPad();
    JoystickDevice joystick(0);
    if (pad == nullptr || joystick.start() != 0) {
        state.SkipWithError("no virtual game controller");
        return;
    }
    Sint16 x = 0;
    measurePolls(state, joystick, [&] {
        if (moving)
            SDL_JoystickSetVirtualAxis(pad, 0, x += 97);
    });
    joystick.stop();
    state.SetLabel(moving ? "moving X" : "at rest");
}
BENCHMARK(BM_JoystickPoll)->Arg(0)->Arg(1);

void BM_MidiPoll(benchmark::State& state) {
    const int records = static_cast<int>(state.range(0));
    MidiDevice midi(0, MidiBackend::jack);
    midi.start();
    if (!midi.midiInput().receiving()) {
        state.SkipWithError("MIDI reception did not start (no JACK server or instrument?)");
        return;
    }
    // The records stand for what arrived during the cycle; handing them over is the poll's cost.
    measurePolls(state, midi, [&] {
        for (int i = 0; i < records; ++i) midi.midiInput().receive({0xB4, 7, 64});
    });
    midi.stop();
}
BENCHMARK(BM_MidiPoll)->Arg(0)->Arg(3)->Arg(100);

// The controller list's five devices at rest: three joysticks (one controller attached, so two
// fail at start), one MIDI input and one keyboard.
class AllDevices : public InputDevice {
public:
    int start() override {
        for (InputDevice* device : devices()) device->start();
        return 0;
    }
    int stop() override {
        for (InputDevice* device : devices()) device->stop();
        return 0;
    }
    int poll(EventList& events) override {
        for (InputDevice* device : devices()) device->poll(events);
        return static_cast<int>(events.size());
    }

private:
    std::array<InputDevice*, 5> devices() {
        return {&joystick0, &joystick1, &joystick2, &midi, &keyboard};
    }
    JoystickDevice joystick0{0}, joystick1{1}, joystick2{2};
    MidiDevice midi{0, MidiBackend::jack};
    KeyboardDevice keyboard{0};
};

void BM_WholeCycleAtRest(benchmark::State& state) {
    virtualPad();
    AllDevices all;
    all.start();
    measurePolls(state, all);
    all.stop();
}
BENCHMARK(BM_WholeCycleAtRest);

std::unique_ptr<RtMidiOut> makeInstrument() {
    try {
        auto made = std::make_unique<RtMidiOut>(RtMidi::UNIX_JACK, "instrument");
        made->openVirtualPort("out");
        return made;
    } catch (const RtMidiError& error) {
        std::fprintf(stderr, "MIDI instrument: %s\n", error.getMessage().c_str());
        return nullptr;
    }
}

double millisecondsSince(std::chrono::steady_clock::time_point begin) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin)
        .count();
}

// Polls every 10 ms, as the polling thread does, for `seconds` or until `done` holds; prints the
// polls' mean and longest wall time.
template <typename Done>
void pollLikeTheCycle(const char* what, MidiDevice& midi, double seconds, Done done) {
    EventList events;
    events.reserve(Midi::kMaxRecords);
    double total = 0.0, longest = 0.0;
    int polls = 0;
    const auto begin = std::chrono::steady_clock::now();
    while (millisecondsSince(begin) < seconds * 1000.0 && !done()) {
        events.clear();
        const auto pollBegin = std::chrono::steady_clock::now();
        midi.poll(events);
        const double took = millisecondsSince(pollBegin);
        total += took;
        longest = std::max(longest, took);
        ++polls;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("%-44s %5d polls, mean %.4f ms, longest %.3f ms, %.0f ms in all\n", what, polls,
                polls > 0 ? total / polls : 0.0, longest, millisecondsSince(begin));
}

void measureReopening(test_services::JackServer& jack, std::unique_ptr<RtMidiOut>& instrument) {
    std::printf("\nMIDI ports and the JACK server restarting (wall times, one run)\n");
    for (int run = 0; run < 3; ++run) {
        const auto begin = std::chrono::steady_clock::now();
        const auto ports = listMidiInputPorts(MidiBackend::jack);
        std::printf("listing the MIDI ports (%zu found)%*s %.2f ms\n", ports ? ports->size() : 0,
                    12, "", millisecondsSince(begin));
    }
    MidiDevice midi(0, MidiBackend::jack);
    midi.start();
    if (!midi.midiInput().receiving()) {
        std::printf("MIDI reception did not start: not measured\n");
        return;
    }
    pollLikeTheCycle("receiving, nothing arrives", midi, 1.0, [] { return false; });
    instrument.reset();
    jack.stop();
    pollLikeTheCycle("server stopped: noticed", midi, 5.0,
                     [&] { return midi.midiInput().waiting(); });
    pollLikeTheCycle("no server: an attempt a second", midi, 3.0, [] { return false; });
    if (!jack.restart()) {
        std::printf("jackd did not start again: %s\n", jack.error().c_str());
        return;
    }
    instrument = makeInstrument();
    const auto back = std::chrono::steady_clock::now();
    pollLikeTheCycle("server back: until receiving again", midi, 10.0,
                     [&] { return midi.midiInput().receiving(); });
    std::printf("receiving again %.0f ms after the server was back (attempts 1 s apart)\n",
                millisecondsSince(back));
    midi.stop();
}

}  // namespace
}  // namespace gantrix

int main(int argc, char** argv) {
    using namespace gantrix;
    test_services::TempFolder state("bench-input");
    setenv("XDG_STATE_HOME", state.path().c_str(), 1);  // the keyboard log goes here

    test_services::XvfbServer xvfb;
    if (!xvfb.running())
        std::fprintf(stderr, "Xvfb: %s\n", xvfb.error().c_str());
    setenv("DISPLAY", xvfb.display().c_str(), 1);
    test_services::JackServer jack;
    if (!jack.running())
        std::fprintf(stderr, "jackd: %s\n", jack.error().c_str());
    jack.makeDefault();
    // An instrument, so that the MIDI device has an input port 0 to receive from.
    std::unique_ptr<RtMidiOut> instrument = makeInstrument();
    InputSubsystem sdl;  // keeps the virtual controller for the whole run
    if (!sdl.ready())
        std::fprintf(stderr, "SDL: %s\n", sdl.error().c_str());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (jack.running())
        measureReopening(jack, instrument);
    return 0;
}
