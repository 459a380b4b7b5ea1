#include "controller/files/read_conventions.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <cstdio>
#include <cstring>

#include <clocale>
#include <cstdlib>
#include <limits>
#include <string>

#include "controller/files/files_test_support.h"

namespace gantrix {
namespace {

TEST(DecimalValue, ReadsTheLeadingDecimalNumberLikeTheStandardConversion) {
    struct Case {
        const char* text;
        int32_t expected;
    };
    const Case cases[] = {
        {"12", 12},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"  -7", -7},
        {"+5", 5},
        {"\t\n 42", 42},
        {"6000x", 6000},
        {"70000", 70000},
        {"- 5", 0},
        {"3.9", 3},
        {"0x1F", 0},
        {"007", 7},
        {"-0", 0},
        {"--1", 0},
        {"2147483647", std::numeric_limits<int32_t>::max()},
        {"99999999999999999999999", std::numeric_limits<int32_t>::max()},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"-99999999999999999999999", std::numeric_limits<int32_t>::min()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decimalValue(c.text), c.expected) << "text \"" << c.text << "\"";
    }
}

TEST(DecimalValue, LowSixteenBitsAreWhatSixteenBitFieldsKeep) {
    EXPECT_EQ(static_cast<uint16_t>(decimalValue("70000")), 4464);
    EXPECT_EQ(static_cast<int16_t>(static_cast<uint16_t>(decimalValue("65535"))), -1);
}

TEST(ScanFloat, ReadsTheLongestNumberPrefixAndLeavesTheValueAloneOnFailure) {
    struct Case {
        const char* text;
        bool converts;
        float expected;
    };
    const Case cases[] = {
        {"-90.0", true, -90.0f}, {"90", true, 90.0f},  {"  2.5x", true, 2.5f},
        {"1e3", true, 1000.0f},  {".5", true, 0.5f},   {"1,5", true, 1.0f},
        {"+0.25", true, 0.25f},  {"abc", false, 0.0f}, {"", false, 0.0f},
        {"-", false, 0.0f},      {" ,1", false, 0.0f}, {"1e", true, 1.0f},
        {"-2e+x", true, -2.0f},
    };
    for (const Case& c : cases) {
        float value = 123.0f;
        EXPECT_EQ(scanFloat(c.text, value), c.converts) << "text \"" << c.text << "\"";
        EXPECT_FLOAT_EQ(value, c.converts ? c.expected : 123.0f) << "text \"" << c.text << "\"";
    }
}

TEST(ScanVector, NeedsThreeNumbersWithACommaDirectlyAfterTheFirstTwo) {
    struct Case {
        const char* text;
        bool converts;
        Vector3f expected;
    };
    const Case cases[] = {
        {"1.0,0.0,1.0", true, {1, 0, 1}},
        {"1, 2, 3", true, {1, 2, 3}},  // blanks after a comma are skipped
        {" -1.5e1,+2,.5", true, {-15, 2, 0.5f}},
        {"1,2,3,4", true, {1, 2, 3}},  // anything after the third number is ignored
        {"1,2,3abc", true, {1, 2, 3}},
        {"1 ,2,3", false, {}},  // a blank before a comma is not allowed
        {"1,2", false, {}},
        {"1,2,", false, {}},
        {",0.0,0.0", false, {}},
        {"1,,3", false, {}},
        {"1,x,3", false, {}},
        {"1;2;3", false, {}},
        // An exponent without digits belongs to its number, as the C library scans it; strtof
        // stopped before the "e" and so refused these vectors.
        {"1e,2,3", true, {1, 2, 3}},
        {"1e+,2,3", true, {1, 2, 3}},
        {"2,1E-,3", true, {2, 1, 3}},
        {"1,2,3e", true, {1, 2, 3}},
        {"0x1p,2,3", true, {1, 2, 3}},
        {"1ex,2,3", false, {}},
        {"", false, {}},
    };
    for (const Case& c : cases) {
        Vector3f vector{7, 8, 9};
        EXPECT_EQ(scanVector(c.text, vector), c.converts) << "text \"" << c.text << "\"";
        const Vector3f expected = c.converts ? c.expected : Vector3f{7, 8, 9};
        EXPECT_FLOAT_EQ(vector.x, expected.x) << "text \"" << c.text << "\"";
        EXPECT_FLOAT_EQ(vector.y, expected.y) << "text \"" << c.text << "\"";
        EXPECT_FLOAT_EQ(vector.z, expected.z) << "text \"" << c.text << "\"";
    }
}

// The window toolkit switches the process to the user's locale; a German one writes 1,5. The
// files always hold 1.5, and reading them must not change with the locale.
// Plain decimal numbers take a short way past the C library's scan: every text, plain or not, must
// still read exactly as the scan reads it.
TEST(ScanVector, ReadsEveryTextExactlyAsTheCLibrarysScan) {
    const char* texts[] = {"1.0,2.0,3.0",
                           " 1.5, -2.25,\t3",
                           "+.5,-.5,.5",
                           "1e,2,3",
                           "1E+2,3e-1,0x1p3",
                           "0x10,1,2",
                           "1.2.3,4,5",
                           "1 ,2,3",
                           "1,,3",
                           "1,2",
                           "inf,nan,-INF",
                           "007,08.50,9.",
                           "3.4028236e38,1,1",
                           "0.1,0.2,0.30000001",
                           "1,2,3,4",
                           "-,1,2",
                           "123456789012345678901234567890.5,1,2",
                           "-0.0,0.0,-0",
                           "9999999999999999999999999999999999999999,1,2"};
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const locale_t previous = uselocale(c);
    for (const char* text : texts) {
        Vector3f expected{-7, -7, -7};
        const bool expectedRead =
            std::sscanf(text, "%f,%f,%f", &expected.x, &expected.y, &expected.z) == 3;
        Vector3f vector{-7, -7, -7};
        EXPECT_EQ(scanVector(text, vector), expectedRead) << text;
        if (expectedRead) {
            EXPECT_EQ(std::memcmp(&vector, &expected, sizeof vector), 0) << text;
        }
        float first = -7;
        float expectedFirst = -7;
        const bool firstRead = std::sscanf(text, "%f", &expectedFirst) == 1;
        EXPECT_EQ(scanFloat(text, first), firstRead) << text;
        if (firstRead) {
            EXPECT_EQ(std::memcmp(&first, &expectedFirst, sizeof first), 0) << text;
        }
    }
    uselocale(previous);
    freelocale(c);
}

TEST(ScanFloat, DoesNotDependOnTheProcessLocale) {
    testing::TempFolder locales;
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + locales.file("de_DE.UTF-8") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << "localedef could not build a de_DE locale";
    ASSERT_EQ(::setenv("LOCPATH", locales.path().c_str(), 1), 0);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    // The locale is really in force: the process's own conversion now stops at the point.
    EXPECT_DOUBLE_EQ(std::strtod("1.5", nullptr), 1.0);

    float value = 0;
    Vector3f vector;
    const bool scanned = scanFloat("1.5", value);
    const bool vectorScanned = scanVector("1.5,-2.25,3e-1", vector);
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");

    EXPECT_TRUE(scanned);
    EXPECT_FLOAT_EQ(value, 1.5f);
    ASSERT_TRUE(vectorScanned);
    EXPECT_FLOAT_EQ(vector.x, 1.5f);
    EXPECT_FLOAT_EQ(vector.y, -2.25f);
    EXPECT_FLOAT_EQ(vector.z, 0.3f);
}

TEST(CopyField, CutsAtACharacterBoundaryAndAlwaysTerminates) {
    struct Case {
        std::string text;
        std::string expected;  // what a 10-byte field holds (at most 9 bytes)
    };
    const std::string e = "\xC3\xA9";             // é, 2 bytes
    const std::string euro = "\xE2\x82\xAC";      // €, 3 bytes
    const std::string clef = "\xF0\x9D\x84\x9E";  // 𝄞, 4 bytes
    const Case cases[] = {
        {"short", "short"},
        {"123456789", "123456789"},  // exactly the width: held whole
        {"1234567890", "123456789"},
        {"12345678" + e, "12345678"},    // é would straddle the last byte
        {"1234567" + e, "1234567" + e},  // é ends exactly on the last byte
        {"1234567" + euro, "1234567"},
        {"123456" + euro, "123456" + euro},
        {"123456" + clef, "123456"},
        {"12345" + clef + "x", "12345" + clef},
        {e + e + e + e + e, e + e + e + e},
        {"", ""},
    };
    for (const Case& c : cases) {
        char field[10];
        std::fill(std::begin(field), std::end(field), 'Z');
        copyField(field, c.text);
        EXPECT_EQ(std::string(field), c.expected) << "text \"" << c.text << "\"";
    }
}

TEST(Utf8FitLength, InvalidTextIsStillCutNearTheWidth) {
    const std::string stray(20, '\x80');  // continuation bytes only
    EXPECT_EQ(utf8FitLength(stray, 10), 10u);
    EXPECT_EQ(utf8FitLength("abc", 10), 3u);
    EXPECT_EQ(utf8FitLength("abc", 0), 0u);
}

}  // namespace
}  // namespace gantrix
