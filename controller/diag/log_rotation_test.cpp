// Rotation of a log held open for writing: a full log is kept whole as ".1", never cut.
#include "controller/diag/log_rotation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

namespace fs = std::filesystem;
using test_services::readFile;
using test_services::TempFolder;

class LogRotationTest : public ::testing::Test {
protected:
    void SetUp() override { setLogRotationLimitForTests(10); }
    void TearDown() override {
        if (file != nullptr)
            std::fclose(file);
        setLogRotationLimitForTests(0);
    }

    // Appends `text` to the open log, then gives rotation its chance, as the log writer does
    // after each whole line.
    void writeLine(const std::string& text) {
        ASSERT_NE(file, nullptr);
        std::fputs(text.c_str(), file);
        rotateIfFull(file, log);
        ASSERT_NE(file, nullptr) << "no log is open after the rotation";
        std::fflush(file);
    }

    TempFolder folder{"rotation"};
    const std::string log = folder.file("debug.txt");
    std::FILE* file = std::fopen(log.c_str(), "w");
};

TEST_F(LogRotationTest, AFullLogIsKeptWholeAsPreviousAndANewOneStarts) {
    struct Step {
        const char* line;
        const char* current;   // the log's content after the step
        const char* previous;  // the ".1" content after it (nullptr: none yet)
    };
    const Step steps[] = {
        {"12345\n", "12345\n", nullptr},
        {"789\n", "12345\n789\n", nullptr},  // exactly at the limit: kept
        {"a\n", "", "12345\n789\na\n"},      // past it: kept whole as ".1"
        {"bcd\n", "bcd\n", "12345\n789\na\n"},
        {"efghijklmn\n", "", "bcd\nefghijklmn\n"},  // an older ".1" is replaced
        {"x\n", "x\n", "bcd\nefghijklmn\n"},
    };
    for (const Step& step : steps) {
        writeLine(step.line);
        EXPECT_EQ(readFile(log), step.current) << "after " << step.line;
        if (step.previous == nullptr) {
            EXPECT_FALSE(fs::exists(log + ".1")) << "after " << step.line;
        } else {
            EXPECT_EQ(readFile(log + ".1"), step.previous) << "after " << step.line;
        }
    }
}

// When the rename fails the full log goes on in append mode: a long log beats a lost one.
TEST_F(LogRotationTest, ALogThatCannotBeKeptAsPreviousGoesOnWithNothingLost) {
    fs::create_directories(log + ".1/taken");
    writeLine("12345678901\n");
    writeLine("next\n");
    EXPECT_EQ(readFile(log), "12345678901\nnext\n");
    EXPECT_TRUE(fs::is_directory(log + ".1"));
}

}  // namespace
}  // namespace gantrix
