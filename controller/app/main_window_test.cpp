#include "controller/app/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>

#include "controller/app/app_test_support.h"
#include "controller/app/dialog_units.h"
#include "controller/app/picture_control.h"

namespace gantrix {
namespace {

using testing::ScriptedInteraction;

TEST(MainWindow, OpensEmptyWithTheListAndStartDisabled) {
    ScriptedInteraction modals;
    MainWindow window(modals);
    EXPECT_EQ(window.windowTitle(), "Gantrix");
    EXPECT_FALSE(window.controllerList().isEnabled());
    EXPECT_FALSE(window.sessionButton().isEnabled());
    EXPECT_EQ(window.sessionButton().text(), "Start Puppeteering");
    EXPECT_EQ(window.partTree().topLevelItemCount(), 0);
    EXPECT_EQ(window.controllerList().count(), 0);
    EXPECT_EQ(window.serverBox().count(), 0);
    EXPECT_TRUE(window.statusLine().isReadOnly());
    for (int slot = 0; slot < ModelMappings::kSlots; ++slot) {
        EXPECT_TRUE(window.modelIconControl(slot).isHidden());
    }
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_TRUE(modals.boxes.empty());
}

TEST(MainWindow, LaysOutTheAreasInDialogUnitsOfItsFont) {
    ScriptedInteraction modals;
    MainWindow window(modals);
    QWidget* area = window.centralWidget();
    const DialogUnits units(area->font());
    EXPECT_EQ(area->size(), units.size(375, 233));
    EXPECT_EQ(window.partTree().geometry(), units.rect(7, 51, 204, 129));
    EXPECT_EQ(window.controllerList().geometry(), units.rect(213, 49, 81, 131));
    EXPECT_EQ(window.statusLine().geometry(), units.rect(7, 182, 287, 12));
    EXPECT_EQ(window.sessionButton().geometry(), units.rect(213, 204, 80, 13));
    EXPECT_EQ(window.joystickPicture().geometry(), units.rect(305, 51, 63, 75));
    EXPECT_EQ(window.midiPicture().geometry(), units.rect(305, 138, 63, 75));
    EXPECT_EQ(window.modelIconControl(0).geometry(), units.rect(50, 7, 30, 30));
    EXPECT_EQ(window.modelIconControl(9).geometry(), units.rect(339, 7, 30, 30));
    EXPECT_EQ(window.serverBox().geometry().topLeft(), units.rect(145, 205, 62, 12).topLeft());

    QStringList groups;
    for (const QGroupBox* group : area->findChildren<QGroupBox*>()) groups << group->title();
    EXPECT_EQ(groups, (QStringList{"Models", "Model Mappings", "Control Devices", "Macros",
                                   "Session Controls"}));
    EXPECT_EQ(area->palette().color(QPalette::Window), QColor(Qt::white));
    EXPECT_EQ(area->palette().color(QPalette::WindowText), QColor(Qt::black));

    QStringList menus;
    for (const QAction* menu : window.menuBar()->actions()) {
        menus << menu->text();
        for (const QAction* item : menu->menu()->actions()) {
            menus << (item->isSeparator() ? "-" : item->text());
        }
    }
    EXPECT_EQ(menus, (QStringList{"&File", "&New Gantrix Setting", "&Open Gantrix Setting",
                                  "&Save Gantrix Setting", "-", "E&xit", "&Help", "&Extensive Help",
                                  "&About"}));
}

TEST(MainWindow, StartPicturesComeFromTheProgramFolderAndSetTheBaseFolder) {
    ScriptedInteraction modals;
    MainWindow window(modals);
    // The tests run in the build folder, which has no graphics folder below it.
    EXPECT_FALSE(window.joystickPicture().isHidden());
    EXPECT_FALSE(window.midiPicture().isHidden());
    EXPECT_EQ(window.joystickImage().size(), QSize(125, 150));
    EXPECT_EQ(window.midiImage().size(), QSize(125, 150));
    EXPECT_EQ(window.modelMappings().baseFolder(),
              QCoreApplication::applicationDirPath().toStdString() + "/");
}

}  // namespace
}  // namespace gantrix
