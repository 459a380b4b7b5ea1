// The controller and the file manager over the one table of file rules, each through its own entry
// points: the stored-path lookup each program opens files with, the save each program writes
// with, and the number texts the controller reads and the file manager stores. On every case the
// two behave the same, and as the table says.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "controller/files/read_conventions.h"
#include "controller/files/save_target.h"
#include "controller/files/xml_file.h"
#include "controller/mapping/paths.h"
#include "filemanager/common/atomic_file.h"
#include "filemanager/common/number_text.h"
#include "filemanager/common/paths.h"
#include "filemanager/common/vector_text.h"
#include "filerules/rules_test_support.h"

namespace {

using filerules::cases::TempFolder;

// Each stored text is put under the temporary folder's path before lookup, so both programs
// receive the same absolute path. Comparing the controller's result with the file manager's and
// then with the table means a mistake both share still fails.
TEST(SameRulesInBothPrograms, AStoredPathFindsTheSameFile) {
    TempFolder root("both-programs");
    filerules::cases::makeStoredPathLayout(root);
    for (const filerules::cases::StoredPathCase& c : filerules::cases::storedPathCases()) {
        const std::string stored = root.path() + "/" + c.stored;
        const std::string controller = gantrix::localPath(stored);
        EXPECT_EQ(controller, toblins::ResolveStoredPath(stored)) << c.stored;
        EXPECT_EQ(controller, root.path() + "/" + c.found) << c.stored;
    }
}

TEST(SameRulesInBothPrograms, TheFileManagerStoresOnlyNumbersTheControllerReadsAsMeant) {
    for (const filerules::cases::IntegerCase& c : filerules::cases::kIntegers) {
        EXPECT_EQ(gantrix::decimalValue(c.text), c.value) << '"' << c.text << '"';
        // The port check has a column of its own, since a text that reads as an integer need not
        // be a port.
        EXPECT_EQ(toblins::IsPortText(c.text), c.port) << '"' << c.text << '"';
    }
    for (const filerules::cases::FloatCase& c : filerules::cases::kFloats) {
        // Both results start at 7 so that a refused text can be seen to leave its output alone:
        // when c.read is false, 7 is still expected afterwards. A scan that cleared its output to
        // 0 before failing would be caught.
        float controller = 7;
        float fileManager = 7;
        std::size_t consumed = 99;
        EXPECT_EQ(gantrix::scanFloat(c.text, controller), c.read) << '"' << c.text << '"';
        EXPECT_EQ(toblins::ScanFloatText(c.text, fileManager, consumed), c.read)
            << '"' << c.text << '"';
        EXPECT_EQ(controller, c.read ? c.value : 7) << '"' << c.text << '"';
        // The controller's value was just held to the table, so equality with it ties the file
        // manager to the table too. The comparison is exact, with no tolerance, so a table value
        // of NaN could never pass.
        EXPECT_EQ(fileManager, controller) << '"' << c.text << '"';
        EXPECT_EQ(toblins::IsNumberText(c.text), c.number) << '"' << c.text << '"';
    }
    for (const filerules::cases::VectorCase& c : filerules::cases::kVectors) {
        // Three different start values show a partial write: if a scan stored x and then failed on
        // y, x would no longer be 7. They also show components written to the wrong place.
        gantrix::Vector3f controller{7, 8, 9};
        float x = 7, y = 8, z = 9;
        EXPECT_EQ(gantrix::scanVector(c.text, controller), c.read) << '"' << c.text << '"';
        EXPECT_EQ(toblins::ScanVectorText(c.text, x, y, z), c.read) << '"' << c.text << '"';
        EXPECT_EQ(controller.x, c.read ? c.x : 7) << '"' << c.text << '"';
        EXPECT_EQ(controller.y, c.read ? c.y : 8) << '"' << c.text << '"';
        EXPECT_EQ(controller.z, c.read ? c.z : 9) << '"' << c.text << '"';
        EXPECT_EQ(x, controller.x) << '"' << c.text << '"';
        EXPECT_EQ(y, controller.y) << '"' << c.text << '"';
        EXPECT_EQ(z, controller.z) << '"' << c.text << '"';
    }
}

// The controller's save of a small document, as its settings save runs.
class ControllerDocument : public gantrix::XmlFile {
public:
    ControllerDocument() : XmlFile("in-memory.gxs") {
        useText(kText);
        parse();
    }
    std::string text() const { return documentText().value_or(""); }

private:
    // Static storage keeps the text alive for the whole run, whether or not useText copies it.
    static constexpr char kText[] = "<gxs/>";
};

TEST(SameRulesInBothPrograms, ASaveEndsTheSameWay) {
    const ControllerDocument document;
    // An assertion, not an expectation: without a parsed document, the saves below would have
    // nothing meaningful to compare.
    ASSERT_TRUE(document.hasDocument());
    // The expected bytes come from the document itself, not from kText, so the test does not
    // depend on how an empty element is written out.
    const std::string controllerBytes = document.text();
    const std::string fileManagerBytes = "<rgm></rgm>";
    for (const filerules::cases::SaveCase& c : filerules::cases::saveCases()) {
        TempFolder controllerFolder("both-programs");
        TempFolder fileManagerFolder("both-programs");
        // The starting entries are the same for both programs, but each folder is laid out with
        // the temporary names of the program that will save there.
        filerules::cases::makeEntries(controllerFolder, c.before, gantrix::kSaveTemporaryNames);
        filerules::cases::makeEntries(fileManagerFolder, c.before, toblins::kSaveTemporaryNames);

        const bool controllerSaved = document.save(controllerFolder.file(c.saved));
        const bool fileManagerSaved =
            toblins::ReplaceFileAtomically(fileManagerFolder.file(c.saved), fileManagerBytes);
        EXPECT_EQ(controllerSaved, c.succeeds) << c.what;
        EXPECT_EQ(fileManagerSaved, c.succeeds) << c.what;
        // The programs write different bytes and use different temporary names. Each folder is
        // therefore described with its own bytes and names, which lets the two descriptions be
        // compared directly.
        const auto controllerState = filerules::cases::folderState(
            controllerFolder, controllerBytes, gantrix::kSaveTemporaryNames);
        EXPECT_EQ(controllerState,
                  filerules::cases::folderState(fileManagerFolder, fileManagerBytes,
                                                toblins::kSaveTemporaryNames))
            << c.what;
        // The written entry has its own field because it need not be the name passed to save. It
        // is read only where the table expects success.
        if (c.succeeds) {
            EXPECT_EQ(controllerFolder.read(c.written), controllerBytes) << c.what;
        }
    }
}

}  // namespace
