#include "controller/diag/stream_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>
#include <string>

namespace gantrix {
namespace {

// Standard error is a pipe of one page that nobody reads, full before the writer starts: the
// state `gantrix --headless ... 2>&1 | less` reaches once less stops reading.
class StalledStandardError : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        ::fcntl(ends[1], F_SETPIPE_SZ, 4096);
        ::fcntl(ends[1], F_SETFL, O_NONBLOCK);
        while (::write(ends[1], "x\n", 2) == 2) {
        }
        std::fflush(stderr);
        saved = ::dup(STDERR_FILENO);
        ::dup2(ends[1], STDERR_FILENO);
    }
    void TearDown() override {
        ::dup2(saved, STDERR_FILENO);
        ::close(saved);
        ::close(ends[0]);
        ::close(ends[1]);
    }

    // Reads what the pipe holds now, without the lines the test filled it with.
    std::string drain() {
        ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
        std::string text;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(ends[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<std::size_t>(got));
        std::string kept;
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end - at + 1);
            if (line != "x\n")
                kept += line;
            at = end == std::string::npos ? text.size() : end + 1;
        }
        return kept;
    }

    int ends[2] = {-1, -1};
    int saved = -1;
};

// Handing lines over never waits (a blocking writer would hang here); what the stream cannot take
// is dropped whole and counted, and the count is told before the first line it takes again.
TEST_F(StalledStandardError, LinesAreDroppedWholeCountedAndToldWhenTheReaderReadsAgain) {
    constexpr int kCounts = 2000;
    StreamWriter writer(StreamWriter::kDefaultCapacity, 64);
    for (int count = 0; count < kCounts; ++count) writer.writeCount(count);
    writer.flush();
    const std::uint64_t dropped = writer.droppedLines();
    EXPECT_GT(dropped, 0u);

    drain();  // the reader reads again: the backlog goes out
    writer.write(StandardStream::Error, "after\n");
    writer.flush();
    std::string text = drain();
    writer.flush();
    text += drain();

    // The counts kept are the first ones, each on a line of its own (none cut).
    const std::regex expected(
        "((?:[0-9]+\n)*)- ([0-9]+) lines to standard error were dropped from [0-9:]{8} to "
        "[0-9:]{8}: nobody took them\nafter\n");
    std::smatch parts;
    ASSERT_TRUE(std::regex_match(text, parts, expected)) << text;
    std::string counts;
    int kept = 0;
    for (; counts.size() < parts[1].str().size(); ++kept) counts += std::to_string(kept) + "\n";
    EXPECT_EQ(parts[1].str(), counts);
    EXPECT_EQ(std::stoull(parts[2].str()), dropped);
    EXPECT_EQ(kept + static_cast<int>(dropped), kCounts);
}

}  // namespace
}  // namespace gantrix
