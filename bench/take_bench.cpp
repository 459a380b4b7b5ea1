// Takes: what recording and playing cost and how well playback keeps time. Prints figures against
// the goals; asserts nothing.
//
//   take_bench [SECONDS] 2>/dev/null
//
// The figures go to standard output; the played session counts its batches on standard error.
//
// - playback timing: a take of SECONDS (default 10) at 100 frames a second played by a real
//   session; each frame's send time against its recorded time from the start of playback (p50,
//   p99, max; goal p99 <= 1 ms with real-time scheduling, at most one cycle without)
// - the recorder's cost in the cycle: TakeRecorder::send of a frame of 4 records, its writer
//   thread running (goal <= 20 us)
// - storage per hour at 100 frames a second with 4 parts moving (goal <= 20 MB)
// - building an overdub of a one-hour base: reading the base take and making its player ready to
//   start at its last minute (chase included) (goal <= 1 s)
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "controller/engine/input_manager.h"
#include "controller/engine/mapping_table.h"
#include "controller/takes/take_file.h"
#include "controller/takes/take_player.h"
#include "controller/takes/take_recorder.h"

namespace {

using namespace gantrix;
using Clock = std::chrono::steady_clock;

int64_t monotonicNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

double percentile(std::vector<double> values, double share) {
    std::sort(values.begin(), values.end());
    const size_t at = static_cast<size_t>(share * static_cast<double>(values.size() - 1) + 0.5);
    return values[std::min(at, values.size() - 1)];
}

// Four parts moving as a puppeteer moves them: 7-bit MIDI readings and 16-bit stick readings
// spread over the parts' ranges, so the values have the digits real ones have.
Batch fourPartsAt(int frame) {
    const double t = frame / 100.0;
    const auto midi = [](double x) { return std::floor((x + 1) * 63.5) / 127.0 * 18.0 - 9.0; };
    const auto stick = [](double x) { return std::floor(x * 32767) / 32767.0 * 90.0; };
    return {{0, 0, 1, midi(std::sin(t))},
            {0, 0, 2, midi(std::cos(t * 1.3))},
            {1, 0, 0, stick(std::sin(t * 0.7))},
            {1, 0, 1, stick(std::cos(t * 2.1))}};
}

Take gridTake(int frames) {
    Take take;
    for (int i = 0; i < frames; ++i) take.frames.push_back({i * 10'000LL, fourPartsAt(i)});
    take.cutShort = false;
    return take;
}

// Notes each frame's send time against when the take says it is due.
class TimingSink : public OutputSink {
public:
    explicit TimingSink(const Take& take) : take_(take) {}
    bool open() override { return true; }
    bool close() override { return true; }
    bool send(const Frame& frame) override {
        const int64_t now = monotonicNs();
        const int64_t origin = frame.scheduledAt - frame.sessionTime;
        std::lock_guard lock(guard);
        if (next_ < take_.frames.size()) {
            errorsMs.push_back(
                static_cast<double>(now - origin - take_.frames[next_].micros * 1000) / 1e6);
            ++next_;
        }
        return true;
    }
    std::mutex guard;  // guards errorsMs: the polling thread writes, main reads after the session
    std::vector<double> errorsMs;

private:
    const Take& take_;
    size_t next_ = 0;
};

void playbackTiming(double seconds) {
    const Take take = gridTake(static_cast<int>(seconds * 100));
    MappingTable table;
    Destinations destinations;
    InputManager manager(table, destinations);
    TakePlayer player(take);
    TimingSink sink(take);
    destinations.add(sink);
    manager.addSource(player);
    manager.start();
    while (!player.finished()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    manager.stop();
    std::lock_guard lock(sink.guard);
    std::printf("playback timing, %zu frames over %.1f s (send time against recorded time):\n",
                sink.errorsMs.size(), seconds);
    std::printf(
        "  p50 %.3f ms  p99 %.3f ms  max %.3f ms   (goal p99 <= 1 ms with real-time "
        "scheduling, <= 10 ms without)\n",
        percentile(sink.errorsMs, 0.5), percentile(sink.errorsMs, 0.99),
        *std::max_element(sink.errorsMs.begin(), sink.errorsMs.end()));
}

void recorderCost(const std::filesystem::path& folder) {
    TakeRecorder recorder;
    const std::string path = (folder / "cost.gxt").string();
    recorder.begin(path, TakeHeader{});
    recorder.open();
    Frame frame;
    std::vector<double> costsUs;
    for (int i = 0; i < 20'000; ++i) {
        frame.sessionTime = i * 10'000'000LL;
        frame.scheduledAt = frame.sessionTime;
        frame.records = fourPartsAt(i);
        const auto start = Clock::now();
        recorder.send(frame);
        costsUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (i % 100 == 99)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    recorder.close();
    recorder.finish();
    std::printf("recorder cost in the cycle (send of 4 records, %zu frames, %llu dropped):\n",
                costsUs.size(), static_cast<unsigned long long>(recorder.droppedFrames()));
    std::printf("  p50 %.3f us  p99 %.3f us  max %.3f us   (goal <= 20 us)\n",
                percentile(costsUs, 0.5), percentile(costsUs, 0.99),
                *std::max_element(costsUs.begin(), costsUs.end()));
}

void storageAndOverdub(const std::filesystem::path& folder) {
    const int hour = 360'000;  // frames at 100 a second
    const std::string path = (folder / "hour.gxt").string();
    {
        TakeHeader header;
        header.parts = {{0, 0, 1, "Dog/Jaw"},
                        {0, 0, 2, "Dog/Head"},
                        {1, 0, 0, "Cat/Tail"},
                        {1, 0, 1, "Cat/Ears"}};
        std::string text = takeHeaderText(header);
        TakeFrameWriter frames(header.parts);
        for (int i = 0; i < hour; ++i) frames.append(text, i * 10'000LL, fourPartsAt(i));
        text += kTakeEndLine;
        std::ofstream(path, std::ios::binary) << text;
    }
    const double megabytes = static_cast<double>(std::filesystem::file_size(path)) / 1e6;
    std::printf(
        "storage: one hour at 100 frames a second, 4 parts moving: %.1f MB (%.0f bytes a "
        "frame)   (goal <= 20 MB)\n",
        megabytes, megabytes * 1e6 / hour);

    const auto start = Clock::now();
    std::optional<Take> base = readTakeFile(path);
    const auto read = Clock::now();
    TakePlayer player(std::move(*base));
    player.startAt(59 * 60 * 1'000'000LL);
    Frame frame;
    frame.scheduledAt = 1'000'000'000;
    player.addRecords(frame);  // the chase over 59 minutes
    const auto ready = Clock::now();
    std::printf(
        "overdub of a one-hour base ready to play (read %.0f ms, player and chase %.0f "
        "ms): %.3f s   (goal <= 1 s)\n",
        std::chrono::duration<double, std::milli>(read - start).count(),
        std::chrono::duration<double, std::milli>(ready - read).count(),
        std::chrono::duration<double>(ready - start).count());
}

}  // namespace

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const auto folder = std::filesystem::temp_directory_path() / "gantrix-take-bench";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
    playbackTiming(seconds);
    recorderCost(folder);
    storageAndOverdub(folder);
    std::filesystem::remove_all(folder);
    return 0;
}
