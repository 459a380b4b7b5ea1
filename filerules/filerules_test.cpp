// The file rules against their table of cases (rules_test_support.h).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "filerules/file_replace.h"
#include "filerules/number_text.h"
#include "filerules/rules_test_support.h"
#include "filerules/stored_path.h"

namespace filerules {
namespace {

using cases::TempFolder;
namespace fs = std::filesystem;

TEST(NumberTextRules, EachTextReadsAsTheTableSays) {
    for (const cases::IntegerCase& c : cases::kIntegers) {
        EXPECT_EQ(readInteger(c.text), c.value) << '"' << c.text << '"';
        EXPECT_EQ(isPortText(c.text), c.port) << '"' << c.text << '"';
    }
    for (const cases::FloatCase& c : cases::kFloats) {
        // The preset 7 and 99 are what a failed scan must leave behind, so a write to either
        // output before the failure shows up.
        float value = 7;
        std::size_t consumed = 99;
        EXPECT_EQ(scanFloat(c.text, value, consumed), c.read) << '"' << c.text << '"';
        EXPECT_EQ(value, c.read ? c.value : 7) << '"' << c.text << '"';
        EXPECT_EQ(consumed, c.read ? c.consumed : 99) << '"' << c.text << '"';
        EXPECT_EQ(isNumberText(c.text), c.number) << '"' << c.text << '"';
    }
    for (const cases::VectorCase& c : cases::kVectors) {
        // Three different presets, so that a text such as "1,2", which fails after two good
        // numbers, is caught if it leaves a part of them in the vector.
        Vector3f vector{7, 8, 9};
        EXPECT_EQ(scanVector(c.text, vector), c.read) << '"' << c.text << '"';
        EXPECT_EQ(vector.x, c.read ? c.x : 7) << '"' << c.text << '"';
        EXPECT_EQ(vector.y, c.read ? c.y : 8) << '"' << c.text << '"';
        EXPECT_EQ(vector.z, c.read ? c.z : 9) << '"' << c.text << '"';
    }
}

TEST(StoredPathRules, EachStoredPathFindsTheFileTheTableSays) {
    TempFolder root("filerules");
    cases::makeStoredPathLayout(root);
    for (const cases::StoredPathCase& c : cases::storedPathCases()) {
        EXPECT_EQ(findStoredPath(root.path() + "/" + c.stored), root.path() + "/" + c.found)
            << c.stored;
    }
    // With no folder in front and nothing to find, the names stay as given and the backslashes
    // still turn into '/'.
    EXPECT_EQ(findStoredPath("graphics\\joystick\\none-such.bmp"),
              "graphics/joystick/none-such.bmp");
    EXPECT_EQ(findStoredPath(""), "");
}

TEST(StoredPathRules, CaseFoldingCoversEveryLetterAndKeepsOtherBytes) {
    EXPECT_EQ(foldCase("C:\\GAME\\Dog.LTB"), "c:\\game\\dog.ltb");
    // The UTF-8 pairs are capital U with umlaut, sigma and tau, each expected as its small letter.
    // The literals are split after the escape because "B" is a hexadecimal digit and would be read
    // as part of it.
    EXPECT_EQ(foldCase("\xC3\x9C"
                       "BUNG\\\xCE\xA3\xCE\xA4"),
              "\xC3\xBC"
              "bung\\\xCF\x83\xCF\x84");
    // FF never occurs in UTF-8 and the final C3 lacks its second byte; both must come through
    // unchanged while the letters beside them fold.
    EXPECT_EQ(foldCase("A\xFF"
                       "B\xC3"),
              "a\xFF"
              "b\xC3");
}

constexpr TemporaryNames kNames{".rules-save.", TemporaryNames::End::sixLetters};
constexpr char kBytes[] = "saved bytes";

// A new file gets the permissions of a plainly created one.
unsigned newFileMode() {
    // The mask can be read just by setting it, so it is 0 for a moment and then put back. A mask
    // of 022 gives 0644.
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Runs each case once per naming style, in a fresh folder, and compares the whole folder instead
// of the saved file alone. A temporary left behind by the save would appear as an extra "<new>"
// line, and a changed permission or a replaced link as a different one.
TEST(SaveRules, EachSaveEndsAsTheTableSays) {
    for (const cases::SaveCase& c : cases::saveCases()) {
        for (const TemporaryNames names :
             {kNames, TemporaryNames{".rules-save.", TemporaryNames::End::number}}) {
            TempFolder folder("filerules");
            cases::makeEntries(folder, c.before, names);
            // Taken after planting and before the save, since the expected state is derived from
            // it, including the permissions a replaced file keeps.
            const auto before = cases::folderState(folder, kBytes, names);
            EXPECT_EQ(replaceFile(folder.file(c.saved), kBytes, names), c.succeeds) << c.what;
            const auto after = cases::folderState(folder, kBytes, names);
            if (c.succeeds) {
                EXPECT_EQ(after, cases::expectedAfterSave(before, c, newFileMode())) << c.what;
            } else {
                EXPECT_EQ(after, before) << c.what << ": a refused save changed the folder";
            }
        }
    }
}

TEST(SaveRules, KilledSavesTemporariesAreTheirTargetsAlone) {
    struct Case {
        const char* entry;
        TemporaryNames::End end;
        long owner;
    };
    // The entries are plain texts, so no such process or file has to exist. In the one for
    // "dog.rgm.1", the "1" reads as a process id, but the end is then "4711.12345", whose dot is
    // no digit, so the result is 0.
    const Case cases[] = {
        {".rules-save.dog.rgm.4711.a8Kq2Z", TemporaryNames::End::sixLetters, 4711},
        {".rules-save.dog.rgm.4711.12345", TemporaryNames::End::number, 4711},
        {".rules-save.dog.rgm.4711.12345", TemporaryNames::End::sixLetters, 0},  // five
        {".rules-save.dog.rgm.4711.a8Kq2", TemporaryNames::End::sixLetters, 0},
        {".rules-save.dog.rgm.4711.a8-q2Z", TemporaryNames::End::sixLetters, 0},
        {".rules-save.dog.rgm.4711.123x", TemporaryNames::End::number, 0},
        {".rules-save.dog.rgm.1.4711.12345", TemporaryNames::End::number, 0},  // "dog.rgm.1"
        {".rules-save.Dog.rgm.4711.12345", TemporaryNames::End::number, 0},
        {".rules-save.dog.rgm.47a1.12345", TemporaryNames::End::number, 0},
        {".rules-save.dog.rgm..12345", TemporaryNames::End::number, 0},
        {".rules-save.dog.rgm.4711.", TemporaryNames::End::number, 0},
        {"dog.rgm.4711.12345", TemporaryNames::End::number, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(temporaryOwner(c.entry, "dog.rgm", {".rules-save.", c.end}), c.owner) << c.entry;
    }
}

TEST(SaveRules, ALoopOfLinksIsNamedAsTheReason) {
    TempFolder folder("filerules");
    fs::create_symlink("b.rgm", folder.file("a.rgm"));
    fs::create_symlink("a.rgm", folder.file("b.rgm"));
    // Not a member of the loop, yet its chain never ends either; the message must name this path,
    // the one the user gave.
    fs::create_symlink("a.rgm", folder.file("into-loop.rgm"));
    fs::create_symlink("missing.rgm", folder.file("dangling.rgm"));
    folder.write("fine.rgm", "x");
    EXPECT_EQ(saveProblem(folder.file("a.rgm")),
              folder.file("a.rgm") + " is a loop of symbolic links");
    EXPECT_EQ(saveProblem(folder.file("into-loop.rgm")),
              folder.file("into-loop.rgm") + " is a loop of symbolic links");
    // A missing file is no problem here: the chain of "dangling.rgm" ends at a name that a save
    // can create.
    for (const char* fine : {"fine.rgm", "new.rgm", "dangling.rgm"}) {
        EXPECT_EQ(saveProblem(folder.file(fine)), "") << fine;
    }
}

}  // namespace
}  // namespace filerules
