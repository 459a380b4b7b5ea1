// gantrix-screenshots: pictures of the controller's main window and dialogs on the demo show, for
// the README. Run it under an X server (tools/controller-screenshots.sh uses Xvfb):
//
//   gantrix-screenshots <demo folder> <screenshot folder>
//
// writes controller-start.png (the window right after start-up), controller-linked.png (the demo
// setting open, a linked part selected), controller-test-controllers.png (Session > Test
// controllers: every row's live reading, the selected link's input and shaped output),
// controller-marked-tree.png (the part tree: linked leaves ticked, the others faded),
// controller-destinations.png (Session > Destinations during a session: packets and the last
// error per server), controller-about.png, controller-help.png and controller-named-gamepad.png
// (the controller list with a gamepad SDL's game-controller database knows: its right stick,
// trigger and shoulder buttons on rows of their own, named).
#include <SDL.h>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "controller/app/destinations_window.h"
#include "controller/app/live_value_rows.h"
#include "controller/app/main_window.h"
#include "controller/app/modal_interaction.h"
#include "controller/app/remembered_servers.h"
#include "controller/app/session_controls.h"
#include "controller/app/settings_commands.h"
#include "controller/app/shaping_panel.h"
#include "controller/files/xml_file.h"
#include "controller/input/input_subsystem.h"
#include "controller/kinds/default_kinds.h"

namespace {

// Set for the destinations' picture: joystick 0 then moves its X axis at every poll, so packets
// flow.
std::atomic<bool> keepMoving{false};

// Devices without hardware: the pictures need the rows, and for the test mode a few readings,
// which each device reports at its first poll.
class ShowingDevice : public gantrix::InputDevice {
public:
    explicit ShowingDevice(gantrix::EventList readings) : readings(std::move(readings)) {}
    int start() override { return 0; }
    int stop() override { return 0; }
    int poll(gantrix::EventList& events) override {
        events.insert(events.end(), readings.begin(), readings.end());
        readings.clear();
        if (keepMoving && moves)
            events.push_back({gantrix::kJoystickDevice, 0, 0, float(++step % 200 - 100)});
        return static_cast<int>(events.size());
    }

    bool moves = false;

private:
    gantrix::EventList readings;
    int step = 0;
};

// Joystick 0 held forward and to the right with its second button down, and a MIDI fader up.
std::vector<gantrix::ControllerKind> showingDevices() {
    using namespace gantrix;
    return withDevices(defaultControllerKinds(), [](const std::string& kind, int index) {
        EventList readings;
        if (kind == "joystick" && index == 0)
            readings = {{kJoystickDevice, 0, 0, 62.0f},
                        {kJoystickDevice, 0, 1, -35.0f},
                        {kJoystickDevice, 0, 21, 100.0f}};
        else if (kind == "midi")
            readings = {{kMidiDevice, 0, 2, 40.0f}};
        auto device = std::make_unique<ShowingDevice>(std::move(readings));
        device->moves = kind == "joystick" && index == 0;
        return device;
    });
}

// Lets the polling thread and the live readings' timer run for a while.
void letRun(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
}

bool shoot(QWidget& widget, const std::filesystem::path& file) {
    widget.show();
    widget.raise();
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    const bool saved = widget.grab().save(QString::fromStdString(file.string()), "PNG");
    std::printf("%s %s\n", saved ? "wrote" : "could not write", file.string().c_str());
    return saved;
}

// Boxes are printed, dialogs photographed and closed with OK.
class PhotographingInteraction : public gantrix::ToolkitInteraction {
public:
    void informationBox(QWidget*, const QString& text) override {
        std::printf("box: %s\n", text.toStdString().c_str());
    }
    void okBox(QWidget* parent, const QString& text) override { informationBox(parent, text); }
    int runDialog(QDialog& dialog) override {
        ok = shoot(dialog, nextPicture) && ok;
        return QDialog::Accepted;
    }

    std::filesystem::path nextPicture;
    bool ok = true;
};

QTreeWidgetItem* findLeaf(QTreeWidget& tree, const QString& text) {
    const auto found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
}

// An Xbox 360 pad made by SDL's virtual joystick driver (the database knows its vendor and
// product), read by the real joystick devices while the controllers are tested: its right stick,
// a trigger and a shoulder button moved get rows after the fixed ones, with their own names.
bool shootNamedGamepad(const std::filesystem::path& demo, const std::filesystem::path& file) {
    using namespace gantrix;
    InputSubsystem sdl;
    if (!sdl.ready()) {
        std::fprintf(stderr, "gantrix-screenshots: %s\n", sdl.error().c_str());
        return false;
    }
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 11;
    desc.nhats = 1;
    desc.vendor_id = 0x045e;
    desc.product_id = 0x028e;
    desc.name = "Xbox 360 Controller";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    SDL_Joystick* pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (pad == nullptr) {
        std::fprintf(stderr, "gantrix-screenshots: no virtual pad: %s\n", SDL_GetError());
        return false;
    }
    SDL_JoystickSetVirtualAxis(pad, 4, 0);  // right stick Y centred (SDL rests it as a trigger)
    std::vector<ControllerKind> kinds = defaultControllerKinds();
    for (ControllerKind& kind : kinds) {
        if (kind.name != "joystick")
            kind.devices = 0;  // no MIDI client, no keyboard reader: the pad's rows only
    }
    bool ok = true;
    {
        PhotographingInteraction modals;
        MainWindow window(modals, kinds);
        window.resize(1000, 640);  // room for the names
        window.show();
        window.settingsCommands().openSettingFile((demo / "demo.gxs").string());
        window.testControllersAction()->trigger();
        letRun(10 * LiveValueRows::kRefreshMs);
        SDL_JoystickSetVirtualAxis(pad, 3, 24000);          // right stick X
        SDL_JoystickSetVirtualAxis(pad, 5, 32767);          // right trigger
        SDL_JoystickSetVirtualButton(pad, 5, SDL_PRESSED);  // right shoulder
        letRun(10 * LiveValueRows::kRefreshMs);
        window.controllerList().scrollToBottom();
        letRun(2 * LiveValueRows::kRefreshMs);
        ok = shoot(window, file);
        window.testControllersAction()->trigger();
    }
    SDL_JoystickClose(pad);
    SDL_JoystickDetachVirtual(index);
    return ok;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gantrix-screenshots <demo folder> <screenshot folder>\n");
        return 2;
    }
    const std::filesystem::path demo = std::filesystem::absolute(argv[1]);
    const std::filesystem::path pictures = std::filesystem::absolute(argv[2]);
    std::filesystem::create_directories(pictures);

    // A configuration of its own: an OSC desk entered with "Other..." in an earlier run.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    gantrix::RememberedServers().add({"127.0.0.1", 9000, "Lighting desk", "osc_named"});

    QApplication application(argc, argv);
    QPalette palette = application.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    application.setPalette(palette);

    bool ok = true;
    {
        PhotographingInteraction modals;
        gantrix::MainWindow window(modals, showingDevices());
        ok = shoot(window, pictures / "controller-start.png") && ok;

        window.settingsCommands().openSettingFile((demo / "demo.gxs").string());
        window.modelMappings().expandPuppet(0);
        if (QTreeWidgetItem* leaf = findLeaf(window.partTree(), "Head turn - Joystick 0, X Axis")) {
            window.partTree().setCurrentItem(leaf);
            window.partTree().scrollToItem(leaf);
        } else {
            std::fprintf(stderr, "gantrix-screenshots: the demo's linked part is missing\n");
            ok = false;
        }
        ok = shoot(window, pictures / "controller-linked.png") && ok;
        window.partTree().expandAll();
        if (QTreeWidgetItem* leaf = findLeaf(window.partTree(), "Head turn - Joystick 0, X Axis"))
            window.partTree().scrollToItem(leaf, QAbstractItemView::PositionAtCenter);
        ok = shoot(window.partTree(), pictures / "controller-marked-tree.png") && ok;

        // A session to the scene's renderer (nobody listens there: its sends are refused) and the
        // remembered desk.
        for (int row = 0; row < window.serverBox().count(); ++row) {
            if (window.serverBox().itemText(row).startsWith("Demo monitor") ||
                window.serverBox().itemText(row).startsWith("Lighting desk"))
                window.sessionControls().chooseServer(row);
        }
        keepMoving = true;
        window.sessionControls().toggleSession();
        letRun(1500);
        window.destinationsAction()->trigger();
        window.destinationsWindow().resize(860, 160);
        letRun(1000);
        ok = shoot(window.destinationsWindow(), pictures / "controller-destinations.png") && ok;
        window.sessionControls().stopSession();
        keepMoving = false;
        window.destinationsWindow().hide();

        // Testing the rig: the linked X axis, bent by a curve, shows its input and output.
        window.testControllersAction()->trigger();
        window.shapingPanel().curveBox().setValue(2.0);
        letRun(10 * gantrix::LiveValueRows::kRefreshMs);
        window.controllerList().scrollToTop();  // joystick 0's rows, the linked one among them
        ok = shoot(window, pictures / "controller-test-controllers.png") && ok;
        window.testControllersAction()->trigger();

        modals.nextPicture = pictures / "controller-about.png";
        window.showAbout();
        modals.nextPicture = pictures / "controller-help.png";
        window.showExtensiveHelp();
        ok = ok && modals.ok;
    }
    ok = shootNamedGamepad(demo, pictures / "controller-named-gamepad.png") && ok;
    gantrix::XmlFile::cleanupLibrary();
    return ok ? 0 : 1;
}
