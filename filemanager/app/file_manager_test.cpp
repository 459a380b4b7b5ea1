// Start-up and switching between the three editor windows, with the real windows offscreen and
// the scripted stand-in answering their dialogs.
#include "filemanager/app/file_manager.h"

#include "filemanager/common/modal_ui.h"
#include "filemanager/common/paths.h"
#include "filemanager/common/temp_folder_for_tests.h"
#include "filemanager/common/testing/scripted_modal_ui.h"
#include "filemanager/common/testing/window_test_support.h"
#include "filemanager/rgd/frm_main_rgd.h"
#include "filemanager/rgm/frm_main_rgm.h"
#include "filemanager/ssf/frm_main_ssf.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <filesystem>

namespace toblins {
namespace {

using testing::clsScriptedModalUi;
using testing::Control;
using testing::TempFolder;

// The puppet both fixtures' shows hold.
constexpr const char* kDogRgm =
    "<rgm name=\"Dog\" type=\"model\" model=\"models\\\\puppet.ltb\" texture=\"\" "
    "icon=\"\"><joint id=\"0\" node=\"Head\" min=\"-90.0\" max=\"90.0\" "
    "vector=\"1.0,0.0,0.0\" action=\"rotate\" desc=\"Nod\"/></rgm>";

// Runs clsFileManager with its real windows and scripted dialogs. Every test begins after Start(),
// so the RGM editor exists and is visible while the other two do not exist yet.
class FileManagerTest : public ::testing::Test {
protected:
    // The base folder is shared by the whole process, not held by the manager, so one left by an
    // earlier test has to be cleared before Start(). The files are written but not opened here; a
    // test that wants one opens it itself.
    void SetUp() override {
        ClearBaseFolder();
        folder.write("show/models/puppet.lta", testing::kPuppetModelLta);
        folder.write("show/dog.rgm", kDogRgm);
        folder.write(
            "show/act1.ssf",
            "<scene world=\"..\\rez\\worlds\\Hall\" maincamera=\"\" nickname=\"Stage\" "
            "server=\"localhost\" port=\"6000\"><puppet id=\"0\" rgm=\"..\\\\rez\\\\dog.rgm\" "
            "position=\"0,0,0\" scale=\"1,1,1\" orientation=\"0,0,0\"/></scene>");
        fileManager.Start();
    }

    template <typename T>
    static T* Find(QWidget* window, const char* name) {
        return Control<T>(window, name);
    }

    TempFolder folder;
    clsScriptedModalUi ui;
    int quits = 0;
    // Declared last: the manager keeps a reference to ui and its quit callback writes to quits, so
    // both must be built before it and outlive it. The counter shows how often ExitAll() got as
    // far as quitting.
    clsFileManager fileManager{ui, [this] { ++quits; }};
};

TEST_F(FileManagerTest, StartShowsOnlyTheRgmEditorWithoutDocument) {
    ASSERT_NE(fileManager.ExistingRGMEditor(), nullptr);
    EXPECT_TRUE(fileManager.ExistingRGMEditor()->isVisible());
    EXPECT_EQ(fileManager.ExistingRGMEditor()->Document(), nullptr);
    // The Existing getters return the held pointer as it is. SSFEditor() or RGDEditor() would
    // create the very window whose absence is checked here.
    EXPECT_EQ(fileManager.ExistingSSFEditor(), nullptr);
    EXPECT_EQ(fileManager.ExistingRGDEditor(), nullptr);
    EXPECT_EQ(BaseFolder(), "");
}

TEST_F(FileManagerTest, ToolsShowTheSameWindowWithItsDocument) {
    frmMainRGM* rgm = fileManager.ExistingRGMEditor();
    Find<QAction>(rgm, "menSFFEditor")->trigger();
    frmMainSSF* ssf = fileManager.ExistingSSFEditor();
    ASSERT_NE(ssf, nullptr);
    EXPECT_TRUE(ssf->isVisible());
    EXPECT_TRUE(rgm->isVisible());  // the calling window stays open
    Find<QAction>(ssf, "menNewSSF")->trigger();
    Find<QLineEdit>(ssf, "txtNickname")->setText("Kept");

    // ssf_ is set by now, so SSFEditor() returns the window it holds. The same pointer and the
    // unsaved nickname show that nothing was recreated or reloaded.
    Find<QAction>(rgm, "menSFFEditor")->trigger();
    EXPECT_EQ(fileManager.ExistingSSFEditor(), ssf);
    EXPECT_EQ(ssf->Document()->Nickname(), "Kept");
    EXPECT_EQ(Find<QLineEdit>(ssf, "txtNickname")->text(), "Kept");

    // Every Tools entry of every window reaches the same three windows.
    Find<QAction>(ssf, "menRGDEditor")->trigger();
    frmMainRGD* rgd = fileManager.ExistingRGDEditor();
    ASSERT_NE(rgd, nullptr);
    EXPECT_TRUE(rgd->isVisible());
    Find<QAction>(rgd, "menSFFEditor")->trigger();
    Find<QAction>(rgm, "menRGDEditor")->trigger();
    EXPECT_EQ(fileManager.ExistingSSFEditor(), ssf);
    EXPECT_EQ(fileManager.ExistingRGDEditor(), rgd);

    // A window closed with its close box comes back as it was.
    ssf->close();
    // Closing hides the window while the manager's unique_ptr keeps it alive, so the ssf pointer
    // stays valid for the checks that follow.
    EXPECT_FALSE(ssf->isVisible());
    Find<QAction>(rgd, "menSFFEditor")->trigger();
    EXPECT_EQ(fileManager.ExistingSSFEditor(), ssf);
    EXPECT_TRUE(ssf->isVisible());
    EXPECT_EQ(ssf->Document()->Nickname(), "Kept");
    rgm->close();
    Find<QAction>(ssf, "menRGMEditor")->trigger();
    EXPECT_EQ(fileManager.ExistingRGMEditor(), rgm);
    EXPECT_TRUE(rgm->isVisible());
}

TEST_F(FileManagerTest, EditRgmFileOpensThePuppetsMappingFromTheBaseFolder) {
    fileManager.ShowSSFEditor();
    frmMainSSF* ssf = fileManager.ExistingSSFEditor();
    frmMainRGM* rgm = fileManager.ExistingRGMEditor();
    rgm->close();
    // The answer is queued first because the file dialog is asked for while trigger() is still
    // running. Opening act1.ssf also sets the base folder to show/, which the puppet's reference
    // needs later.
    ui.AnswerFile(folder.file("show/act1.ssf"));
    Find<QAction>(ssf, "menOpenSSF")->trigger();
    ASSERT_NE(ssf->Document(), nullptr);

    // No puppet selected: only shows the RGM editor with its current (no) document.
    Find<QAction>(ssf, "menEditRGM")->trigger();
    EXPECT_TRUE(rgm->isVisible());
    EXPECT_EQ(rgm->Document(), nullptr);

    // The puppet's reference ..\rez\dog.rgm opens dog.rgm from the base folder.
    Find<QListWidget>(ssf, "lstPuppets")->setCurrentRow(0);
    // Hidden again, since the step above left it visible and the visibility check below would
    // otherwise pass whatever the action does.
    rgm->close();
    Find<QAction>(ssf, "menEditRGM")->trigger();
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_TRUE(rgm->isVisible());
    ASSERT_NE(rgm->Document(), nullptr);
    EXPECT_EQ(rgm->Document()->Name(), "Dog");
    EXPECT_EQ(rgm->windowTitle(), "Toblin Mapping Manager - dog.rgm");
    EXPECT_EQ(Find<QListWidget>(rgm, "lstNodes")->count(), 3);
    EXPECT_TRUE(ssf->isVisible());
}

TEST_F(FileManagerTest, EditSsfFileOfAMissingSceneReportsItAndShowsTheSsfEditorAsItWas) {
    // OpenSSF() takes a bare file name, so the base folder must be set first; StartWith() keeps
    // the same order.
    SetBaseFolderFrom(folder.file("show/act1.ssf"));
    ASSERT_TRUE(fileManager.OpenSSF("act1.ssf"));
    frmMainSSF* ssf = fileManager.ExistingSSFEditor();
    // clsFileManager::OpenSSF() creates the window through SSFEditor() but does not call
    // BringUp(), so loading and showing stay separate steps.
    EXPECT_FALSE(ssf->isVisible());  // opened in it, not shown yet

    fileManager.ShowRGDEditor();
    frmMainRGD* rgd = fileManager.ExistingRGDEditor();
    Find<QAction>(rgd, "menNewRGD")->trigger();
    Find<QPushButton>(rgd, "Command1")->click();
    // The chosen file lies in elsewhere/, yet the message expected below names show/act9.ssf: the
    // scene is looked up by its file name in the base folder, not where it was picked.
    ui.AnswerFile(folder.file("elsewhere/act9.ssf"));
    Find<QPushButton>(rgd, "Command3")->click();
    Find<QAction>(rgd, "menEditSSF")->trigger();
    EXPECT_EQ(ui.Messages(),
              std::vector<std::string>{"Cannot open the SSF file " + folder.file("show/act9.ssf")});
    EXPECT_TRUE(ssf->isVisible());
    EXPECT_EQ(ssf->windowTitle(), "Stage Scene File Manager - act1.ssf");
    EXPECT_EQ(ssf->Document()->Nickname(), "Stage");
}

TEST_F(FileManagerTest, ExitFromAnyWindowClosesThemAll) {
    fileManager.ShowSSFEditor();
    fileManager.ShowRGDEditor();
    // No document was changed, so MayDropDocument() lets all three windows go without a question
    // and no answer has to be queued.
    Find<QAction>(fileManager.ExistingSSFEditor(), "menExit")->trigger();
    EXPECT_FALSE(fileManager.ExistingRGMEditor()->isVisible());
    EXPECT_FALSE(fileManager.ExistingSSFEditor()->isVisible());
    EXPECT_FALSE(fileManager.ExistingRGDEditor()->isVisible());
    EXPECT_EQ(quits, 1);
}

// Exit asks once about each changed document, before any window goes: Cancel on the second
// keeps both windows and their documents; Discard on both ends the program without a second
// question.
TEST_F(FileManagerTest, ExitAsksOncePerChangedDocumentAndCancelKeepsEveryWindow) {
    SetBaseFolderFrom(folder.file("show/act1.ssf"));
    ASSERT_TRUE(fileManager.OpenSSF("act1.ssf"));
    fileManager.ShowSSFEditor();
    fileManager.ShowRGDEditor();
    frmMainSSF* ssf = fileManager.ExistingSSFEditor();
    frmMainRGD* rgd = fileManager.ExistingRGDEditor();
    // The SSF and RGD editors now both have a document; the RGM editor has none to lose, so two is
    // the full number of questions.
    Find<QAction>(rgd, "menNewRGD")->trigger();
    Find<QLineEdit>(ssf, "txtNickname")->setText("Changed");
    Find<QLineEdit>(rgd, "txtTitle")->setText("Changed");
    auto questions = [this] {
        int count = 0;
        for (const auto& request : ui.Requests())
            count += request.kind == testing::ModalRequest::Kind::Question;
        return count;
    };

    ui.ClearRequests();
    // ExitAll() asks in the fixed order RGM, SSF, RGD, so Discard goes to the scene and Cancel to
    // the performance. Cancel makes it return before its hide loop, so quits stays 0.
    ui.AnswerQuestion(eUnsavedAnswer::Discard);
    ui.AnswerQuestion(eUnsavedAnswer::Cancel);
    Find<QAction>(ssf, "menExit")->trigger();
    EXPECT_EQ(questions(), 2);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(fileManager.ExistingRGMEditor()->isVisible());
    EXPECT_TRUE(ssf->isVisible());
    EXPECT_TRUE(rgd->isVisible());
    // Discard alone drops nothing: the scene still holds its edit, because the exit was called off
    // after that answer.
    EXPECT_EQ(ssf->Document()->Nickname(), "Changed");

    // Both documents are still changed, so both are asked about again, this time from the RGD
    // window. A count above two would mean that hiding the windows had asked once more.
    ui.ClearRequests();
    ui.AnswerQuestion(eUnsavedAnswer::Discard);
    ui.AnswerQuestion(eUnsavedAnswer::Discard);
    Find<QAction>(rgd, "menExit")->trigger();
    EXPECT_EQ(questions(), 2);
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(ssf->isVisible());
    EXPECT_FALSE(rgd->isVisible());
}

TEST_F(FileManagerTest, TheProgramEndsWhenTheLastEditorWindowCloses) {
    // A New dialog hidden after OK does not count as a window that keeps the program running.
    frmMainRGM* rgm = fileManager.ExistingRGMEditor();
    // Queued ahead of the trigger below: the callback runs while the modal New dialog is open,
    // fills it in and clicks Command2, which accepts it.
    ui.AnswerDialog([this](QDialog& dialog) {
        Control<QLineEdit>(&dialog, "txtRGMName")->setText("Dog");
        Control<QLineEdit>(&dialog, "txtModel")
            ->setText(QString::fromStdString(folder.file("show/models/puppet.lta")));
        Control<QPushButton>(&dialog, "Command2")->click();
    });
    Find<QAction>(rgm, "menNewRGM")->trigger();
    ASSERT_NE(rgm->Document(), nullptr);
    fileManager.ShowSSFEditor();

    // The program's event loop ends by itself once the last editor window is closed; a watchdog
    // ends it with another code if it does not.
    QApplication::setQuitOnLastWindowClosed(true);
    bool runningAfterFirstClose = false;
    // The closes are put on timers because exec() has to be running for the last-window rule to
    // end it. The first fires as soon as the loop starts; the second, 100 ms later, can run only
    // if the loop survived the first close.
    QTimer::singleShot(0, rgm, [rgm] { rgm->close(); });
    QTimer::singleShot(100, qApp, [&] {
        runningAfterFirstClose = true;
        fileManager.ExistingSSFEditor()->close();
    });
    QTimer::singleShot(10000, qApp, [] { QCoreApplication::exit(99); });
    const int code = QApplication::exec();
    // The setting belongs to the whole application, so it is turned off again for the tests that
    // follow.
    QApplication::setQuitOnLastWindowClosed(false);
    EXPECT_TRUE(runningAfterFirstClose);
    // 0 is the code of an ordinary quit; 99 would mean that the watchdog ended the loop after ten
    // seconds.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(quits, 0);  // not by Exit
}

// Started with a document on the command line, as the desktop starts it for a double-clicked file.
class FileManagerStartWithTest : public ::testing::Test {
protected:
    // No manager is made here, since the tests build a fresh one for each case. play.RGD has its
    // extension in capitals, which must not matter for finding its kind.
    void SetUp() override {
        ClearBaseFolder();
        folder.write("show/models/puppet.lta", testing::kPuppetModelLta);
        folder.write("show/dog.rgm", kDogRgm);
        folder.write("show/act1.ssf",
                     "<scene world=\"..\\rez\\worlds\\Hall\" maincamera=\"\" nickname=\"Stage\" "
                     "server=\"localhost\" port=\"6000\"></scene>");
        folder.write("show/play.RGD",
                     "<play title=\"Evening\" mainworld=\"..\\rez\\worlds\\Hall\"></play>");
        std::filesystem::create_directories(folder.file("show/folder.rgm"));
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by then.
    // The current folder and the base folder would otherwise carry over into the next test.
    void TearDown() override {
        std::filesystem::current_path(before);
        ClearBaseFolder();
    }

    // The editor windows that are shown, by kind: "RGM", "SSF", "RGD".
    static std::vector<std::string> Shown(const clsFileManager& fileManager) {
        std::vector<std::string> shown;
        if (fileManager.ExistingRGMEditor() && fileManager.ExistingRGMEditor()->isVisible())
            shown.push_back("RGM");
        if (fileManager.ExistingSSFEditor() && fileManager.ExistingSSFEditor()->isVisible())
            shown.push_back("SSF");
        if (fileManager.ExistingRGDEditor() && fileManager.ExistingRGDEditor()->isVisible())
            shown.push_back("RGD");
        return shown;
    }

    const std::filesystem::path before = std::filesystem::current_path();
    TempFolder folder;
};

TEST_F(FileManagerStartWithTest, ADocumentOpensInTheEditorOfItsKindAndSetsTheBaseFolder) {
    const struct {
        std::string path;  // relative paths are given from the temporary folder
        std::string shown;
        std::string title;
    } cases[] = {
        {folder.file("show/dog.rgm"), "RGM", "Toblin Mapping Manager - dog.rgm"},
        {"./show/act1.ssf", "SSF", "Stage Scene File Manager - act1.ssf"},
        {"show/play.RGD", "RGD", "play.RGD"},
    };
    std::filesystem::current_path(folder.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The previous case has set the base folder, and the check below could pass on that old
        // value if it were kept.
        ClearBaseFolder();
        clsScriptedModalUi ui;
        clsFileManager fileManager(ui, [] {});
        fileManager.StartWith(c.path);
        EXPECT_EQ(ui.Messages(), std::vector<std::string>{});
        ASSERT_EQ(Shown(fileManager), std::vector<std::string>{c.shown});
        // AbsoluteDocumentPath() joins ./show/act1.ssf to the current folder and drops the dot, so
        // all three cases end with the same base folder, closed by a slash.
        EXPECT_EQ(BaseFolder(), folder.file("show") + "/");
        if (c.shown == "RGM") {
            ASSERT_NE(fileManager.ExistingRGMEditor()->Document(), nullptr);
            EXPECT_EQ(fileManager.ExistingRGMEditor()->Document()->Name(), "Dog");
            EXPECT_EQ(fileManager.ExistingRGMEditor()->windowTitle().toStdString(), c.title);
        } else if (c.shown == "SSF") {
            ASSERT_NE(fileManager.ExistingSSFEditor()->Document(), nullptr);
            EXPECT_EQ(fileManager.ExistingSSFEditor()->Document()->Nickname(), "Stage");
            EXPECT_EQ(fileManager.ExistingSSFEditor()->windowTitle().toStdString(), c.title);
        } else {
            ASSERT_NE(fileManager.ExistingRGDEditor()->Document(), nullptr);
            EXPECT_EQ(fileManager.ExistingRGDEditor()->FileName(), c.title);
        }
    }
}

TEST_F(FileManagerStartWithTest, APathThatIsNoReadableFileIsSaidOverTheEditorOfItsKind) {
    // StartWith() reports the absolute path even when given a relative one. A file in a folder
    // that does not exist gives not_found just like an absent file, so both messages have the same
    // reason.
    const struct {
        std::string path;
        std::string shown;
        std::string message;
    } cases[] = {
        {"show/missing.ssf", "SSF",
         "Cannot open the SSF file " + folder.file("show/missing.ssf") +
             ": there is no such file."},
        {folder.file("nowhere/a.rgd"), "RGD",
         "Cannot open the RGD file " + folder.file("nowhere/a.rgd") + ": there is no such file."},
        {"show/folder.rgm", "RGM",
         "Cannot open the RGM file " + folder.file("show/folder.rgm") + ": it is a folder."},
    };
    std::filesystem::current_path(folder.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        ClearBaseFolder();
        clsScriptedModalUi ui;
        clsFileManager fileManager(ui, [] {});
        fileManager.StartWith(c.path);
        EXPECT_EQ(ui.Messages(), std::vector<std::string>{c.message});
        // The editor is brought up before the path is checked, so the message has a visible window
        // to belong to and the program does not start without one.
        EXPECT_EQ(Shown(fileManager), std::vector<std::string>{c.shown});
        // Nothing was opened, so the first File > Open still chooses the base folder.
        EXPECT_EQ(BaseFolder(), "");
    }
}

TEST(ToolkitFileFilter, TurnsDescriptionAndPatternPairsIntoToolkitFilters) {
    // The input alternates description and pattern, split by bars. Pictures|*.bmp gets its pattern
    // added in parentheses because the description has none, and two pairs are joined by ;; as Qt
    // expects.
    const struct {
        const char* filter;
        const char* toolkit;
    } cases[] = {
        {"Toblin Master Files (*.rgm)|*.rgm", "Toblin Master Files (*.rgm)"},
        {"LithTech world dat file (*.dat)|*.dat", "LithTech world dat file (*.dat)"},
        {"Pictures|*.bmp", "Pictures (*.bmp)"},
        {"A (*.a)|*.a|B|*.b", "A (*.a);;B (*.b)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToolkitFileFilter(c.filter), c.toolkit) << c.filter;
    }
}

}  // namespace
}  // namespace toblins
