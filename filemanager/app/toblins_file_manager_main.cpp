// ToblinsFileManager: the editor of puppet mappings (RGM), stage scenes (SSF) and performance
// descriptors (RGD). It starts with the RGM editor and ends when its last editor window closes
// or on File > Exit in any of them. A document named on the command line (as the desktop passes
// a double-clicked file) starts the editor of its kind with it instead. It keeps no settings.
#include <iostream>

#include "filemanager/app/file_manager.h"
#include "filemanager/common/command_line.h"
#include "filemanager/common/modal_ui.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    const toblins::StartRequest request =
        toblins::ReadCommandLine(argc, argv, std::cout, std::cerr);
    if (request.exitStatus)
        return *request.exitStatus;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromUtf8(toblins::kFileManagerTitle));
    // Dialogs kept hidden (the New dialog after OK) are not windows for this purpose.
    QApplication::setQuitOnLastWindowClosed(true);
    toblins::clsQtModalUi ui;
    toblins::clsFileManager fileManager(ui, [] { QCoreApplication::quit(); });
    if (request.document.empty())
        fileManager.Start();
    else
        fileManager.StartWith(request.document);
    return QApplication::exec();
}
