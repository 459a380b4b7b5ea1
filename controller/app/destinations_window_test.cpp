// Destinations in the real window, offscreen: the list of servers with their names, a server
// chosen twice listed once, removal (the server gets no further packet), the servers remembered
// across two window lifetimes in a private configuration folder, and the session status line.
#include "controller/app/destinations_window.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTreeWidget>

#include "controller/app/new_server_dialog.h"
#include "controller/app/session_controls.h"
#include "controller/app/session_status.h"
#include "controller/app/show_test_support.h"
#include "controller/diag/log_writer.h"
#include "controller/diag/trace.h"
#include "controller/engine/testing/udp_receiver.h"

namespace gantrix {
namespace {

using namespace testing;

constexpr int kSpace = 59;

// The destination list as "name host port kind" lines.
std::vector<std::string> listed(MainWindow& window) {
    std::vector<std::string> lines;
    QTreeWidget& list = window.destinationsWindow().list();
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = list.topLevelItem(row);
        lines.push_back(QStringList{item->text(0), item->text(1), item->text(2), item->text(3)}
                            .join(' ')
                            .toStdString());
    }
    return lines;
}

void choose(MainWindow& window, int row) {
    window.serverBox().setCurrentIndex(row);
    emit window.serverBox().activated(row);
}

// Enters a server in the "Other..." dialog.
ScriptedInteraction::DialogScript enterServer(QString nickname, QString address, QString port,
                                              int protocolRow = 0) {
    return [=](QDialog& dialog) {
        dialog.findChild<QComboBox*>("protocolBox")->setCurrentIndex(protocolRow);
        dialog.findChild<QLineEdit*>("nicknameEdit")->setText(nickname);
        dialog.findChild<QLineEdit*>("addressEdit")->setText(address);
        dialog.findChild<QLineEdit*>("portEdit")->setText(port);
        QTest::mouseClick(dialog.findChild<QPushButton*>("saveServerButton"), Qt::LeftButton);
        return dialog.result();
    };
}

class DestinationsTest : public ::testing::Test {
protected:
    void SetUp() override { writeShow(show); }
    void newSetting(MainWindow& window) {
        modals.fileAnswers.push_back(QString::fromStdString(show.file("show.ssf")));
        namedAction(window, "newSetting")->trigger();
    }

    PrivateConfig config;
    TempFolder show;
    ScriptedInteraction modals;
};

TEST_F(DestinationsTest, ListedOnceWithTheirNamesAndRemovedOnesGetNoFurtherPacket) {
    UdpReceiver kept, removed;
    uint16_t shutPort = 0;  // a port nobody listens on: its sends are refused
    {
        UdpReceiver gone;
        shutPort = gone.port();
    }
    std::vector<ScriptedDevice*> devices;
    MainWindow window(modals, idleDevices(&devices));
    window.show();
    newSetting(window);
    window.destinationsAction()->trigger();
    EXPECT_TRUE(window.destinationsWindow().isVisible());
    EXPECT_TRUE(listed(window).empty());
    // It opens over the main window, where the user looks.
    EXPECT_TRUE(
        window.frameGeometry().contains(window.destinationsWindow().frameGeometry().center()));

    modals.dialogScripts.push_back(enterServer("Kept", "127.0.0.1", QString::number(kept.port())));
    choose(window, 0);
    modals.dialogScripts.push_back(
        enterServer("Gone", "localhost", QString::number(removed.port()), 2));
    choose(window, 0);
    modals.dialogScripts.push_back(enterServer("Shut", "127.0.0.1", QString::number(shutPort)));
    choose(window, 0);
    choose(window, 3);  // "Kept" again: still one destination
    const std::string keptPort = std::to_string(kept.port());
    const std::string removedPort = std::to_string(removed.port());
    // Only the servers chosen, each in the dialog's words for its protocol.
    EXPECT_EQ(listed(window),
              (std::vector<std::string>{
                  "Kept 127.0.0.1 " + keptPort + " Renderer packets",
                  "Gone localhost " + removedPort + " OSC, named addresses",
                  "Shut 127.0.0.1 " + std::to_string(shutPort) + " Renderer packets"}));

    window.partTree().setCurrentItem(leafOf(window, "Nod"));
    clickRow(window, kSpace);
    window.sessionButton().click();
    ASSERT_TRUE(window.session().isRunning());
    devices.at(4)->push({kKeyboardDevice, 0, 57, 1.0f});
    ASSERT_TRUE(kept.receive());
    ASSERT_TRUE(removed.receive());

    QTreeWidget& list = window.destinationsWindow().list();
    list.setCurrentItem(list.topLevelItem(1));
    QTest::mouseClick(&window.destinationsWindow().removeButton(), Qt::LeftButton);
    EXPECT_EQ(listed(window).size(), 2u);
    EXPECT_EQ(window.session().servers().size(), 2u);

    devices.at(4)->push({kKeyboardDevice, 0, 57, 0.0f});
    EXPECT_TRUE(kept.receive());
    EXPECT_FALSE(removed.receive(std::chrono::milliseconds(300)));

    // Each destination's packets, and the refusal the closed port met, with its time.
    devices.at(4)->push({kKeyboardDevice, 0, 57, 1.0f});
    EXPECT_TRUE(kept.receive());
    window.sessionButton().click();
    const auto packetsAndError = [&](int row) {
        window.destinationsWindow().refresh();
        const QTreeWidgetItem* item = list.topLevelItem(row);
        return std::make_pair(item->text(4).toStdString(), item->text(5).toStdString());
    };
    EXPECT_EQ(packetsAndError(0), std::make_pair(std::string("3"), std::string()));
    const auto [shutPackets, shutError] = packetsAndError(1);
    EXPECT_NE(shutPackets, "");
    EXPECT_TRUE(QString::fromStdString(shutError).contains(QRegularExpression(
        "^\\d\\d:\\d\\d:\\d\\d send\\(\\) failed: Connection refused \\(error 111\\)$")))
        << shutError;
}

// Two rows may name one place ("This Computer" is 127.0.0.1:6000, a monitor entered as
// localhost:6000): the destination goes by the name of the row the user chose.
TEST_F(DestinationsTest, ADestinationIsNamedByTheRowChosenForIt) {
    MainWindow window(modals, idleDevices());
    window.show();
    newSetting(window);
    modals.dialogScripts.push_back(enterServer("Monitor", "localhost", "6000"));
    choose(window, 0);
    window.destinationsAction()->trigger();
    EXPECT_EQ(listed(window),
              (std::vector<std::string>{"Monitor localhost 6000 Renderer packets"}));
}

TEST_F(DestinationsTest, AddedServersAndTheLastChosenAreOfferedInTheNextRun) {
    {
        MainWindow first(modals, idleDevices());
        first.show();
        newSetting(first);
        modals.dialogScripts.push_back(enterServer("Rig", "10.0.0.9", "7001"));
        choose(first, 0);
        modals.dialogScripts.push_back(enterServer("Backup", "10.0.0.10", "7002", 1));  // OSC
        choose(first, 0);
        choose(first, 3);  // "Rig", chosen last
    }
    EXPECT_TRUE(std::filesystem::exists(config.path() + "/gantrix/servers.conf"));
    MainWindow second(modals, idleDevices());
    second.show();
    newSetting(second);
    QStringList rows;
    for (int row = 0; row < second.serverBox().count(); ++row)
        rows << second.serverBox().itemText(row);
    EXPECT_EQ(rows, (QStringList{"Other...", "This Computer", "Stage", "Rig", "Backup (OSC)"}));
    // The server chosen last is chosen again: shown in the box and sent to.
    EXPECT_EQ(second.serverBox().currentIndex(), 3);
    EXPECT_TRUE(second.sessionControls().serverChosen());
    EXPECT_EQ(second.session().destinations(),
              (std::vector<Session::Destination>{{"udp", "10.0.0.9", 7001}}));
    choose(second, 4);
    // A remembered server keeps its protocol.
    EXPECT_EQ(
        second.session().destinations(),
        (std::vector<Session::Destination>{{"udp", "10.0.0.9", 7001}, {"osc", "10.0.0.10", 7002}}));
}

// A full log disk used to lose every line without a word: the status bar says the failing write
// and, once the logs are written again, that they are.
TEST_F(DestinationsTest, StatusSaysWhenTheLogsCannotBeWrittenAndWhenTheyCanAgain) {
    MainWindow window(modals, idleDevices());
    window.show();
    const QLabel& status = named<QLabel>(window, "sessionStatus");
    flushLogs();  // the window's own lines are written before the disk fills
    LogWriter::failWritesForTests(ENOSPC);
    traceToFile("lost on a full disk");
    flushLogs();
    EXPECT_TRUE(waitUntil([&] {
        return status.text().endsWith(
            " | Log: cannot write debug.txt: No space left on device; log lines are lost until "
            "writing works again");
    })) << status.text().toStdString();
    LogWriter::failWritesForTests(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    traceToFile("written again");
    flushLogs();
    EXPECT_TRUE(waitUntil([&] {
        return status.text().endsWith(" | Log: writing works again (1 lines lost)");
    })) << status.text().toStdString();
}

// The status line refreshes itself a few times a second: each state shows within the wait.
TEST_F(DestinationsTest, StatusShowsStoppedOrRunningWithPacketsAndTheLastOne) {
    std::vector<ScriptedDevice*> devices;
    MainWindow window(modals, idleDevices(&devices));
    window.show();
    const QLabel& status = named<QLabel>(window, "sessionStatus");
    const auto shows = [&](const char* start) {
        return waitUntil([&] { return status.text().startsWith(start); });
    };
    newSetting(window);
    EXPECT_TRUE(shows("Stopped | 0 packets sent")) << status.text().toStdString();
    window.partTree().setCurrentItem(leafOf(window, "Nod"));
    clickRow(window, kSpace);
    choose(window, 1);
    window.sessionButton().click();
    EXPECT_TRUE(shows("Running | 0 packets sent")) << status.text().toStdString();
    devices.at(4)->push({kKeyboardDevice, 0, 57, 1.0f});
    EXPECT_TRUE(shows("Running | 1 packets sent")) << status.text().toStdString();
    // The parts the last packet drove, as the tree names them.
    EXPECT_TRUE(status.text().endsWith("last: Dog/Nod 1.0")) << status.text().toStdString();
    window.sessionButton().click();
    EXPECT_TRUE(shows("Stopped | 1 packets sent")) << status.text().toStdString();
}

}  // namespace
}  // namespace gantrix
