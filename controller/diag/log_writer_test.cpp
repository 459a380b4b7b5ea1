#include "controller/diag/log_writer.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

namespace fs = std::filesystem;
using test_services::readFile;

// Read without flushing: what is in the file is what the writer has written.
// `count` lines "n <i>", made on the writer thread.
class NumberedLines : public LogLines {
public:
    explicit NumberedLines(int count) : count_(count) {}
    std::size_t count() const override { return static_cast<std::size_t>(count_); }
    void appendTo(std::string& text) const override {
        for (int i = 0; i < count_; ++i) text += "n " + std::to_string(i) + "\n";
    }

private:
    int count_;
};

class LogWriterTest : public ::testing::Test {
protected:
    std::unique_ptr<LogWriter> makeWriter(std::size_t capacity) {
        return std::make_unique<LogWriter>(capacity, [this] { return notices.string(); });
    }

    test_services::TempFolder temp{"writer"};
    fs::path folder{temp.path()};
    fs::path notices = folder / "debug.txt";
    LogPath log = makeLogPath((folder / "log.txt").string());
};

// The writer is held, so the queue fills: every append must return at once (a blocking one would
// hang the test), and the lines that did not fit are counted, formatted ones by their line count.
TEST_F(LogWriterTest, AFullQueueDropsCountsAndSaysSoOnceWhenRoomReturns) {
    auto writer = makeWriter(3);
    writer->holdForTests(true);
    writer->start(log, LogStart::Truncate, "head\n");  // a start is never dropped
    EXPECT_TRUE(writer->append(log, "one\n"));
    EXPECT_TRUE(writer->appendFixed(log, "two\n"));
    EXPECT_TRUE(writer->append(log, std::make_unique<NumberedLines>(2)));
    EXPECT_FALSE(writer->append(log, "lost\n"));
    EXPECT_FALSE(writer->append(log, std::make_unique<NumberedLines>(3)));
    EXPECT_EQ(writer->droppedLines(), 4u);
    EXPECT_EQ(readFile(folder / "log.txt"), "") << "nothing written while held";

    writer->holdForTests(false);
    writer->flush();
    EXPECT_EQ(readFile(folder / "log.txt"), "head\none\ntwo\nn 0\nn 1\n");
    EXPECT_EQ(readFile(notices),
              "- Log: 4 log lines were dropped: the log writer could not keep up\n")
        << "a flush says what was dropped even when no line came after";

    // A second overflow is told on its own line, before the next line that finds room.
    writer->holdForTests(true);
    for (int i = 0; i < 3; ++i) writer->append(log, "fits\n");
    EXPECT_FALSE(writer->append(log, "lost\n"));
    writer->holdForTests(false);
    writer->flush();
    EXPECT_TRUE(writer->append(log, "after\n"));
    writer->close(log);
    writer->flush();
    EXPECT_EQ(readFile(folder / "log.txt"), "head\none\ntwo\nn 0\nn 1\nfits\nfits\nfits\nafter\n");
    EXPECT_EQ(readFile(notices),
              "- Log: 4 log lines were dropped: the log writer could not keep up\n"
              "- Log: 1 log lines were dropped: the log writer could not keep up\n");
    EXPECT_EQ(writer->droppedLines(), 5u);
}

TEST_F(LogWriterTest, EndingTheWriterWritesEverythingQueuedAndLaterLinesAtOnce) {
    auto writer = makeWriter(LogWriter::kDefaultCapacity);
    writer->holdForTests(true);  // nothing is written before the shutdown
    writer->start(log, LogStart::Truncate);
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        writer->append(log, "line " + std::to_string(i) + "\n");
        expected += "line " + std::to_string(i) + "\n";
    }
    writer->shutdown();
    EXPECT_EQ(readFile(folder / "log.txt"), expected);

    // Traces made while the program exits still arrive, written by the caller.
    const LogPath late = makeLogPath((folder / "late.txt").string());
    writer->appendReopening(late, "late\n");
    EXPECT_EQ(readFile(folder / "late.txt"), "late\n");
    writer.reset();  // a second shutdown is harmless
}

// The packet log's start keeps the previous file; a reopened log is made again when deleted.
TEST_F(LogWriterTest, StartsKeepOrReplaceTheOldFileAndReopenedLogsComeBack) {
    auto writer = makeWriter(LogWriter::kDefaultCapacity);
    std::ofstream(folder / "log.txt") << "previous\n";
    writer->start(log, LogStart::KeepPrevious, "first\n");
    writer->close(log);
    writer->flush();
    EXPECT_EQ(readFile(folder / "log.txt.1"), "previous\n");
    EXPECT_EQ(readFile(folder / "log.txt"), "first\n");

    writer->start(log, LogStart::Truncate, "second\n");
    writer->append(log, "closed after this\n");
    writer->close(log);
    writer->append(log, "not open: not written\n");
    writer->flush();
    EXPECT_EQ(readFile(folder / "log.txt.1"), "previous\n");
    EXPECT_EQ(readFile(folder / "log.txt"), "second\nclosed after this\n");

    const LogPath reopened = makeLogPath((folder / "trace.txt").string());
    writer->appendReopening(reopened, "a\n");
    writer->flush();
    fs::remove(folder / "trace.txt");
    writer->appendReopening(reopened, "b\n");
    writer->flush();
    EXPECT_EQ(readFile(folder / "trace.txt"), "b\n");
}

// A disk that takes only part of a write, as a full disk does: the file size limit (ulimit -f)
// cuts writes the same way, without a mount. While set, every file of the process is limited.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::signal(SIGXFSZ, SIG_IGN);  // the failing write returns EFBIG instead
        getrlimit(RLIMIT_FSIZE, &saved_);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { lift(); }
    void lift() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

// The packet log once held a half-written packet running into the next line, and the lines of a
// full disk's stretch vanished without a word. Now a cut write is taken back to its last whole
// line, the failure is said once, its end once, and the log tells how many lines it lost.
TEST_F(LogWriterTest, AWriteTheDiskCutsShortLeavesWholeLinesAndTheLossIsToldOnce) {
    auto writer = makeWriter(LogWriter::kDefaultCapacity);
    writer->start(log, LogStart::Truncate, "head\n");
    writer->flush();
    {
        FileSizeLimit full(5 + 16);
        writer->append(log, "0123456789\n");      // fits: 16 bytes
        writer->append(log, "abcdefghij\nkl\n");  // cut after 5 bytes: taken back whole
        writer->append(log, std::make_unique<NumberedLines>(2));
        writer->flush();
        EXPECT_EQ(readFile(folder / "log.txt"), "head\n0123456789\n");
        const LogWriter::Notice failing = writer->notice();
        EXPECT_EQ(failing.text,
                  "Log: cannot write log.txt: File too large; log lines are lost until writing "
                  "works again");
        writer->append(log, "still full\n");
        writer->flush();
        EXPECT_EQ(writer->notice().number, failing.number) << "said once for the stretch";
    }
    // The disk must write for a while before it is said to work again.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    writer->append(log, "after\n");
    writer->flush();
    const std::string text = readFile(folder / "log.txt");
    EXPECT_TRUE(std::regex_match(text, std::regex("head\n0123456789\n- Log: 5 lines were lost "
                                                  "from [0-9:]{8} to [0-9:]{8}: File too "
                                                  "large\nafter\n")))
        << text;
    EXPECT_EQ(writer->notice().text, "Log: writing works again (5 lines lost)");
}

}  // namespace
}  // namespace gantrix
