// Gantrix, the controller: opens its main window and runs until the window is closed.
#include <QApplication>
#include <QPalette>

#include "controller/app/main_window.h"
#include "controller/app/modal_interaction.h"
#include "controller/files/xml_file.h"

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    application.setApplicationName(QStringLiteral("Gantrix"));

    // Every dialog of the controller, message boxes included, is white with black text.
    QPalette palette = application.palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    application.setPalette(palette);

    int result = 0;
    {
        gantrix::ToolkitInteraction modals;
        gantrix::MainWindow window(modals);
        window.show();
        result = application.exec();
    }
    gantrix::XmlFile::cleanupLibrary();
    return result;
}
