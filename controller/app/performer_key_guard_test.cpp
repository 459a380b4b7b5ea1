// Which keys the window still takes while a session runs, offscreen: none that could work a
// control, typing into a text field, and every key again once the session has stopped.
#include "controller/app/performer_key_guard.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <string>

#include "controller/app/mapping_editor.h"
#include "controller/app/session_controls.h"
#include "controller/app/settings_commands.h"
#include "controller/app/show_test_support.h"
#include "controller/input/input_event.h"

namespace gantrix {
namespace {

using namespace testing;

class PerformerKeyGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeShow(show);
        window.show();
        window.settingsCommands().newSettingFromScene(show.file("show.ssf"));
        window.sessionControls().chooseServer(1);
        window.serverBox().setCurrentIndex(1);
    }

    void startSession() {
        window.sessionButton().click();
        ASSERT_TRUE(window.inputManager().isRunning());
    }

    TempFolder show;
    ScriptedInteraction modals;
    MainWindow window{modals, idleDevices()};
};

TEST_F(PerformerKeyGuardTest, NoKeyWorksAControlWhileASessionRuns) {
    startSession();
    // The session button takes no focus, so give the keys a control that does.
    window.serverBox().setFocus();
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape,
                              Qt::Key_Down, Qt::Key_Up, Qt::Key_End, Qt::Key_T}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        for (const Qt::KeyboardModifiers modifiers : {Qt::NoModifier, Qt::ShiftModifier}) {
            QTest::keyClick(&window.serverBox(), key, modifiers);
            QTest::keyClick(&window.sessionButton(), key, modifiers);
        }
        EXPECT_EQ(window.serverBox().currentIndex(), 1);
        EXPECT_TRUE(window.inputManager().isRunning());
        EXPECT_EQ(window.sessionButton().text(), "Stop Puppeteering");
    }
    EXPECT_EQ(window.sessionControls().registeredSinks().size(), 1u);  // no server was picked
}

TEST_F(PerformerKeyGuardTest, TextFieldsTakeTypingButNotTheKeysThatCloseTheirDialog) {
    QLineEdit field;
    int returns = 0;
    QObject::connect(&field, &QLineEdit::returnPressed, [&] { ++returns; });
    field.show();
    startSession();
    QTest::keyClicks(&field, "10.0.0.7 x");
    QTest::keyClick(&field, Qt::Key_Return);
    EXPECT_EQ(field.text(), "10.0.0.7 x");
    EXPECT_EQ(returns, 0);
    QTest::keyClick(&field, Qt::Key_Backspace);
    EXPECT_EQ(field.text(), "10.0.0.7 ");
}

// A key linked to a part is the performer's even in a text field; the keys no link reads type.
TEST_F(PerformerKeyGuardTest, ALinkedKeyIsKeptFromTextFieldsToo) {
    constexpr quint32 kXLetterA = 38;  // key code 30
    constexpr quint32 kXLetterB = 56;
    window.partTree().setCurrentItem(leafOf(window, "Nod"));
    const int row = window.session().controllers().rowFor(InputKey(kKeyboardDevice, 0, 30));
    ASSERT_GE(row, 0);
    window.mappingEditor().linkController(row);
    QLineEdit field;
    field.show();
    startSession();
    const auto type = [&](Qt::Key key, const char* text, quint32 xKeyCode) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, xKeyCode, 0, 0, text);
        QApplication::sendEvent(&field, &press);
    };
    type(Qt::Key_A, "a", kXLetterA);
    type(Qt::Key_B, "b", kXLetterB);
    EXPECT_EQ(field.text(), "b");
}

// Keys from the window system reach the dialog's window before its focused field: typing into a
// dialog opened during a session ("Other...") must get past the window, the buttons must not.
TEST_F(PerformerKeyGuardTest, ADialogsFieldTakesTypingThatComesThroughItsWindow) {
    startSession();
    QDialog dialog(&window);
    auto* field = new QLineEdit(&dialog);
    auto* button = new QPushButton(QStringLiteral("Save"), &dialog);
    button->move(0, 40);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.activateWindow();
    field->setFocus();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == field; }));
    for (const char typed : std::string("Desk 1")) QTest::keyClick(dialog.windowHandle(), typed);
    EXPECT_EQ(field->text(), "Desk 1");

    button->setFocus();
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Space);
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(window.inputManager().isRunning());
}

TEST_F(PerformerKeyGuardTest, OnceTheSessionHasStoppedTheKeysWorkTheWindowAgain) {
    startSession();
    window.sessionButton().click();
    ASSERT_FALSE(window.inputManager().isRunning());
    QTest::keyClick(&window.serverBox(), Qt::Key_Down);
    EXPECT_EQ(window.serverBox().currentIndex(), 2);
    // The session button stays out of the focus chain, so a click cannot leave the space bar on it.
    EXPECT_EQ(window.sessionButton().focusPolicy(), Qt::NoFocus);
}

}  // namespace
}  // namespace gantrix
