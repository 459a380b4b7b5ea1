// gantrix-screenshots: pictures of the controller's main window and dialogs on the demo show, for
// the README. Run it under an X server (tools/controller-screenshots.sh uses Xvfb):
//
//   gantrix-screenshots <demo folder> <screenshot folder>
//
// writes controller-start.png (the window right after start-up), controller-linked.png (the demo
// setting open, a linked part selected), controller-about.png and controller-help.png.
#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "controller/app/main_window.h"
#include "controller/app/modal_interaction.h"
#include "controller/app/settings_commands.h"
#include "controller/files/xml_file.h"
#include "controller/kinds/default_kinds.h"

namespace {

// Devices that are never started: the pictures need the rows, not the hardware.
class RestingDevice : public gantrix::InputDevice {
public:
    int start() override { return 0; }
    int stop() override { return 0; }
    int poll(gantrix::EventList& events) override { return static_cast<int>(events.size()); }
};

std::vector<gantrix::ControllerKind> restingDevices() {
    return gantrix::withDevices(gantrix::defaultControllerKinds(), [](const std::string&, int) {
        return std::make_unique<RestingDevice>();
    });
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

}  // namespace

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: gantrix-screenshots <demo folder> <screenshot folder>\n");
        return 2;
    }
    const std::filesystem::path demo = std::filesystem::absolute(argv[1]);
    const std::filesystem::path pictures = std::filesystem::absolute(argv[2]);
    std::filesystem::create_directories(pictures);

    QApplication application(argc, argv);
    QPalette palette = application.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    application.setPalette(palette);

    bool ok = true;
    {
        PhotographingInteraction modals;
        gantrix::MainWindow window(modals, restingDevices());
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

        modals.nextPicture = pictures / "controller-about.png";
        window.showAbout();
        modals.nextPicture = pictures / "controller-help.png";
        window.showExtensiveHelp();
        ok = ok && modals.ok;
    }
    gantrix::XmlFile::cleanupLibrary();
    return ok ? 0 : 1;
}
