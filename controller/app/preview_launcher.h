#pragma once

#include <QObject>
#include <QProcess>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace gantrix {

class Session;

// Session > Preview: starts gantrix-preview for the open scene and, once it says where it
// listens (a free port on 127.0.0.1 it picks itself), adds it to the session's destinations as a
// renderer, so it gets what a renderer gets. The destination goes when the preview ends; the
// preview ends with the window (this object). Window thread only.
class PreviewLauncher : public QObject {
public:
    // `tell` shows a failure to the user (the window's status bar).
    PreviewLauncher(Session& session, std::function<void(const QString&)> tell,
                    QObject* parent = nullptr);
    ~PreviewLauncher() override;

    // The preview program: beside this program (installed), or in the build tree's preview
    // folder; empty when neither is there.
    static QString findProgram();

    // Starts the preview of `scenePath` (a running one is ended first). False, and told, when
    // there is no scene or no preview program.
    bool start(const std::string& scenePath, const QString& program = findProgram());
    void stop();

    bool running() const { return process_.state() != QProcess::NotRunning; }
    // The port the running preview listens on; 0 before it has said.
    uint16_t port() const { return port_; }
    qint64 processId() const { return process_.processId(); }

private:
    void readOutput();
    void ended();

    Session& session_;
    std::function<void(const QString&)> tell_;
    QProcess process_;
    QByteArray output_;
    uint16_t port_ = 0;
};

}  // namespace gantrix
