// The polling thread's work per cycle, as a share of its 10 ms period (goal: below 1%), for a cycle
// of 60 linked events sent to two sinks (loopback UDP and the packet log), with and without the
// per-event trace, and to a packet destination and an OSC destination together (numbered and
// named addresses); and the cost of MappingTable lookups and of packet encoding.
//
// "period_share_pct" is the cycle's work as a percentage of 10 ms.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "controller/engine/encode_packet.h"
#include "controller/engine/network_sink.h"
#include "controller/engine/osc_sink.h"
#include "controller/engine/packet_log_sink.h"
#include "controller/engine/polling_cycle.h"
#include "controller/engine/testing/udp_receiver.h"

namespace {

using namespace gantrix;

constexpr int kEvents = 60;
const double kPeriodSeconds = 0.010;

// Runs `cycle` once per iteration and reports its mean wall time as a share of the period.
template <typename Cycle>
void measureCycles(benchmark::State& state, Cycle&& cycle) {
    double seconds = 0.0;
    for (auto _ : state) {
        const auto begin = std::chrono::steady_clock::now();
        cycle();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    }
    state.counters["period_share_pct"] =
        100.0 * seconds / static_cast<double>(state.iterations()) / kPeriodSeconds;
}

struct Rig {
    Rig() : log(tempLogPath()), network("127.0.0.1", receiver.port()) {
        for (int i = 0; i < kEvents; ++i) {
            const InputEvent event{1, int16_t(i / 20), int16_t(i % 20), float(i) - 30.0f};
            events.push_back(event);
            table.insert(InputKey(event.type, event.id, event.channel),
                         TargetKey(1, int16_t(i), 2));
        }
        log.open();
        // The "UDPClient connecting to" line would clutter the report: send it to /dev/null.
        std::fflush(stdout);
        const int savedStdout = ::dup(1);
        const int devNull = ::open("/dev/null", O_WRONLY);
        ::dup2(devNull, 1);
        network.open();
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
        log.close();
        network.close();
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
};

void runCycle(Rig& rig, bool trace) {
    Batch batch;
    if (trace)
        traceEvents(rig.events);
    for (const InputEvent& event : rig.events) translateEvent(event, rig.table, batch);
    rig.log.send(batch);
    rig.network.send(batch);
    BatchCounter::printAndAdvance();
    benchmark::DoNotOptimize(batch.data());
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
        Batch batch;
        for (const InputEvent& event : rig.events) translateEvent(event, rig.table, batch);
        rig.log.send(batch);
        rig.network.send(batch);
        osc.send(batch);
        BatchCounter::printAndAdvance();
        benchmark::DoNotOptimize(batch.data());
    });
}
BENCHMARK(BM_CycleToPacketsAndOsc)->Arg(0)->Arg(1);

// The OSC destination alone: one bundle of 60 messages built and sent.
void BM_OscSend(benchmark::State& state) {
    Rig rig;
    Batch batch;
    for (const InputEvent& event : rig.events) translateEvent(event, rig.table, batch);
    measureCycles(state, [&] { benchmark::DoNotOptimize(rig.osc.send(batch)); });
}
BENCHMARK(BM_OscSend);

void BM_CycleWithTrace(benchmark::State& state) {
    Rig rig;
    measureCycles(state, [&] { runCycle(rig, true); });
}
BENCHMARK(BM_CycleWithTrace);

void BM_MappingTableFind(benchmark::State& state) {
    MappingTable table;
    for (int i = 0; i < state.range(0); ++i) table.insert(InputKey(uint32_t(i * 3)), TargetKey());
    uint32_t key = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(table.lookup(InputKey(key)));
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

}  // namespace

int main(int argc, char** argv) {
    // Trace lines go to a temporary log folder; the batch counter's lines are not shown.
    const auto folder = std::filesystem::temp_directory_path() / "gantrix-bench-state";
    setenv("XDG_STATE_HOME", folder.c_str(), 1);
    std::freopen("/dev/null", "w", stderr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
