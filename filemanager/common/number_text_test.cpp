/*
 * Runs the number, port and vector readers over tables of texts paired with the expected answers.
 * One loop covers a whole table, so each check prints its text to tell which case failed.
 */
#include "filemanager/common/number_text.h"

#include <gtest/gtest.h>

#include "filemanager/common/vector_text.h"

namespace toblins {
namespace {

TEST(NumberTextTest, ANumberIsATextTheScanReadsWholeAsOneFiniteNumber) {
    struct Case {
        const char* text;
        bool number;
    };
    // "1e" passes because the scan takes the bare exponent too, while "1ex" leaves an x over;
    // "-1e99" is read whole but is too large for a finite float.
    const Case cases[] = {
        {"-90.0", true},  {"90", true},    {"-90.00001", true}, {"+.5", true},
        {" 2.5", true},   {"1e3", true},   {"1E-2", true},      {"1e", true},  // as the scan
        {"1e+", true},    {"1.", true},    {"abc", false},      {"", false},
        {"30abc", false}, {"1 ", false},   {"2,5", false},      {"-", false},
        {".", false},     {"nan", false},  {"inf", false},      {"-1e99", false},
        {"1e,2", false},  {"0x1p3", true}, {"ex", false},       {"1ex", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsNumberText(c.text), c.number) << "\"" << c.text << "\"";
    }
}

TEST(NumberTextTest, APortIsAWholeNumberFromOneTo65535) {
    struct Case {
        const char* text;
        bool port;
    };
    // 65535 and 65536 lie on either side of the upper limit. Leading zeros pass, but a sign, a
    // blank or an exponent is refused, though IsNumberText takes " 2.5" and "1e3".
    const Case cases[] = {
        {"6000", true},   {"1", true},      {"65535", true}, {"06000", true},   {"0", false},
        {"65536", false}, {"70000", false}, {"-1", false},   {"+6000", false},  {" 6000", false},
        {"6000 ", false}, {"6000x", false}, {"", false},     {"600000", false}, {"6e3", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPortText(c.text), c.port) << "\"" << c.text << "\"";
    }
}

// Vectors read as the C library's "%f,%f,%f" reads them, which is how the controller reads them.
TEST(VectorTextTest, ScanReadsAsTheCLibraryDoes) {
    struct Case {
        const char* text;
        bool read;
        float x, y, z;
    };
    // Blanks are skipped before a number but not before a comma, so "1, 2, 3" reads and "1 ,2,3"
    // does not. Text after the third number is ignored: ".5xyz" gives 0.5.
    const Case cases[] = {
        {"1.0,0.0,1.0", true, 1, 0, 1},
        {"1e,2,3", true, 1, 2, 3},
        {"1e+,2,3", true, 1, 2, 3},
        {"1, 2, 3", true, 1, 2, 3},
        {"-1.5e1,+2,.5xyz", true, -15, 2, 0.5f},
        {"1 ,2,3", false, 0, 0, 0},
        {"1ex,2,3", false, 0, 0, 0},
        {"1,2", false, 0, 0, 0},
        {"a,2,3", false, 0, 0, 0},
        {"", false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // No case yields 7, 8 or 9, so a failed scan that still wrote a component, such as the 1
        // of "1,2", would show.
        float x = 7, y = 8, z = 9;
        EXPECT_EQ(ScanVectorText(c.text, x, y, z), c.read) << c.text;
        EXPECT_FLOAT_EQ(x, c.read ? c.x : 7) << c.text;
        EXPECT_FLOAT_EQ(y, c.read ? c.y : 8) << c.text;
        EXPECT_FLOAT_EQ(z, c.read ? c.z : 9) << c.text;
    }
    // A vector joined from components that are numbers always reads whole.
    float x = 0, y = 0, z = 0;
    EXPECT_TRUE(ScanVectorText(JoinVector(" 1e", "-2.5", "1e+"), x, y, z));
    EXPECT_FLOAT_EQ(y, -2.5f);
}

}  // namespace
}  // namespace toblins
