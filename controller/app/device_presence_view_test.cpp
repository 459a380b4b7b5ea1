// The controller list shows whether each row's device is there: the rows of an absent joystick
// greyed with the reason in their tooltip, normal with the joystick's own SDL name once it is
// plugged in, between sessions and during one; each change also in the status bar.
#include "controller/app/device_presence_view.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "controller/app/app_test_support.h"
#include "controller/app/main_window.h"
#include "controller/app/show_test_support.h"
#include "controller/input/input_subsystem.h"
#include "controller/input/testing/virtual_joystick.h"
#include "controller/kinds/default_kinds.h"

namespace gantrix {
namespace {

using namespace testing;

// The program's kinds with the joysticks alone behind them (no MIDI client, no X connection).
std::vector<ControllerKind> joysticksOnly() {
    std::vector<ControllerKind> kinds = defaultControllerKinds();
    for (ControllerKind& kind : kinds) {
        if (kind.name != "joystick")
            kind.devices = 0;
    }
    return kinds;
}

bool greyed(const QListWidgetItem& item) {
    return item.data(Qt::ForegroundRole).isValid() && item.foreground().color() == kAbsentRowColour;
}

TEST(ShowRowPresence, GreysAnAbsentDevicesRowAndTellsWhyOrNamesThePresentOne) {
    QListWidget list;
    auto* item = new QListWidgetItem(QStringLiteral("Joystick 0, X Axis"), &list);
    const struct {
        std::optional<DevicePresence> presence;
        bool greyed;
        const char* tooltip;
    } cases[] = {
        {DevicePresence{"Joystick 0", false, "", kNotConnected}, true, "Joystick 0: not connected"},
        {DevicePresence{"Joystick 0", true, "Stage Pad", ""}, false,
         "Joystick 0: connected (Stage Pad)"},
        {DevicePresence{"Joystick 0", false, "Stage Pad", kUnplugged}, true,
         "Joystick 0: unplugged (Stage Pad)"},
        {std::nullopt, false, ""},  // a device that cannot tell: the row as it always was
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tooltip);
        showRowPresence(*item, c.presence ? &*c.presence : nullptr);
        EXPECT_EQ(greyed(*item), c.greyed);
        EXPECT_EQ(item->toolTip().toStdString(), c.tooltip);
        EXPECT_TRUE(item->flags() & Qt::ItemIsEnabled) << "the row can still be chosen";
    }
    EXPECT_FALSE(item->data(Qt::ForegroundRole).isValid()) << "the list's own colour again";
}

class DevicePresenceViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sdl.ready()) << sdl.error();
        ASSERT_EQ(SDL_NumJoysticks(), 0) << "the test expects only its own controllers";
        first = std::make_unique<VirtualJoystick>("Stage Pad", 1);
        ASSERT_TRUE(first->ready()) << SDL_GetError();
        writeShow(show);
        window = std::make_unique<MainWindow>(modals, joysticksOnly());
        window->show();
        modals.fileAnswers.push_back(QString::fromStdString(show.file("show.ssf")));
        namedAction(*window, "newSetting")->trigger();
        ASSERT_TRUE(modals.boxes.empty());
    }
    void TearDown() override {
        window.reset();
        InputSubsystem::releaseShared();
    }
    // The row of joystick `joystick`'s X axis.
    QListWidgetItem& xAxisRow(int joystick) {
        const int row =
            window->session().controllers().rowOf(InputKey(kJoystickDevice, joystick, 0));
        return *window->controllerList().item(row);
    }
    std::string tooltip(int joystick) { return xAxisRow(joystick).toolTip().toStdString(); }
    std::string statusBar() { return named<QLabel>(*window, "sessionStatus").text().toStdString(); }

    InputSubsystem sdl;  // keeps the virtual controllers alive across the devices' stops
    std::unique_ptr<VirtualJoystick> first;
    TempFolder show;
    ScriptedInteraction modals;
    PrivateConfig config;
    std::unique_ptr<MainWindow> window;
};

TEST_F(DevicePresenceViewTest, AnAbsentJoysticksRowsTurnNormalWithItsNameWhenPluggedIn) {
    QCoreApplication::processEvents();  // the rows of the new setting show their devices
    EXPECT_FALSE(greyed(xAxisRow(0)));
    EXPECT_EQ(tooltip(0), "Joystick 0: connected (Stage Pad)");
    EXPECT_TRUE(greyed(xAxisRow(1)));
    EXPECT_EQ(tooltip(1), "Joystick 1: not connected");
    EXPECT_TRUE(greyed(xAxisRow(2)));

    // Between sessions.
    VirtualJoystick second("Second Pad", 2);
    ASSERT_TRUE(second.ready()) << SDL_GetError();
    EXPECT_TRUE(waitUntil([&] { return !greyed(xAxisRow(1)); }));  // the view's own refresh
    EXPECT_EQ(tooltip(1), "Joystick 1: connected (Second Pad)");
    EXPECT_NE(statusBar().find("Joystick 1: connected (Second Pad)"), std::string::npos)
        << statusBar();

    // During a session, by the window's own refresh.
    window->session().start();
    ASSERT_TRUE(waitUntil([&] {  // the devices have taken their controllers
        return !window->inputManager().devicePresence().snapshot().entries.empty();
    }));
    first->unplug();
    EXPECT_TRUE(waitUntil([&] { return greyed(xAxisRow(0)); }));
    EXPECT_EQ(tooltip(0), "Joystick 0: unplugged (Stage Pad)");
    EXPECT_NE(statusBar().find("Joystick 0: unplugged (Stage Pad)"), std::string::npos)
        << statusBar();
    first = std::make_unique<VirtualJoystick>("Stage Pad", 1);
    ASSERT_TRUE(first->ready()) << SDL_GetError();
    EXPECT_TRUE(waitUntil([&] { return !greyed(xAxisRow(0)); }));
    EXPECT_EQ(tooltip(0), "Joystick 0: connected (Stage Pad)");
    window->session().stop();
}

}  // namespace
}  // namespace gantrix
