// The File-menu commands shared by the editor windows, with the scripted stand-in answering the
// file dialogs and keeping the messages.
#include "filemanager/common/document_commands.h"

#include "filemanager/common/atomic_file.h"
#include "filemanager/common/paths.h"
#include "filemanager/common/temp_folder_for_tests.h"
#include "filemanager/common/testing/scripted_modal_ui.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <filesystem>
#include <string>
#include <vector>

namespace toblins {
namespace {

using testing::clsScriptedModalUi;
using testing::ModalRequest;
using testing::TempFolder;

// The extension is exactly ".thg", so a path that ends in "good.thg" is a typed name the save
// dialog could also give.
constexpr clsDocumentFileTexts kTexts = {"Things (*.thg)|*.thg", ".thg", "Cannot open thing ",
                                         "Cannot save thing"};

// A document whose Load succeeds only for a path ending in "good.thg".
struct Thing {
    // Keeps the path even when it fails, so a test can compare what was handed to Load. The length
    // check comes first because size() - 8 would wrap around on a shorter path and compare would
    // then throw.
    bool Load(const std::string& path) {
        loaded = path;
        return path.size() >= 8 && path.compare(path.size() - 8, 8, "good.thg") == 0;
    }
    std::string loaded;
};

// Runs each test against a scripted clsModalUi, so no real dialog opens. The base folder and the
// last document folder outlive a single command, which is why both are reset around each test.
class DocumentCommandsTest : public ::testing::Test {
protected:
    // Cleared before the test too, so that a folder left by other tests in the same process cannot
    // change where a dialog starts.
    void SetUp() override {
        ClearBaseFolder();
        ForgetLastDocumentFolder();
    }
    void TearDown() override {
        // An answer left over means that a command asked for fewer files than the test expected,
        // which the other checks could miss.
        EXPECT_TRUE(ui.AllAnswersUsed());
        ClearBaseFolder();
        ForgetLastDocumentFolder();
    }

    TempFolder folder;
    clsScriptedModalUi ui;
};

TEST_F(DocumentCommandsTest, LoadGivesTheDocumentOrTellsTheUserWithThePath) {
    const auto good = LoadDocumentOrTell<Thing>(ui, nullptr, kTexts, "/show/good.thg");
    ASSERT_NE(good, nullptr);
    EXPECT_EQ(good->loaded, "/show/good.thg");
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_EQ(LoadDocumentOrTell<Thing>(ui, nullptr, kTexts, "/show/bad.thg"), nullptr);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Cannot open thing /show/bad.thg"});
}

TEST_F(DocumentCommandsTest, OpenSetsTheBaseFolderAndPassesTheChosenName) {
    std::vector<std::string> opened;
    auto open = [&opened](const std::string& name) { opened.push_back(name); };
    // An empty answer is how clsModalUi reports a cancelled dialog.
    ui.AnswerFile("");
    OpenChosenDocument(ui, nullptr, kTexts, open);
    EXPECT_TRUE(opened.empty()) << "a cancelled dialog opens nothing";
    EXPECT_EQ(BaseFolder(), "");
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_EQ(ui.Requests()[0].kind, ModalRequest::Kind::OpenFile);
    EXPECT_EQ(ui.Requests()[0].filter, "Things (*.thg)|*.thg");
    EXPECT_EQ(ui.Requests()[0].initialName, "");

    // The two files lie in different folders on purpose: after a/one.thg the base folder is set,
    // so b/two.thg must be opened without replacing it.
    ui.AnswerFile(folder.file("a/one.thg"));
    OpenChosenDocument(ui, nullptr, kTexts, open);
    ui.AnswerFile(folder.file("b/two.thg"));
    OpenChosenDocument(ui, nullptr, kTexts, open);
    EXPECT_EQ(opened, (std::vector<std::string>{"one.thg", "two.thg"}));
    EXPECT_EQ(BaseFolder(), folder.file("a/")) << "the first choice decides the base folder";
}

TEST_F(DocumentCommandsTest, SaveRenamesOnlyAfterASuccessfulSave) {
    // This local string hides the fixture's temporary folder of the same name. The paths here are
    // only passed to the lambda and never written, so no real folder is needed.
    std::string folder = "/show/";
    std::string fileName = "old.thg";
    std::vector<std::string> saved;
    bool succeed = true;
    // Captures by reference, so changing `succeed` between the commands changes the result of the
    // next save, and `saved` records failed attempts as well.
    auto save = [&](const std::string& path) {
        saved.push_back(path);
        return succeed;
    };

    ui.AnswerFile("");
    EXPECT_FALSE(SaveUnderChosenName(ui, nullptr, kTexts, folder, fileName, save));
    EXPECT_TRUE(saved.empty()) << "a cancelled dialog saves nothing";
    EXPECT_EQ(fileName, "old.thg");
    ASSERT_EQ(ui.Requests().size(), 1u);
    EXPECT_EQ(ui.Requests()[0].kind, ModalRequest::Kind::SaveFile);
    EXPECT_EQ(ui.Requests()[0].filter, "Things (*.thg)|*.thg");
    // The offered name is the folder and the file name joined as they stand, which is why the
    // folder must end in a separator.
    EXPECT_EQ(ui.Requests()[0].initialName, "/show/old.thg");
    EXPECT_EQ(ui.Requests()[0].defaultExtension, ".thg");

    succeed = false;
    ui.AnswerFile("/show/broken.thg");
    EXPECT_FALSE(SaveUnderChosenName(ui, nullptr, kTexts, folder, fileName, save));
    EXPECT_EQ(fileName, "old.thg");
    // The text stands alone here, since nothing about this path explains the failure.
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Cannot save thing"});

    succeed = true;
    // Checks the folder after the failed save, so it has to come before the successful one changes
    // it.
    EXPECT_EQ(folder, "/show/");
    ui.AnswerFile("/other/new.thg");
    EXPECT_TRUE(SaveUnderChosenName(ui, nullptr, kTexts, folder, fileName, save));
    EXPECT_EQ(folder, "/other/");
    EXPECT_EQ(fileName, "new.thg");
    EXPECT_EQ(saved, (std::vector<std::string>{"/show/broken.thg", "/other/new.thg"}));
    // Still the single message of the failed save: a success is silent.
    EXPECT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(BaseFolder(), "") << "saving leaves the base folder to the window";
}

// A link loop cannot be fixed by trying again: the message says what is wrong with the name.
TEST_F(DocumentCommandsTest, ASaveIntoALoopOfLinksSaysSo) {
    // Named differently from the fixture's `folder`, which is needed here to place a real link on
    // disk.
    std::string savedFolder = "/show/";
    std::string fileName = "old.thg";
    const std::string loop = folder.file("loop.thg");
    // A relative link target is looked up in the link's own folder, so loop.thg points to itself
    // and can never be resolved.
    std::filesystem::create_symlink("loop.thg", loop);
    ui.AnswerFile(loop);
    EXPECT_FALSE(SaveUnderChosenName(
        ui, nullptr, kTexts, savedFolder, fileName,
        [](const std::string& path) { return ReplaceFileAtomically(path, "thing"); }));
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{"Cannot save thing: " + loop +
                                                      " is a loop of symbolic links"});
    EXPECT_EQ(fileName, "old.thg");
    EXPECT_EQ(savedFolder, "/show/");
}

// The save dialog starts in the document's own folder; a new document's starts in the folder of
// the last Open or Save of any editor, and with neither only the name is offered.
TEST_F(DocumentCommandsTest, SaveDialogStartsInTheDocumentsFolderOrTheLastOneUsed) {
    // Neither callback does any work: only the folder that the commands remember matters in this
    // test.
    auto save = [](const std::string&) { return true; };
    auto open = [](const std::string&) {};
    struct Case {
        const char* what;
        // Run after the last document folder is forgotten, so each row starts from the same empty
        // state.
        std::function<void()> before;  // the commands run earlier
        std::string folder;            // the document's folder
        std::string initialName;       // where the dialog starts
    };
    // Each row offers doc.thg. After an Open of /opened/a.thg, for example, the remembered folder
    // is /opened/, and an empty document folder gives /opened/doc.thg. The last row shows that a
    // document's own folder /show/ wins over the remembered /saved/.
    const Case cases[] = {
        {"new document, nothing used yet", [] {}, "", "doc.thg"},
        {"opened document", [] {}, "/show/", "/show/doc.thg"},
        {"new document after an Open",
         [&] {
             ui.AnswerFile("/opened/a.thg");
             OpenChosenDocument(ui, nullptr, kTexts, open);
         },
         "", "/opened/doc.thg"},
        {"new document after a Save",
         [&] {
             std::string otherFolder;
             std::string otherName = "b.thg";
             ui.AnswerFile("/saved/b.thg");
             SaveUnderChosenName(ui, nullptr, kTexts, otherFolder, otherName, save);
         },
         "", "/saved/doc.thg"},
        {"opened document after a Save elsewhere",
         [&] {
             std::string otherFolder;
             std::string otherName = "b.thg";
             ui.AnswerFile("/saved/b.thg");
             SaveUnderChosenName(ui, nullptr, kTexts, otherFolder, otherName, save);
         },
         "/show/", "/show/doc.thg"},
    };
    for (const Case& c : cases) {
        // SetUp runs once for the whole table, so the folder left by one row must be dropped here
        // before the next.
        ForgetLastDocumentFolder();
        c.before();
        // Drops the dialogs opened by the earlier commands, so that request 0 is the one being
        // checked.
        ui.ClearRequests();
        std::string folder = c.folder;
        std::string fileName = "doc.thg";
        // Cancelling is enough, as the starting name is recorded when the dialog is asked for.
        ui.AnswerFile("");
        SaveUnderChosenName(ui, nullptr, kTexts, folder, fileName, save);
        // Stops the test here if no dialog was asked for, because the next line reads element 0.
        ASSERT_EQ(ui.Requests().size(), 1u) << c.what;
        EXPECT_EQ(ui.Requests()[0].initialName, c.initialName) << c.what;
    }
}

TEST_F(DocumentCommandsTest, ChoosersFillTheBoxWithTheStoredFormOfTheChosenFile) {
    QLineEdit box(QStringLiteral("kept"));
    // One cancelled answer for each of the two choosers; the preset text "kept" would reveal a box
    // that was cleared.
    ui.AnswerFile("");
    ChooseWorldInto(ui, nullptr, &box);
    ui.AnswerFile("");
    ChooseRezFileInto(ui, nullptr, "Scenes (*.ssf)|*.ssf", &box);
    EXPECT_EQ(box.text().toStdString(), "kept") << "a cancelled dialog changes nothing";

    // The folder maps/ is not kept: only Castle.dat is used, and cutting its last four characters
    // leaves Castle.
    ui.AnswerFile(folder.file("maps/Castle.dat"));
    ChooseWorldInto(ui, nullptr, &box);
    EXPECT_EQ(ui.Requests().back().filter, "LithTech world dat file (*.dat)|*.dat");
    EXPECT_EQ(box.text().toStdString(), "..\\rez\\worlds\\Castle");
    EXPECT_EQ(BaseFolder(), "") << "a world does not decide the base folder";

    // Comes after the world choice, while the base folder is still empty, so this choice is the
    // one that sets it. Unlike a world, the scene keeps its extension in the box.
    ui.AnswerFile(folder.file("show/Act1.ssf"));
    ChooseRezFileInto(ui, nullptr, "Scenes (*.ssf)|*.ssf", &box);
    EXPECT_EQ(ui.Requests().back().filter, "Scenes (*.ssf)|*.ssf");
    EXPECT_EQ(box.text().toStdString(), "..\\rez\\Act1.ssf");
    EXPECT_EQ(BaseFolder(), folder.file("show/"));
}

}  // namespace
}  // namespace toblins
