/*
 * Drives the main window's server box, new-server dialog and start button as a user would, then
 * checks what the controls stored, registered and showed. Modal dialogs and boxes are scripted: a
 * test queues dialog scripts before the click that opens the dialog, and reads the box texts back
 * afterwards. Rows are laid out by refillServers, so a test calls it before choosing one: row 0
 * opens the dialog, 1 is this computer, 2 is the scene's server, and servers added by hand follow
 * from 3. The last test builds its own window and reads the packets it sends from a loopback
 * socket.
 */
#include "controller/app/session_controls.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <string>

#include "controller/app/app_test_support.h"
#include "controller/app/main_window.h"
#include "controller/app/new_server_dialog.h"
#include "controller/engine/input_key.h"
#include "controller/engine/target_key.h"
#include "controller/input/input_device.h"
#include "controller/session/session.h"

namespace gantrix {
namespace {

using testing::ScriptedInteraction;
using Sinks = std::vector<std::pair<std::string, uint16_t>>;

// Fills the new-server dialog's edits and clicks "Save Server" for each port text in turn, as a
// user correcting a refused port would; returns the code the dialog ended with.
ScriptedInteraction::DialogScript enterServer(QString nickname, QString address,
                                              QStringList portTexts,
                                              std::vector<QString>* boxesSeen = nullptr,
                                              ScriptedInteraction* modals = nullptr) {
    // Captures copies, because the script runs later, when the dialog opens, and the caller's
    // temporaries are gone by then. The two pointers are copied as pointers, so what they point to
    // must still exist at that time.
    return [=](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Puppeteering Session...");
        auto* nicknameEdit = dialog.findChild<QLineEdit*>("nicknameEdit");
        auto* addressEdit = dialog.findChild<QLineEdit*>("addressEdit");
        auto* portEdit = dialog.findChild<QLineEdit*>("portEdit");
        auto* save = dialog.findChild<QPushButton*>("saveServerButton");
        // ADD_FAILURE records the failure but does not leave the function, so the script returns a
        // code itself instead of going on to use a null control.
        if (!nicknameEdit || !addressEdit || !portEdit || !save) {
            ADD_FAILURE() << "new-server dialog controls missing";
            return int(QDialog::Rejected);
        }
        // Each dialog must open blank. keyClicks adds to the text an edit already holds, so a
        // leftover would also spoil the values typed below.
        EXPECT_TRUE(nicknameEdit->text().isEmpty() && addressEdit->text().isEmpty() &&
                    portEdit->text().isEmpty());
        QTest::keyClicks(nicknameEdit, nickname);
        QTest::keyClicks(addressEdit, address);
        for (const QString& port : portTexts) {
            // Without the clear, "0" followed by "7000" would stand in the edit as "07000".
            portEdit->clear();
            QTest::keyClicks(portEdit, port);
            QTest::mouseClick(save, Qt::LeftButton);
            // Overwritten after every click, so it ends with the boxes shown up to the last port
            // tried, taken before the dialog returns.
            if (boxesSeen && modals)
                *boxesSeen = modals->boxes;
        }
        // A QDialog's result stays Rejected until something finishes it with another code, so a
        // script whose last port was refused reports Rejected.
        return dialog.result();
    };
}

ScriptedInteraction::DialogScript cancelDialog() {
    return [](QDialog& dialog) {
        QTest::mouseClick(dialog.findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
        return dialog.result();
    };
}

// Holds a whole window per test. The members are built in the order written and destroyed in
// reverse, so the window goes first and the scripted modals it shows its boxes through outlive it.
class SessionControlsTest : public ::testing::Test {
protected:
    SessionControls& session() { return window.sessionControls(); }
    QComboBox& box() { return window.serverBox(); }
    // Acts as a user's pick. setCurrentIndex alone does not emit activated, so it is emitted by
    // hand, and only after the index is set: slots then find the box already on the chosen row, as
    // after a real pick.
    void choose(int row) {
        box().setCurrentIndex(row);
        emit box().activated(row);  // what the box reports when the user picks a row
    }

    testing::PrivateConfig config;  // before the window: its controls read the folder
    ScriptedInteraction modals;
    MainWindow window{modals};
};

TEST_F(SessionControlsTest, RefillOffersOtherThisComputerAndTheSceneServerWithNothingSelected) {
    session().refillServers("Stage", "10.1.1.1", 6100);
    ASSERT_EQ(box().count(), 3);
    EXPECT_EQ(box().itemText(0), "Other...");
    EXPECT_EQ(box().itemText(1), "This Computer");
    EXPECT_EQ(box().itemText(2), "Stage");
    // A QComboBox selects its first row by itself when items are added to an empty one. With no
    // row selected, "Other..." does not look like a choice already made.
    EXPECT_EQ(box().currentIndex(), -1);
    // Server numbers are row numbers: three rows, but the last server is 2, because row 0 is the
    // entry that opens the dialog.
    EXPECT_EQ(session().servers().lastServer(), 2);
    EXPECT_EQ(*session().servers().find(1), (ServerRecord{"127.0.0.1", 6000, "This Computer"}));

    // Choosing a row registers its sink at once, before any session is started, and shows no box.
    choose(1);
    EXPECT_TRUE(session().serverChosen());
    EXPECT_EQ(session().registeredSinks(), (Sinks{{"127.0.0.1", 6000}}));
    EXPECT_TRUE(modals.boxes.empty());

    // A second scene renumbers the list: its row 2 is the new scene's server, and the sinks
    // registered before stay registered.
    session().refillServers("Hall", "hall.example", 7100);
    choose(2);
    EXPECT_EQ(session().registeredSinks(), (Sinks{{"127.0.0.1", 6000}, {"hall.example", 7100}}));
}

TEST_F(SessionControlsTest, NewServerAfterARefusedPortIsStoredUnderThreeAsTheOnlyDestination) {
    session().refillServers("Stage", "10.1.1.1", 6100);
    std::vector<QString> boxesAfterZero;
    // Each dialog takes the next script in the queue. The first types "0" and leaves; the second
    // types "0" and then "7000", correcting the refusal inside one dialog.
    modals.dialogScripts.push_back(enterServer("A", "10.0.0.5", {"0"}, &boxesAfterZero, &modals));
    modals.dialogScripts.push_back(enterServer("A", "10.0.0.5", {"0", "7000"}));
    choose(0);  // the first dialog is left after the refusal: the script ends it unsaved

    // The refusal's box appears while the dialog is still open, and the list, the last server
    // number and the choice stay as they were.
    EXPECT_EQ(boxesAfterZero, std::vector<QString>{"Please enter a valid port number."});
    EXPECT_EQ(session().servers().lastServer(), 2);
    EXPECT_EQ(box().count(), 3);
    EXPECT_FALSE(session().serverChosen());

    // Drops the first dialog's refusal so that the comparison below covers the second dialog
    // alone.
    modals.boxes.clear();
    choose(0);
    EXPECT_EQ(modals.boxes,
              (std::vector<QString>{"Please enter a valid port number.", "A added successfully."}));
    ASSERT_EQ(box().count(), 4);
    EXPECT_EQ(box().itemText(3), "A");
    // The new server takes the row after the scene's and is selected straight away, so the user
    // need not pick it again.
    EXPECT_EQ(box().currentIndex(), 3);
    EXPECT_EQ(*session().servers().find(3), (ServerRecord{"10.0.0.5", 7000, "A"}));
    // Only the server the user entered: no "This Computer" beside it.
    EXPECT_EQ(session().registeredSinks(), (Sinks{{"10.0.0.5", 7000}}));
    EXPECT_TRUE(session().serverChosen());

    // Row 3 chosen later finds the same server; its sink exists, so no second one is made.
    choose(1);
    choose(3);
    EXPECT_EQ(session().registeredSinks(), (Sinks{{"10.0.0.5", 7000}, {"127.0.0.1", 6000}}));
}

// The protocol chosen in the dialog is the new server's: its row says it, and its destination
// speaks it.
TEST_F(SessionControlsTest, ANewServerSpeaksTheProtocolChosenInTheDialog) {
    session().refillServers("Stage", "10.1.1.1", 6100);
    const struct {
        int protocol;
        const char* row;
        // The kind stored in the server's record and used in its destination, as opposed to the
        // text shown in the row.
        const char* kind;
    } cases[] = {
        {1, "Desk (OSC)", "osc"},
        {2, "Desk (OSC names)", "osc_named"},
        {0, "Desk", "udp"},
    };
    // Incremented before use, so the servers get ports 9001, 9002 and 9003. Nickname and address
    // are the same for all three, and the port and protocol tell them apart.
    uint16_t port = 9000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const QString portText = QString::number(++port);
        // Capturing by reference works here because choose(0) below runs the script within the
        // same pass, while c and portText still exist.
        modals.dialogScripts.push_back([&](QDialog& dialog) {
            auto* protocolBox = dialog.findChild<QComboBox*>("protocolBox");
            if (!protocolBox) {
                ADD_FAILURE() << "no protocol choice in the new-server dialog";
                return int(QDialog::Rejected);
            }
            // Checked in each of the three dialogs, so the protocol picked for one server must not
            // carry over to the next.
            EXPECT_EQ(protocolBox->currentText(), "Renderer packets");  // the default
            EXPECT_EQ(protocolBox->count(), 3);
            protocolBox->setCurrentIndex(c.protocol);
            // Builds the ordinary script and runs it at once on this dialog. The protocol has to
            // be set first, since the click on save inside the script ends the dialog.
            return enterServer("Desk", "10.0.0.7", {portText})(dialog);
        });
        choose(0);
        EXPECT_EQ(box().itemText(box().count() - 1), c.row);
        EXPECT_EQ(modals.boxes.back(), "Desk added successfully.");
        const ServerRecord* saved = session().servers().find(session().servers().lastServer());
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(saved->kind, c.kind);
    }
    using Destination = Session::Destination;
    // Saving a server is enough to register its destination: no row was chosen after the dialogs.
    // The order is that of the saves.
    EXPECT_EQ(window.session().destinations(),
              (std::vector<Destination>{{"osc", "10.0.0.7", 9001},
                                        {"osc_named", "10.0.0.7", 9002},
                                        {"udp", "10.0.0.7", 9003}}));
}

TEST_F(SessionControlsTest, PortTextsAreRefusedUnlessTheyNameAUdpPort) {
    // Here -1 stands for a refusal. Spaces and a plus sign before the number and letters after it
    // are tolerated, so " 6000x" gives 6000. Zero is refused although it fits in uint16_t, 65536
    // is one past the largest port, and the twenty-digit text exceeds even a 64-bit integer.
    const std::pair<const char*, int> cases[] = {
        {"7000", 7000},
        {" 6000x", 6000},
        {"+65535", 65535},
        {"1", 1},
        {"0", -1},
        {"", -1},
        {"port", -1},
        {"-5", -1},
        {"65536", -1},
        {"70000", -1},
        {"99999999999999999999", -1},
    };
    for (const auto& [text, port] : cases) {
        const std::optional<uint16_t> parsed = portFromText(QString::fromLatin1(text));
        EXPECT_EQ(parsed ? int(*parsed) : -1, port) << text;
    }
}

TEST_F(SessionControlsTest, CancelledDialogStoresAndRegistersNothing) {
    session().refillServers("Stage", "10.1.1.1", 6100);
    modals.dialogScripts.push_back(cancelDialog());
    choose(0);
    EXPECT_EQ(modals.dialogsRun, 1);
    EXPECT_EQ(box().count(), 3);
    EXPECT_EQ(box().currentIndex(), -1);  // not "Other...": nothing was chosen
    EXPECT_EQ(session().servers().lastServer(), 2);
    EXPECT_TRUE(session().registeredSinks().empty());
    EXPECT_FALSE(session().serverChosen());
    EXPECT_TRUE(modals.boxes.empty());

    // After a choice, a cancelled "Other..." leaves the box showing the chosen server.
    choose(2);
    modals.dialogScripts.push_back(cancelDialog());
    // choose first moves the box to "Other...", so finding "Stage" there afterwards means the
    // cancel put the earlier row back.
    choose(0);
    EXPECT_EQ(box().currentText(), "Stage");
    EXPECT_EQ(session().registeredSinks(), (Sinks{{"10.1.1.1", 6100}}));
}

// The drop-down list shows every row whole, however narrow the box.
TEST_F(SessionControlsTest, TheListIsWideEnoughForTheLongestRow) {
    // Forty wide letters make this row far longer than the fixed texts, so it alone decides the
    // width needed.
    const std::string nickname(40, 'N');
    session().refillServers(nickname, "10.1.1.1", 6100);
    // Uses the list's own font, which need not be the box's.
    const QFontMetrics metrics(box().view()->font());
    EXPECT_GT(box().view()->minimumWidth(),
              metrics.horizontalAdvance(QString::fromStdString(nickname)));
    EXPECT_GT(box().view()->minimumWidth(), box().width());
}

TEST_F(SessionControlsTest, StartWithoutAServerExplainsAndStartsNothing) {
    session().refillServers("Stage", "10.1.1.1", 6100);
    // A click on a disabled button does nothing, so the test enables it instead of relying on the
    // state the window gave it.
    window.sessionButton().setEnabled(true);
    QTest::mouseClick(&window.sessionButton(), Qt::LeftButton);
    EXPECT_EQ(modals.boxes, std::vector<QString>{"Have you made all the mappings you want\n"
                                                 "using the Model Mappings window?\n\n"
                                                 "Also, please select a server or enter a\n"
                                                 "new one using the box on the left"});
    // Neither the session nor the polling may have begun, and the button still offers to start.
    EXPECT_FALSE(session().sessionRunning());
    EXPECT_FALSE(window.inputManager().isRunning());
    EXPECT_EQ(window.sessionButton().text(), "Start Puppeteering");
}

TEST_F(SessionControlsTest, StartAndStopTextsDependOnTheServerRow) {
    struct Case {
        int row;
        const char* status;
        const char* box;
    };
    // Row 1 brings the reminder in both places; row 2 gets the short text, with a full stop in the
    // box but not in the status line.
    const Case cases[] = {
        {1, "Session Started, please run Thespar", "Session Started, please run Thespar"},
        {2, "Session Started", "Session Started."},
    };
    // The scene's server has the same address as This Computer, so the differing texts can come
    // only from the row and not from the address.
    session().refillServers("Stage", "127.0.0.1", 9);
    window.sessionButton().setEnabled(true);
    // Packets flow while the box waits for its OK: the button and the status line say so.
    QString buttonWhileBox, statusWhileBox;
    // Records what the user sees behind the box before answering it. The hook stays installed for
    // both passes and writes through references, so the strings are declared outside the loop.
    modals.whileBoxShows = [&](const QString&) {
        buttonWhileBox = window.sessionButton().text();
        statusWhileBox = window.statusLine().text();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        choose(c.row);
        // Keeps the comparison below to the box of this start.
        modals.boxes.clear();
        QTest::mouseClick(&window.sessionButton(), Qt::LeftButton);
        EXPECT_EQ(buttonWhileBox, "Stop Puppeteering");
        EXPECT_EQ(statusWhileBox, c.status);
        EXPECT_EQ(window.statusLine().text(), c.status);
        EXPECT_EQ(modals.boxes, std::vector<QString>{c.box});
        EXPECT_EQ(window.sessionButton().text(), "Stop Puppeteering");
        EXPECT_TRUE(session().sessionRunning());
        EXPECT_TRUE(window.inputManager().isRunning());

        // The same button ends the session. Both the text and the polling must be back to the
        // stopped state, from which the next pass starts.
        QTest::mouseClick(&window.sessionButton(), Qt::LeftButton);
        EXPECT_EQ(window.statusLine().text(), "Session stopped.");
        EXPECT_EQ(window.sessionButton().text(), "Start Puppeteering");
        EXPECT_FALSE(session().sessionRunning());
        EXPECT_FALSE(window.inputManager().isRunning());
    }
    // stopSession when idle changes nothing.
    window.statusLine().setText("idle");
    // A second stop that did its work again would replace "idle" with "Session stopped.".
    session().stopSession();
    EXPECT_EQ(window.statusLine().text(), "idle");
}

// A joystick whose X axis reports a new value at every poll.
class MovingStick : public InputDevice {
public:
    int start() override { return 0; }
    int stop() override { return 0; }
    // Appends one event of value 50.0 per call, so each poll gives the session something to send.
    // The result is the size of the whole list, including events that were in it before.
    int poll(EventList& events) override {
        events.push_back(InputEvent{kJoystickDevice, 0, 0, 50.0f});
        return static_cast<int>(events.size());
    }
};

// A UDP receiver on 127.0.0.1 with an ephemeral port.
class Receiver {
public:
    Receiver() {
        socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        // The braces leave the port at 0, which asks the system for a free one; getsockname then
        // tells which it gave.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The order matters: bind needs an open socket and getsockname a bound one, and || stops
        // at the first failure. port_ then stays 0, and a socket that was opened is still closed
        // by the destructor.
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "no UDP receiver";
            return;
        }
        port_ = ntohs(address.sin_port);
        // Limits a waiting recv to five seconds, so a session that sends nothing fails the test
        // instead of hanging it.
        timeval timeout{5, 0};
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    }
    ~Receiver() {
        if (socket_ >= 0)
            ::close(socket_);
    }
    uint16_t port() const { return port_; }
    // The next datagram, or empty after the timeout.
    std::string receive(bool wait = true) {
        char buffer[2048];
        // Takes one datagram per call. MSG_DONTWAIT makes it return at once when none is queued,
        // which is how the test empties the socket.
        const ssize_t got = ::recv(socket_, buffer, sizeof buffer, wait ? 0 : MSG_DONTWAIT);
        // An error, a timeout and a datagram without content all give the empty string.
        return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
    }

private:
    int socket_ = -1;
    uint16_t port_ = 0;
};

TEST(SessionFromTheWindow, SendsRealDatagramsToTheChosenServerAndStopsOnClose) {
    MovingStick stick;  // outlives the window, which holds the input manager
    Receiver receiver;
    ScriptedInteraction modals;
    // Held by pointer so that the test can destroy the window and go on listening.
    auto window = std::make_unique<MainWindow>(modals);
    window->inputManager().addDevice(stick);
    // The key repeats the device and two numbers MovingStick puts in its events, so those events
    // find this entry. Its target (0, 1, 3) shows up in the packet as 00:01:03, followed by the
    // value 50.0.
    window->session().mappingTable().insert(InputKey(kJoystickDevice, 0, 0), TargetKey(0, 1, 3));
    window->sessionControls().refillServers("Test", "127.0.0.1", receiver.port());
    window->sessionButton().setEnabled(true);
    window->serverBox().setCurrentIndex(2);
    emit window->serverBox().activated(2);

    QTest::mouseClick(&window->sessionButton(), Qt::LeftButton);
    // Without a session, both calls to receive would wait out their timeout, so the test stops
    // here.
    ASSERT_TRUE(window->sessionControls().sessionRunning());
    EXPECT_EQ(receiver.receive(), "{00:01:03:50.0;}");
    // A second, equal packet shows that an unchanged value is sent again.
    EXPECT_EQ(receiver.receive(), "{00:01:03:50.0;}");

    // Closing the window ends the polling thread before it goes: nothing arrives afterwards.
    window->close();
    EXPECT_FALSE(window->inputManager().isRunning());
    // Packets sent before the close may still be queued. Draining them makes the last check see
    // only later ones, and the loop ends because nothing refills the queue once polling has
    // stopped.
    while (!receiver.receive(false).empty()) {
    }
    window.reset();
    EXPECT_EQ(receiver.receive(false), "");
}

}  // namespace
}  // namespace gantrix
