/*
 * Stores the window's geometry as one opaque Qt value in an INI file, which restore and save each
 * open afresh by path.
 */
#include "controller/app/window_placement.h"

#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

namespace gantrix {

namespace {
const QString kGeometryKey = QStringLiteral("main/geometry");
}

WindowPlacement::WindowPlacement()
    : file_(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/gantrix/window.conf")) {}

bool WindowPlacement::restore(QWidget& window) const {
    const QSettings settings(file_, QSettings::IniFormat);
    // A missing file or key gives an empty array, so restore returns false without touching the
    // window.
    const QByteArray geometry = settings.value(kGeometryKey).toByteArray();
    // The toolkit keeps a restored window on a screen that is there now.
    return !geometry.isEmpty() && window.restoreGeometry(geometry);
}

void WindowPlacement::save(const QWidget& window) const {
    QSettings settings(file_, QSettings::IniFormat);
    settings.setValue(kGeometryKey, window.saveGeometry());
}

}  // namespace gantrix
