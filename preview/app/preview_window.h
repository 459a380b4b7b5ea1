#pragma once

#include <QMainWindow>
#include <QTimer>

#include "preview/app/stage_widget.h"

namespace gantrix::preview {

// The preview's window: the stage, and the settings of how it reads what it receives (the
// reading of a value, the order of the placement's turns), each shown on the stage as it is used.
class PreviewWindow : public QMainWindow {
    Q_OBJECT
public:
    // `listening` is said in the title ("127.0.0.1:9000").
    PreviewWindow(PreviewScene scene, PacketInbox* inbox, const QString& sceneName,
                  const QString& listening);

    StageWidget* stage() { return stage_; }

private:
    StageWidget* stage_;
    QTimer frames_;
};

}  // namespace gantrix::preview
