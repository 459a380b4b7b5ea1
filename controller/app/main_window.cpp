/*
 * Builds the controller's main window, joins its controls to the session and takes both apart
 * again in a fixed order. The constructor makes the session first, then the widgets and menu
 * actions, then the helper objects that receive references to them; menu handlers, start pictures
 * and the application-wide key filter come last, since they rely on those helpers. At run time a
 * menu action runs a short handler that passes the command to one helper, and the helpers share
 * the one session object. Closing first asks the user, then stops the session and the preview. The
 * destructor removes the users of the session before the session itself goes.
 */
#include "controller/app/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QTreeWidget>

#include "controller/app/area_growth.h"
#include "controller/app/destinations_window.h"
#include "controller/app/device_presence_view.h"
#include "controller/app/dialog_units.h"
#include "controller/app/help_dialogs.h"
#include "controller/app/learn_controller.h"
#include "controller/app/live_value_rows.h"
#include "controller/app/mapping_editor.h"
#include "controller/app/modal_interaction.h"
#include "controller/app/osc_input_control.h"
#include "controller/app/performer_key_guard.h"
#include "controller/app/picture_control.h"
#include "controller/app/preview_launcher.h"
#include "controller/app/program_resources.h"
#include "controller/app/session_controls.h"
#include "controller/app/session_status.h"
#include "controller/app/setting_document.h"
#include "controller/app/settings_commands.h"
#include "controller/app/shaping_panel.h"
#include "controller/app/takes_window.h"
#include "controller/app/test_controllers_mode.h"
#include "controller/app/window_placement.h"
#include "controller/input/input_event.h"
#include "controller/kinds/default_kinds.h"
#include "controller/mapping/paths.h"

namespace gantrix {

// Starts from the widget's own palette, so colour roles not named here keep their values. Filling
// has to be switched on as well, because a plain child widget does not paint its background and
// the white would not show.
void applyDialogColours(QWidget& widget) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    palette.setColor(QPalette::Text, Qt::black);
    widget.setPalette(palette);
    widget.setAutoFillBackground(true);
}

namespace {

// The group is only a frame: the controls seen inside it are its siblings, children of the same
// parent, so their places are all in the parent's coordinates. Siblings made later lie on top, so
// a group that surrounds controls must be made before them or it would cover them and take their
// clicks. The parent owns the group.
QGroupBox* addGroup(QWidget* parent, const char* title, QRect place) {
    auto* group = new QGroupBox(QString::fromLatin1(title), parent);
    group->setGeometry(place);
    return group;
}

// Wrapping lets a text longer than its rectangle run on downwards, as the note beside the model
// icons does in a width of 41 units.
QLabel* addText(QWidget* parent, const char* text, QRect place) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setGeometry(place);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setWordWrap(true);
    return label;
}

// The controller list box. Taking the keyboard focus chooses no row: the toolkit's views make
// their first row current when they get the focus without one, and the list would report that as
// the user's choice, linking the selected part to "Nothing" on its own.
class ControllerListBox : public QListWidget {
public:
    using QListWidget::QListWidget;

protected:
    void focusInEvent(QFocusEvent* event) override {
        // Blocks the list's signals until the function returns, so neither the row the base class
        // picks nor its undoing is reported. The selection model is a separate object and still
        // tells the view, so the highlight stays right.
        const QSignalBlocker quiet(this);
        // This is -1 when no row is current. If the base class then makes row 0 current, the two
        // differ and setting -1 again clears the choice; a row that was current before is left
        // alone.
        const int before = currentRow();
        QListWidget::focusInEvent(event);
        if (currentRow() != before)
            setCurrentRow(before);
    }
};

// Left edges of the ten model icon controls, in slot order (1002 to 1010, then 1012).
constexpr int kIconLeft[ModelMappings::kSlots] = {50, 82, 115, 147, 179, 211, 243, 275, 307, 339};

}  // namespace

MainWindow::MainWindow(ModalInteraction& modals, QWidget* parent)
    : MainWindow(modals, defaultControllerKinds(), parent) {}

// The order of the steps matters, because the helpers are given dereferenced pointers to things
// made above them. The window keeps modals by reference, so the caller must let it outlive the
// window.
MainWindow::MainWindow(ModalInteraction& modals, std::vector<ControllerKind> kinds, QWidget* parent)
    : QMainWindow(parent), modals_(modals) {
    // Comes before buildLayout() and initMainWindow(), which read pictures from ":/graphics"
    // resource paths.
    initProgramResources();
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Gantrix"));
    // The kinds are moved into the session, so the parameter must not be used below this line.
    sessionState_ = std::make_unique<Session>(std::move(kinds));
    buildLayout();
    buildMenus();
    session_ = std::make_unique<SessionControls>(*serverBox_, *sessionButton_, *statusLine_,
                                                 *sessionState_, modals_, this);
    mappings_ = std::make_unique<ModelMappings>(*partTree_, iconControls_, sessionState_->parts(),
                                                *session_, modals_, this);
    listRows_ = std::make_unique<ListBoxRows>(*controllerList_);
    // The session now points at listRows_, which is declared after it and so is destroyed before
    // it. The destructor therefore takes the view away again.
    sessionState_->controllers().setView(listRows_.get());
    // A helper given *this can reach the others through the window's accessors, which dereference
    // their pointers unchecked. While it is being constructed it may ask just for what is already
    // made above it.
    editor_ = new MappingEditor(*this);
    learn_ = std::make_unique<LearnController>(*this, *learnButton_);
    shaping_ = new ShapingPanel(*this, *shapingArea_);
    liveValues_ = new LiveValueRows(*this, *shapingArea_);
    testMode_ = new TestControllersMode(*this, *testControllers_);
    settings_ = std::make_unique<SettingsCommands>(*this);
    // undo_ and redo_ come from buildMenus(), so the menus must exist by now. The callback looks
    // up settings_ when a save is asked for, not here.
    document_ = std::make_unique<SettingDocument>(
        *this, sessionState_->links(), sessionState_->linkHistory(), modals_, *undo_, *redo_,
        [this] { return settings_->saveSetting(); });
    destinations_ = new DestinationsWindow(*sessionState_, *session_, this);
    statusLabel_ = new QLabel(this);
    // The stretch of 1 gives this label the spare width. A temporary message, such as the
    // preview's below, hides it until the message is cleared; the permanent labels to the right
    // stay visible.
    statusBar()->addWidget(statusLabel_, 1);
    status_ = std::make_unique<SessionStatus>(*statusLabel_, *sessionState_);
    auto* oscInputState = new QLabel(this);
    oscInputState->setObjectName(QStringLiteral("oscInputState"));
    statusBar()->addPermanentWidget(oscInputState);
    oscInput_ = new OscInputControl(*this, *oscInputAction_, *oscInputState, modals_);
    preview_ = new PreviewLauncher(
        *sessionState_, [this](const QString& text) { statusBar()->showMessage(text); }, this);
    auto* takeState = new QLabel(this);
    takeState->setObjectName(QStringLiteral("takeState"));
    statusBar()->addPermanentWidget(takeState);
    // The two callbacks are asked for the setting's path and the scene's path when they are
    // needed, so opening another setting or scene needs no call to the takes window.
    takes_ = new TakesWindow(*sessionState_, *session_, modals_,
                             {[this] { return document_->path(); },
                              [this] { return localPath(mappings_->scenePath()); }},
                             *takeState, this);
    // The callback dereferences testMode_, so status_ has to be gone before testMode_ is deleted;
    // the destructor keeps that order.
    status_->showTestingWhen([this] { return testMode_->on(); });
    presence_ = std::make_unique<DevicePresenceView>(*controllerList_, *sessionState_, *status_);
    connectCommands();
    initMainWindow();
    // A key pressed to test it must not work the window either.
    keyGuard_ =
        new PerformerKeyGuard([this] { return sessionState_->isRunning() || testMode_->on(); },
                              this, [this](quint32 xKeyCode) { return keyIsLinked(xKeyCode); });
    // Installed on the application, the filter sees the events of every window, not just this one.
    // It goes in last because its callbacks use the session, the controller list and testMode_. Qt
    // drops a filter by itself when the filter object is deleted.
    qApp->installEventFilter(keyGuard_);
}

bool MainWindow::keyIsLinked(quint32 xKeyCode) const {
    // The keyboard device's channel is the key code the X key code stands 8 above.
    constexpr quint32 kXKeyCodeOffset = 8;
    // Accepts 8 to 263, which become channels 0 to 255. The check must come before the
    // subtraction: the code is unsigned, so 7 - 8 would wrap round to a huge number.
    if (xKeyCode < kXKeyCodeOffset || xKeyCode > 255 + kXKeyCodeOffset)
        return false;
    // X key code 65, for example, becomes channel 57.
    const InputKey key(kKeyboardDevice, 0, static_cast<int32_t>(xKeyCode - kXKeyCodeOffset));
    const ControllerList& list = sessionState_->controllers();
    const ControllerEntry* entry = list.find(list.rowOf(key));
    // Being in the list is not enough: a key with no links still works the window while a session
    // runs.
    return entry != nullptr && entry->links > 0;
}

// After this body the members are destroyed in reverse order of declaration, the session last
// among the owned ones, and only then does the base class delete the children that are left. The
// children deleted here by hand therefore go while the session still exists. Deleting a child
// takes it off its parent's list, so it is not deleted a second time.
MainWindow::~MainWindow() {
    // The guard asks the input manager, which goes before the window's children do.
    delete keyGuard_;
    keyGuard_ = nullptr;
    // The takes' recorder and player belong to the session too.
    delete takes_;
    takes_ = nullptr;
    // The preview's destination belongs to the session, which goes before the window's children.
    delete preview_;
    preview_ = nullptr;
    // No polling thread may outlive the sinks and devices it uses.
    sessionState_->stop();
    // Goes before status_, to which it was given a reference.
    presence_.reset();
    status_.reset();
    document_.reset();
    // The controls go after the members; their last signals must not reach the editor then.
    learn_.reset();
    delete testMode_;
    testMode_ = nullptr;
    delete liveValues_;
    liveValues_ = nullptr;
    delete shaping_;
    shaping_ = nullptr;
    delete editor_;
    editor_ = nullptr;
    sessionState_->controllers().setView(nullptr);
}

// Stops nothing itself. The two questions come one after the other: a no to the first returns
// before the document is asked, and a yes followed by staying for unsaved links leaves the session
// running.
bool MainWindow::mayClose() {
    if (sessionState_->isRunning() &&
        !modals_.askYesNo(this, QStringLiteral("A session is running.\nStop it and quit?")))
        return false;
    return document_->mayDropChanges(QStringLiteral("quitting"));
}

// Restores at once, so call it before the window is shown. Having a placement_ is also what makes
// closeEvent() save one.
void MainWindow::rememberPlacement(const WindowPlacement& placement) {
    placement_ = std::make_unique<WindowPlacement>(placement);
    placement_->restore(*this);
}

// The Exit command comes through here too, since it calls close(). Nothing is saved or stopped
// until mayClose() has agreed; ignoring the event keeps the window open.
void MainWindow::closeEvent(QCloseEvent* event) {
    if (!mayClose()) {
        event->ignore();
        return;
    }
    if (placement_)
        placement_->save(*this);
    // The session is stopped through its controls first and then directly. The direct stop also
    // runs when no session was started, and the destructor repeats it, so Session::stop() must
    // stand being called more than once.
    session_->stopSession();
    preview_->stop();
    sessionState_->stop();
    event->accept();
}

// Makes the controls at fixed places in dialog units. It creates the pointers that the constructor
// dereferences afterwards, so it must run before the helpers are made.
void MainWindow::buildLayout() {
    auto* area = new QWidget(this);
    area->setObjectName(QStringLiteral("dialogArea"));
    area->setFont(dialogFont());
    applyDialogColours(*area);
    // Dialog units are measured from the area's font, so the font has to be set before this line;
    // a later change of font would not move what is already placed.
    const DialogUnits units(area->font());
    // The first size is the smallest; the window may grow from it.
    area->setMinimumSize(units.size(375, 262));
    area->resize(units.size(375, 262));
    setCentralWidget(area);

    addGroup(area, "Models", units.rect(3, 0, 369, 40));
    addText(area, "in the current scene ----->", units.rect(7, 8, 41, 29));
    const QImage placeholder(QStringLiteral(":/graphics/model-placeholder.bmp"));
    for (int slot = 0; slot < ModelMappings::kSlots; ++slot) {
        auto* icon = new PictureControl(area);
        icon->setObjectName(QStringLiteral("modelIcon%1").arg(slot));
        icon->setGeometry(units.rect(kIconLeft[slot], 7, 30, 30));
        icon->showPicture(placeholder);
        icon->setCursor(Qt::PointingHandCursor);
        // The slot number is the index into both kIconLeft and iconControls_, and the constructor
        // hands the filled array to the model mappings.
        iconControls_[slot] = icon;
    }

    addGroup(area, "Model Mappings", units.rect(3, 42, 295, 154));
    partTree_ = new QTreeWidget(area);
    partTree_->setObjectName(QStringLiteral("partTree"));
    partTree_->setGeometry(units.rect(7, 51, 204, 129));
    partTree_->setHeaderHidden(true);
    partTree_->setColumnCount(1);
    partTree_->setRootIsDecorated(true);
    partTree_->setSortingEnabled(false);

    controllerList_ = new ControllerListBox(area);
    controllerList_->setObjectName(QStringLiteral("controllerList"));
    controllerList_->setGeometry(units.rect(213, 49, 81, 116));
    // Unsorted, so rows stay in the order in which they are put in.
    controllerList_->setSortingEnabled(false);
    controllerList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    controllerList_->setEnabled(false);

    learnButton_ = new QPushButton(QStringLiteral("Learn"), area);
    learnButton_->setObjectName(QStringLiteral("learnButton"));
    learnButton_->setGeometry(units.rect(213, 167, 81, 13));

    statusLine_ = new QLineEdit(area);
    statusLine_->setObjectName(QStringLiteral("statusLine"));
    statusLine_->setGeometry(units.rect(7, 182, 287, 12));
    statusLine_->setReadOnly(true);

    addGroup(area, "Control Devices", units.rect(300, 42, 72, 174));
    const QImage joystickDrawing(QStringLiteral(":/graphics/joystick-drawing.bmp"));
    joystickPicture_ = new PictureControl(area);
    joystickPicture_->setObjectName(QStringLiteral("joystickPicture"));
    joystickPicture_->setGeometry(units.rect(305, 51, 63, 75));
    joystickPicture_->showPicture(joystickDrawing);
    addText(area, "   Visualization", units.rect(308, 127, 56, 10));
    midiPicture_ = new PictureControl(area);
    midiPicture_->setObjectName(QStringLiteral("midiPicture"));
    midiPicture_->setGeometry(units.rect(305, 138, 63, 75));
    midiPicture_->showPicture(joystickDrawing);

    addGroup(area, "Macros", units.rect(3, 197, 107, 33));
    addGroup(area, "Session Controls", units.rect(113, 197, 185, 33));
    addText(area, "Server:", units.rect(117, 207, 26, 9));
    serverBox_ = new QComboBox(area);
    serverBox_->setObjectName(QStringLiteral("serverBox"));
    serverBox_->setGeometry(units.rect(145, 205, 62, 12));
    serverBox_->setMaxVisibleItems(8);
    sessionButton_ = new QPushButton(QStringLiteral("Start Puppeteering"), area);
    sessionButton_->setObjectName(QStringLiteral("sessionButton"));
    sessionButton_->setGeometry(units.rect(213, 204, 80, 13));
    // The enabled state also serves as the sign that there is a setting: the Start and Record Take
    // commands test it before they act.
    sessionButton_->setEnabled(false);
    // A click must not leave the focus on the button: the space bar is the show's key.
    sessionButton_->setFocusPolicy(Qt::NoFocus);

    shapingArea_ = addGroup(area, "Link Shaping", units.rect(3, 231, 369, 28));
    shapingArea_->setObjectName(QStringLiteral("shapingArea"));

    // Must stay last: it walks the children that exist at this moment and takes their present
    // places as the starting point.
    followAreaGrowth(*area, units);
}

// Extra width and height go to the part tree and the controller list (half the width each, all
// the height); the devices column keeps to the right edge, the bottom row to the bottom edge.
void MainWindow::followAreaGrowth(QWidget& area, const DialogUnits& units) {
    auto* growth = new AreaGrowth(area);
    // Both limits go through the same conversion as the places themselves, so a control laid out
    // at exactly 300 or 197 compares equal in pixels, whatever the font.
    const int devicesLeft = units.rect(300, 0, 0, 0).left();
    const int bottomRowTop = units.rect(0, 197, 0, 0).top();
    for (QWidget* control : area.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect place = control->geometry();
        // The four shares are for left, top, width and height. If the area grows by 100 pixels in
        // width and 40 in height, the part tree gets 50 wider and 40 taller, while the controller
        // list moves 50 to the right and gets 50 wider and 40 taller, so the gap between them
        // stays the same.
        AreaGrowth::Shares shares;
        if (control == partTree_) {
            shares = {0, 0, 0.5, 1};
        } else if (control == controllerList_) {
            shares = {0.5, 0, 0.5, 1};
        } else if (control == learnButton_) {
            shares = {0.5, 1, 0.5, 0};
        } else if (control == statusLine_) {
            shares = {0, 1, 1, 0};
        } else if (auto* group = qobject_cast<QGroupBox*>(control);
                   group != nullptr && group->title() == QStringLiteral("Model Mappings")) {
            shares = {0, 0, 1, 1};
        } else if (control == shapingArea_) {
            // Has to be tested before the position tests: its top, 231, is past the bottom row's
            // limit of 197, and that branch would move it down without widening it.
            shares = {0, 1, 1, 0};
        } else if (group != nullptr && group->title() == QStringLiteral("Models")) {
            // group was declared in an earlier condition of this chain and is still in scope; it
            // is null when the control is no group box.
            shares = {0, 0, 1, 0};
        } else if (place.left() >= devicesLeft) {
            shares = {1, 0, 0, 0};
        } else if (place.top() >= bottomRowTop) {
            shares = {0, 1, 0, 0};
        } else {
            continue;  // the model icons and their text stay where they are
        }
        growth->follow(control, shares);
    }
}

// Makes the actions without their handlers, because the helpers that carry them out do not exist
// yet. Most are joined up in connectCommands(); undo_, redo_, testControllers_ and oscInputAction_
// are instead handed to the helper that looks after them.
void MainWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    newSetting_ = file->addAction(QStringLiteral("&New Gantrix Setting"));
    newSetting_->setObjectName(QStringLiteral("newSetting"));
    newSetting_->setShortcut(QKeySequence::New);
    openSetting_ = file->addAction(QStringLiteral("&Open Gantrix Setting"));
    openSetting_->setObjectName(QStringLiteral("openSetting"));
    openSetting_->setShortcut(QKeySequence::Open);
    saveSetting_ = file->addAction(QStringLiteral("&Save Gantrix Setting"));
    saveSetting_->setObjectName(QStringLiteral("saveSetting"));
    saveSetting_->setShortcut(QKeySequence::Save);
    saveSettingAs_ = file->addAction(QStringLiteral("Save &As..."));
    saveSettingAs_->setObjectName(QStringLiteral("saveSettingAs"));
    saveSettingAs_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+S")));
    file->addSeparator();
    exit_ = file->addAction(QStringLiteral("E&xit"));
    exit_->setObjectName(QStringLiteral("exit"));
    exit_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Q")));
    // Can be connected already here, since it needs the window alone.
    connect(exit_, &QAction::triggered, this, &QWidget::close);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    undo_ = edit->addAction(QStringLiteral("&Undo Link"));
    undo_->setObjectName(QStringLiteral("undo"));
    undo_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Z")));
    redo_ = edit->addAction(QStringLiteral("&Redo Link"));
    redo_->setObjectName(QStringLiteral("redo"));
    redo_->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+Z")));

    QMenu* sessionMenu = menuBar()->addMenu(QStringLiteral("&Session"));
    // Not a single key: a shortcut is matched before the performer's keys are kept from the
    // window, and a key the show uses must never stop it.
    startStop_ = sessionMenu->addAction(QStringLiteral("&Start Puppeteering"));
    startStop_->setObjectName(QStringLiteral("startStop"));
    startStop_->setShortcut(QKeySequence(Qt::Key_F5));
    showDestinations_ = sessionMenu->addAction(QStringLiteral("&Destinations..."));
    showDestinations_->setObjectName(QStringLiteral("destinations"));
    testControllers_ = sessionMenu->addAction(QStringLiteral("&Test controllers"));
    testControllers_->setObjectName(QStringLiteral("testControllers"));
    oscInputAction_ = sessionMenu->addAction(QStringLiteral("&OSC input..."));
    oscInputAction_->setObjectName(QStringLiteral("oscInput"));
    previewAction_ = sessionMenu->addAction(QStringLiteral("&Preview"));
    previewAction_->setObjectName(QStringLiteral("preview"));
    sessionMenu->addSeparator();
    takesAction_ = sessionMenu->addAction(QStringLiteral("Ta&kes..."));
    takesAction_->setObjectName(QStringLiteral("takes"));
    recordTake_ = sessionMenu->addAction(QStringLiteral("&Record Take"));
    recordTake_->setObjectName(QStringLiteral("recordTake"));
    recordTake_->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    // From the Takes window too.
    recordTake_->setShortcutContext(Qt::ApplicationShortcut);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    extensiveHelp_ = help->addAction(QStringLiteral("&Extensive Help"));
    extensiveHelp_->setObjectName(QStringLiteral("extensiveHelp"));
    about_ = help->addAction(QStringLiteral("&About"));
    about_->setObjectName(QStringLiteral("about"));
}

// Run after the helpers are made. Each handler reads its member when the command is triggered, and
// naming the window as context ends the connections with it.
void MainWindow::connectCommands() {
    connect(newSetting_, &QAction::triggered, this, [this] { settings_->newSetting(); });
    connect(openSetting_, &QAction::triggered, this, [this] { settings_->openSetting(); });
    connect(saveSetting_, &QAction::triggered, this, [this] { settings_->saveSetting(); });
    connect(saveSettingAs_, &QAction::triggered, this, [this] { settings_->saveSettingAs(); });
    connect(startStop_, &QAction::triggered, this, [this] {
        // The same click as on the button, which is off until a setting is there.
        if (sessionButton_->isEnabled())
            session_->toggleSession();
    });
    connect(session_.get(), &SessionControls::sessionStateChanged, this,
            [this] { startStop_->setText(sessionButton_->text().prepend(QLatin1Char('&'))); });
    connect(previewAction_, &QAction::triggered, this,
            [this] { preview_->start(mappings_->scenePath()); });
    connect(takesAction_, &QAction::triggered, this, [this] { takes_->showBeside(*this); });
    connect(recordTake_, &QAction::triggered, this, [this] {
        // Like Start, only once there is a setting.
        if (sessionButton_->isEnabled())
            takes_->record();
    });
    connect(showDestinations_, &QAction::triggered, this,
            [this] { destinations_->showOver(*this); });
    connect(extensiveHelp_, &QAction::triggered, this, &MainWindow::showExtensiveHelp);
    connect(about_, &QAction::triggered, this, &MainWindow::showAbout);
}

// The dialog lives on the stack, so runDialog() must not return while it is still in use. Going
// through modals_ leaves it to the given ModalInteraction how a dialog is run.
void MainWindow::showAbout() {
    AboutDialog dialog(this);
    modals_.runDialog(dialog);
}

void MainWindow::showExtensiveHelp() {
    ExtensiveHelpDialog dialog(this);
    modals_.runDialog(dialog);
}

// Needs mappings_ and the two picture controls, so it runs near the end of the constructor.
void MainWindow::initMainWindow() {
    setWindowIcon(QIcon(QStringLiteral(":/graphics/gantrix.png")));
    mappings_->setUpTreeImages();
    showStartPictures();
}

// Replaces the drawing that buildLayout() put into both controls. The images are members, so they
// stay available through the accessors after the call.
void MainWindow::showStartPictures() {
    // Each path is made when its load starts: the first load sets baseFolder for the second.
    mappings_->loadPicture(mappings_->baseFolder() + "graphics\\joystick\\joy-but-0.bmp",
                           joystickImage_, true);
    joystickPicture_->showPicture(joystickImage_);
    joystickPicture_->show();
    mappings_->loadPicture(mappings_->baseFolder() + "graphics\\joystick\\midi0.bmp", midiImage_,
                           true);
    midiPicture_->showPicture(midiImage_);
    midiPicture_->show();
}

}  // namespace gantrix
