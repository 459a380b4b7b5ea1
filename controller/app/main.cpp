// Gantrix, the controller: opens its main window and runs until the window is closed, or, with
// --headless, runs one session without a window until it is told to stop.
#include <QApplication>
#include <QPalette>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "controller/app/command_line.h"
#include "controller/app/main_window.h"
#include "controller/app/modal_interaction.h"
#include "controller/app/osc_input_control.h"
#include "controller/app/program_options.h"
#include "controller/app/settings_commands.h"
#include "controller/app/window_placement.h"
#include "controller/diag/stream_writer.h"
#include "controller/files/xml_file.h"

namespace {

std::vector<std::string> argumentsOf(const QStringList& arguments) {
    std::vector<std::string> result;
    for (qsizetype i = 1; i < arguments.size(); ++i) result.push_back(arguments[i].toStdString());
    return result;
}

int runWindow(int argc, char* argv[]) {
    // A request for help or a wrong use of our options is answered before the toolkit looks for
    // a display; options we do not know may be the toolkit's and wait for it.
    const gantrix::CommandLine early =
        gantrix::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (early.mode == gantrix::CommandLine::Mode::help) {
        std::cout << gantrix::usageText();
        return 0;
    }
    if (early.mode == gantrix::CommandLine::Mode::invalid &&
        early.error.rfind("unknown option", 0) != 0) {
        std::cerr << "gantrix: " << early.error << "\n" << gantrix::usageText();
        return 2;
    }

    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Gantrix"));
    // The toolkit has taken its own options out; what is left is ours.
    const gantrix::CommandLine line =
        gantrix::parseCommandLine(argumentsOf(application.arguments()));
    if (line.mode == gantrix::CommandLine::Mode::help) {
        std::cout << gantrix::usageText();
        return 0;
    }
    if (line.mode != gantrix::CommandLine::Mode::window) {
        std::cerr << "gantrix: " << line.error << "\n" << gantrix::usageText();
        return 2;
    }

    // Every dialog of the controller, message boxes included, is white with black text.
    QPalette palette = application.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    application.setPalette(palette);

    int result = 0;
    {
        gantrix::ToolkitInteraction modals;
        gantrix::MainWindow window(modals);
        window.rememberPlacement(gantrix::WindowPlacement());
        if (line.oscIn)
            window.oscInput().use(line.oscIn, false);  // for this run only
        gantrix::setSendPacing(gantrix::pacingFor(line, gantrix::sendPacing()));
        window.show();
        if (!line.settingPath.empty())
            window.settingsCommands().openSettingFile(
                gantrix::absoluteSettingPath(line.settingPath));
        result = application.exec();
    }
    return result;
}

bool wantsHeadless(int argc, char* argv[]) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--headless") == 0)
            return true;
    }
    return false;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (const auto answered = gantrix::answerBeforeStart(argc, argv, std::cout, std::cerr))
        return *answered;
    int result = 0;
    if (wantsHeadless(argc, argv)) {
        // No window toolkit at all: this mode runs where there is no display.
        const gantrix::CommandLine line =
            gantrix::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
        if (line.mode == gantrix::CommandLine::Mode::help) {
            std::cout << gantrix::usageText();
            return 0;
        }
        if (line.mode != gantrix::CommandLine::Mode::headless) {
            std::cerr << "gantrix: " << line.error << "\n" << gantrix::usageText();
            return 2;
        }
        // A terminal paused with Ctrl+S or a pipe nobody reads must not hold the program up.
        gantrix::QueuedStream out(gantrix::StandardStream::Output);
        gantrix::QueuedStream err(gantrix::StandardStream::Error);
        result = gantrix::runHeadless(line, out, err);
    } else {
        result = runWindow(argc, argv);
    }
    gantrix::XmlFile::cleanupLibrary();
    return result;
}
