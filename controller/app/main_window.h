#pragma once

#include <QImage>
#include <QMainWindow>
#include <array>
#include <memory>

#include "controller/app/model_mappings.h"
#include "controller/engine/input_manager.h"
#include "controller/engine/mapping_table.h"
#include "controller/session/controller_list.h"
#include "controller/session/session.h"

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

namespace gantrix {

class OscInputControl;
class PreviewLauncher;
class TakesWindow;

class DestinationsWindow;
class DevicePresenceView;
class DialogUnits;
class ListBoxRows;
class MappingEditor;
class ModalInteraction;
class PerformerKeyGuard;
class LearnController;
class LiveValueRows;
class PictureControl;
class ShapingPanel;
class SessionControls;
class SessionStatus;
class SettingDocument;
class SettingsCommands;
class TestControllersMode;
class WindowPlacement;

// The controller's main window ("Gantrix"): a window laid out in dialog units at its first (and
// smallest) size, where the part tree and controller list take what it grows by, with the
// "Models" icon strip, the "Model Mappings" tree, controller list and status line, the
// "Control Devices" pictures and the "Session Controls". It owns the session (links, input
// manager, devices, destinations), the session controls with the server list, and the tree of
// controllable parts with its folders; it shows the session's links and never edits them itself.
//
// The desktops this runs on offer no window system menu that a program can extend, so "About
// Gantrix" is reached from the Help menu alone.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(ModalInteraction& modals, QWidget* parent = nullptr);
    // With other kinds of controller (or other devices behind them) than the program's own.
    MainWindow(ModalInteraction& modals, std::vector<ControllerKind> kinds,
               QWidget* parent = nullptr);
    // Ends any session before the sinks, devices and controls it uses go away.
    ~MainWindow() override;

    // Whether the window may close: asks before stopping a running session and before dropping
    // links that are not saved. False when the user chose to stay.
    bool mayClose();

    // Gives the window the size and place it had when the program was closed last, and keeps
    // them when it closes this time (the program's window; test windows keep none).
    void rememberPlacement(const WindowPlacement& placement);

    Session& session() { return *sessionState_; }
    Links& links() { return sessionState_->links(); }
    const MappingTable& mappingTable() const { return sessionState_->mappingTable(); }
    InputManager& inputManager() { return sessionState_->inputManager(); }
    SessionControls& sessionControls() { return *session_; }
    ModelMappings& modelMappings() { return *mappings_; }
    const ControllerList& controllers() { return sessionState_->controllers(); }
    MappingEditor& mappingEditor() { return *editor_; }
    ShapingPanel& shapingPanel() { return *shaping_; }
    LiveValueRows& liveValueRows() { return *liveValues_; }
    SettingsCommands& settingsCommands() { return *settings_; }
    SettingDocument& settingDocument() { return *document_; }
    DestinationsWindow& destinationsWindow() { return *destinations_; }
    ModalInteraction& modals() { return modals_; }

    // Controls by their role. Every control and menu command has an object name (given where it
    // is made), by which the tests find the ones that have no accessor here.
    QTreeWidget& partTree() { return *partTree_; }
    QListWidget& controllerList() { return *controllerList_; }
    QLineEdit& statusLine() { return *statusLine_; }
    QComboBox& serverBox() { return *serverBox_; }
    QPushButton& sessionButton() { return *sessionButton_; }
    PictureControl& joystickPicture() { return *joystickPicture_; }
    PictureControl& midiPicture() { return *midiPicture_; }

    // The Session menu's commands the screenshots tool drives.
    QAction* destinationsAction() const { return showDestinations_; }
    QAction* testControllersAction() const { return testControllers_; }
    OscInputControl& oscInput() { return *oscInput_; }
    PreviewLauncher& preview() { return *preview_; }
    TakesWindow& takes() { return *takes_; }

    // The two visualisation pictures (joystick and MIDI).
    QImage& joystickImage() { return joystickImage_; }
    QImage& midiImage() { return midiImage_; }

    // Loads the resting pictures of the two visualisation controls from "graphics\joystick\"
    // (relative to the current directory, else the program's data folder) and shows them; the
    // first load sets baseFolder.
    void showStartPictures();

    // The Help menu's two dialogs, run modally.
    void showAbout();
    void showExtensiveHelp();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Whether the key of an X key code is linked to a part (the key guard keeps it from the
    // window while a session runs).
    bool keyIsLinked(quint32 xKeyCode) const;
    void buildLayout();
    void followAreaGrowth(QWidget& area, const DialogUnits& units);
    void buildMenus();
    void initMainWindow();
    void connectCommands();

    ModalInteraction& modals_;
    std::unique_ptr<Session> sessionState_;  // first made, last gone: the others use it
    std::unique_ptr<SessionControls> session_;
    std::unique_ptr<ModelMappings> mappings_;
    std::unique_ptr<ListBoxRows> listRows_;
    MappingEditor* editor_ = nullptr;  // a child of the window
    std::unique_ptr<SettingsCommands> settings_;
    std::unique_ptr<SettingDocument> document_;
    DestinationsWindow* destinations_ = nullptr;  // a child tool window
    std::unique_ptr<SessionStatus> status_;
    std::unique_ptr<DevicePresenceView> presence_;  // shows in the list and the status bar
    QLabel* statusLabel_ = nullptr;
    PerformerKeyGuard* keyGuard_ = nullptr;  // a child, filtering the application's keys

    QTreeWidget* partTree_ = nullptr;                                    // 1011
    QListWidget* controllerList_ = nullptr;                              // 1030
    QLineEdit* statusLine_ = nullptr;                                    // 1022
    QComboBox* serverBox_ = nullptr;                                     // 1035
    QPushButton* sessionButton_ = nullptr;                               // 1027
    PictureControl* joystickPicture_ = nullptr;                          // 1015
    PictureControl* midiPicture_ = nullptr;                              // 1016
    std::array<PictureControl*, ModelMappings::kSlots> iconControls_{};  // 1002..1010, 1012

    // Learning and shaping links: the button and group are children of the window's area, the
    // learn controller goes before the session it watches.
    QPushButton* learnButton_ = nullptr;
    QWidget* shapingArea_ = nullptr;
    std::unique_ptr<LearnController> learn_;
    ShapingPanel* shaping_ = nullptr;
    // Live readings beside the rows, and testing the controllers without a session (children).
    LiveValueRows* liveValues_ = nullptr;
    TestControllersMode* testMode_ = nullptr;

    QAction* newSetting_ = nullptr;
    QAction* openSetting_ = nullptr;
    QAction* saveSetting_ = nullptr;
    QAction* saveSettingAs_ = nullptr;
    QAction* exit_ = nullptr;
    QAction* undo_ = nullptr;
    QAction* redo_ = nullptr;
    QAction* startStop_ = nullptr;
    QAction* showDestinations_ = nullptr;
    QAction* testControllers_ = nullptr;
    QAction* oscInputAction_ = nullptr;
    OscInputControl* oscInput_ = nullptr;  // a child of the window
    QAction* previewAction_ = nullptr;
    PreviewLauncher* preview_ = nullptr;  // a child of the window, ended before the session
    QAction* takesAction_ = nullptr;
    QAction* recordTake_ = nullptr;
    TakesWindow* takes_ = nullptr;  // a child tool window, gone before the session
    QAction* extensiveHelp_ = nullptr;
    QAction* about_ = nullptr;

    QImage joystickImage_;
    QImage midiImage_;
    std::unique_ptr<WindowPlacement> placement_;  // null: the placement is not kept
};

// White background and black text, the colours of every controller window.
void applyDialogColours(QWidget& widget);

}  // namespace gantrix
