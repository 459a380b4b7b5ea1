// Session > Takes in the real window, offscreen: recording a key press into a take, playing it
// back and overdubbing it, renaming and deleting takes, a recording started during a session and
// the export as a packet log.
#include "controller/app/takes_window.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <cmath>
#include <filesystem>
#include <sstream>

#include "controller/app/session_controls.h"
#include "controller/app/show_test_support.h"
#include "controller/engine/decode_packet.h"
#include "controller/engine/packet_log_sink.h"
#include "controller/takes/take_file.h"
#include "tools/testing/temp_folder.h"

namespace gantrix {
namespace {

using namespace testing;
namespace fs = std::filesystem;

class TakesWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeShow(show);
        window.show();
        modals.fileAnswers.push_back(QString::fromStdString(show.file("show.ssf")));
        namedAction(window, "newSetting")->trigger();
        // The space bar moves Dog's Nod.
        window.partTree().setCurrentItem(leafOf(window, "Nod"));
        clickRow(window, 59);
        modals.fileAnswers.push_back(QString::fromStdString(show.file("show.gxs")));
        namedAction(window, "saveSetting")->trigger();
        ASSERT_TRUE(fs::exists(show.file("show.gxs")));
        window.sessionControls().chooseServer(1);
        window.session().destinationList().add(live);
    }
    void TearDown() override {
        window.sessionControls().stopSession();
        window.session().destinationList().remove(live);
    }

    void press(float value) { devices.at(4)->push({kKeyboardDevice, 0, 57, value}); }
    std::string takes() const { return show.file("takes"); }
    QString state() { return named<QLabel>(window, "takeState").text(); }
    QString cell(int row, int column) {
        QTreeWidgetItem* item = window.takes().list().topLevelItem(row);
        return item ? item->text(column) : QStringLiteral("(no row)");
    }

    TempFolder show;
    ScriptedInteraction modals;
    std::vector<ScriptedDevice*> devices;
    MainWindow window{modals, idleDevices(&devices)};
    RecordingSink live;
};

std::vector<CommandRecord> recordsOf(const Take& take) {
    std::vector<CommandRecord> all;
    for (const TakeFrame& frame : take.frames)
        all.insert(all.end(), frame.records.begin(), frame.records.end());
    return all;
}

std::vector<CommandRecord> received(RecordingSink& sink, size_t from = 0) {
    std::vector<CommandRecord> all;
    for (size_t i = from; i < sink.count(); ++i) all.push_back(sink.at(i));
    return all;
}

// Record with no session running (it starts the session), two presses of the space bar, Stop:
// the take is listed; played back it sends what was sent live; an overdub of it records a new
// take naming it as its parent; Rename and Delete move the file, never removing it.
TEST_F(TakesWindowTest, ARecordedTakeIsListedPlaysBackAndIsRenamedAndDeleted) {
    TakesWindow& takesWindow = window.takes();
    namedAction(window, "takes")->trigger();
    EXPECT_TRUE(takesWindow.isVisible());
    namedAction(window, "recordTake")->trigger();
    ASSERT_TRUE(window.sessionControls().sessionRunning());
    EXPECT_TRUE(takesWindow.recording());
    EXPECT_EQ(state(), "Recording take 1");
    // The take starts with the session: a fifth of a second of nothing, then the presses.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    press(1.0f);
    ASSERT_TRUE(live.waitFor(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    press(0.0f);
    ASSERT_TRUE(live.waitFor(2));
    ASSERT_TRUE(takesWindow.stop());
    EXPECT_EQ(state(), "");
    const std::vector<CommandRecord> sentLive = received(live);

    const std::string path = takes() + "/001 Take.gxt";
    std::string why;
    const std::optional<Take> take = readTakeFile(path, &why);
    ASSERT_TRUE(take) << why;
    EXPECT_FALSE(take->cutShort);
    EXPECT_EQ(recordsOf(*take), sentLive);
    EXPECT_GE(take->frames.at(0).micros, 150'000);
    EXPECT_GE(take->lengthMicros(), 450'000);
    // The header names the files the take was made with, as they are on disk.
    EXPECT_EQ(take->header.setting,
              (TakeSourceFile{takeFileHash(show.file("show.gxs")), show.file("show.gxs")}));
    EXPECT_EQ(take->header.scene,
              (TakeSourceFile{takeFileHash(show.file("show.ssf")), show.file("show.ssf")}));
    EXPECT_FALSE(take->header.scene.hash.empty());
    ASSERT_EQ(take->header.parts.size(), 1u);
    EXPECT_EQ(take->header.parts[0].name, "Dog/Nod");
    ASSERT_EQ(takesWindow.list().topLevelItemCount(), 1);
    EXPECT_EQ(cell(0, TakesWindow::kNumber), "1");
    EXPECT_EQ(cell(0, TakesWindow::kName), "Take");
    EXPECT_EQ(cell(0, TakesWindow::kLength),
              QString::number(take->lengthMicros() / 1e6, 'f', 1) + " s");
    EXPECT_EQ(cell(0, TakesWindow::kParts), "1");
    EXPECT_EQ(cell(0, TakesWindow::kCutShort), "");

    // Played during the running session: the same records again, and it stops by itself.
    const size_t before = live.count();
    ASSERT_TRUE(takesWindow.select(1));
    takesWindow.play();
    EXPECT_EQ(state(), "Playing take 1");
    EXPECT_TRUE(takesWindow.position().startsWith("Position "));
    ASSERT_TRUE(waitUntil([&] { return !takesWindow.playing(); }));
    EXPECT_EQ(received(live, before), sentLive);
    EXPECT_TRUE(window.sessionControls().sessionRunning());

    // An overdub without live input: the new take holds what the base played.
    ASSERT_TRUE(takesWindow.select(1));
    takesWindow.overdub();
    EXPECT_EQ(state(), "Playing take 1, recording take 2");
    ASSERT_TRUE(waitUntil([&] { return !takesWindow.playing() && !takesWindow.recording(); }));
    const std::optional<Take> overdub = readTakeFile(takes() + "/002 Overdub.gxt", &why);
    ASSERT_TRUE(overdub) << why;
    EXPECT_EQ(overdub->header.parent, "001 Take.gxt");
    EXPECT_EQ(recordsOf(*overdub), sentLive);
    // Recorded during the session, the overdub still lines up with its base, silence included
    // (a cycle or two apart at most, when the machine is slow).
    ASSERT_EQ(overdub->frames.size(), take->frames.size());
    for (size_t i = 0; i < take->frames.size(); ++i)
        EXPECT_NEAR(overdub->frames[i].micros, take->frames[i].micros, 25'000) << "frame " << i;
    ASSERT_EQ(takesWindow.list().topLevelItemCount(), 2);
    EXPECT_EQ(cell(1, TakesWindow::kParent), "001 Take.gxt");

    // Rename: the name edited in the list renames the file; an empty name is refused and the
    // list shows the name the file has.
    takesWindow.list().topLevelItem(0)->setText(TakesWindow::kName, "Head pass");
    ASSERT_TRUE(waitUntil([&] { return cell(0, TakesWindow::kName) == "Head pass"; }));
    EXPECT_TRUE(fs::exists(takes() + "/001 Head pass.gxt"));
    EXPECT_FALSE(fs::exists(path));
    takesWindow.list().topLevelItem(1)->setText(TakesWindow::kName, " ");
    EXPECT_TRUE(takesWindow.message().contains("a take needs a name"))
        << takesWindow.message().toStdString();
    ASSERT_TRUE(waitUntil([&] { return cell(1, TakesWindow::kName) == "Overdub"; }));
    EXPECT_TRUE(fs::exists(takes() + "/002 Overdub.gxt"));

    // Delete moves the take into the trash, twice under one name included.
    ASSERT_TRUE(takesWindow.select(1));
    takesWindow.deleteSelected();
    EXPECT_FALSE(fs::exists(takes() + "/001 Head pass.gxt"));
    EXPECT_TRUE(fs::exists(takes() + "/.trash/001 Head pass.gxt"));
    ASSERT_EQ(takesWindow.list().topLevelItemCount(), 1);
    EXPECT_EQ(cell(0, TakesWindow::kNumber), "2");
    fs::copy_file(takes() + "/002 Overdub.gxt", takes() + "/.trash/002 Overdub.gxt");
    ASSERT_TRUE(takesWindow.select(2));
    takesWindow.deleteSelected();
    EXPECT_TRUE(fs::exists(takes() + "/.trash/002 Overdub (2).gxt"));
    EXPECT_EQ(takesWindow.list().topLevelItemCount(), 0);
}

// A recording started 0.4 s into a session starts its take at its first frame, not at 0.4 s;
// stopping the session finishes the take.
TEST_F(TakesWindowTest, ATakeRecordedDuringASessionStartsAtItsFirstFrame) {
    window.sessionButton().click();
    ASSERT_TRUE(window.sessionControls().sessionRunning());
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    window.takes().record();
    EXPECT_EQ(state(), "Recording take 1");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    press(1.0f);
    ASSERT_TRUE(live.waitFor(1));
    window.sessionButton().click();
    EXPECT_FALSE(window.takes().recording());
    EXPECT_EQ(state(), "");
    std::string why;
    const std::optional<Take> take = readTakeFile(takes() + "/001 Take.gxt", &why);
    ASSERT_TRUE(take) << why;
    EXPECT_FALSE(take->cutShort);
    ASSERT_EQ(take->frames.size(), 1u);
    EXPECT_EQ(take->frames[0].micros, 0);
    EXPECT_EQ(take->frames[0].records, received(live));
}

// Export writes the take's frames as the packet log writes packets: the log's first text, then
// one packet a line that reads back as the take's records at the wire's one decimal. A cut-short
// take is said in the list and exports what it holds; an unreadable one is said and not exported.
TEST_F(TakesWindowTest, ExportWritesATakeAsAPacketLog) {
    fs::create_directories(takes());
    const TakeHeader header{kTakeVersion, {}, {}, {{0, 0, 1, "Dog/Turn"}}, ""};
    std::string text = takeHeaderText(header);
    TakeFrameWriter writer(header.parts);
    const std::vector<TakeFrame> frames{
        {0, {{0, 0, 1, 0.26}, {7, 0, 0, -3.04}}},
        {10'000, {{0, 0, 1, 12.27}}},
    };
    for (const TakeFrame& frame : frames) writer.append(text, frame.micros, frame.records);
    // No end line: cut short.
    show.write("takes/001 Jaw.gxt", text);
    show.write("takes/002 Bad.gxt", "not a take\n");
    TakesWindow& takesWindow = window.takes();
    takesWindow.refresh();
    ASSERT_EQ(takesWindow.list().topLevelItemCount(), 2);
    EXPECT_EQ(cell(0, TakesWindow::kCutShort), "cut short");
    EXPECT_EQ(cell(0, TakesWindow::kLength), "0.0 s");
    EXPECT_TRUE(cell(1, TakesWindow::kParent).startsWith("unreadable")) << cell(1, 5).toStdString();

    ASSERT_TRUE(takesWindow.select(2));
    takesWindow.exportSelected();
    EXPECT_TRUE(modals.fileRequests.size() == 2u);  // only the setting's Open and Save
    EXPECT_TRUE(takesWindow.message().startsWith("Cannot read 002 Bad.gxt"));

    const std::string exported = show.file("jaw.log");
    modals.fileAnswers.push_back(QString::fromStdString(exported));
    ASSERT_TRUE(takesWindow.select(1));
    takesWindow.exportSelected();
    EXPECT_EQ(modals.fileRequests.back(), "Export Take as Packet Log");
    EXPECT_EQ(modals.fileFolders.back(), QString::fromStdString(show.path()));
    const std::string log = test_services::readFile(exported);
    ASSERT_EQ(log.substr(0, kPacketLogStart.size()), kPacketLogStart);
    std::istringstream lines(log.substr(kPacketLogStart.size()));
    std::vector<Batch> packets;
    for (std::string line; std::getline(lines, line);) {
        const std::optional<Batch> packet = decodePacket(line);
        ASSERT_TRUE(packet) << line;
        packets.push_back(*packet);
    }
    ASSERT_EQ(packets.size(), frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        ASSERT_EQ(packets[i].size(), frames[i].records.size());
        for (size_t r = 0; r < packets[i].size(); ++r) {
            const CommandRecord& sent = frames[i].records[r];
            EXPECT_EQ(packets[i][r].a, sent.a);
            EXPECT_EQ(packets[i][r].c, sent.c);
            EXPECT_DOUBLE_EQ(packets[i][r].value, std::round(sent.value * 10) / 10);
        }
    }
}

}  // namespace
}  // namespace gantrix
