/*
 * Runs the preview as a child process and keeps one session destination in step with it. start()
 * ends any earlier run and launches the program; readOutput() collects its output until the first
 * whole line gives the port, then adds the destination. stop() and ended() take it out again. A
 * port_ other than 0 means that this object has added a destination and must still remove it, so
 * each place that removes it also sets port_ to 0.
 */
#include "controller/app/preview_launcher.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "controller/session/session.h"

namespace gantrix {

namespace {

constexpr const char* kLocalHost = "127.0.0.1";
// Used for two waits in stop(), after terminate() and after kill(), so ending a stubborn preview
// can block for about 4 seconds.
constexpr int kEndWaitMs = 2000;

}  // namespace

PreviewLauncher::PreviewLauncher(Session& session, std::function<void(const QString&)> tell,
                                 QObject* parent)
    : QObject(parent), session_(session), tell_(std::move(tell)) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&process_, &QProcess::readyReadStandardOutput, this, &PreviewLauncher::readOutput);
    connect(&process_, &QProcess::finished, this, &PreviewLauncher::ended);
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // A program that never started emits no finished(), so ended() would not hear of it.
        if (error == QProcess::FailedToStart) {
            tell_(
                QStringLiteral("The preview could not be started: %1").arg(process_.errorString()));
        }
    });
}

PreviewLauncher::~PreviewLauncher() {
    // The session's destinations must not keep a port no one listens on.
    process_.disconnect(this);
    // With the signals cut, no slot or tell_ runs during this wait.
    stop();
}

QString PreviewLauncher::findProgram() {
    const QString here = QCoreApplication::applicationDirPath();
    for (const QString& candidate : {here + QStringLiteral("/gantrix-preview"),
                                     here + QStringLiteral("/../../preview/app/gantrix-preview")}) {
        const QFileInfo info(candidate);
        if (info.isFile() && info.isExecutable()) {
            return info.canonicalFilePath();
        }
    }
    return {};
}

bool PreviewLauncher::start(const std::string& scenePath, const QString& program) {
    if (scenePath.empty()) {
        tell_(QStringLiteral("Open a scene or setting first: the preview shows its puppets."));
        return false;
    }
    if (program.isEmpty()) {
        tell_(QStringLiteral("The preview program gantrix-preview is not installed."));
        return false;
    }
    stop();
    // The port is read from the first line of output_, so an earlier run's text would give its old
    // port again.
    output_.clear();
    process_.start(program, {QString::fromStdString(scenePath)});
    return true;
}

void PreviewLauncher::stop() {
    if (port_ != 0) {
        session_.removeServer(kLocalHost, port_);
        // finished() can arrive during the wait below; ended() then finds 0 and removes nothing
        // twice.
        port_ = 0;
    }
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(kEndWaitMs)) {
            process_.kill();
            process_.waitForFinished(kEndWaitMs);
        }
    }
}

void PreviewLauncher::readOutput() {
    output_ += process_.readAllStandardOutput();
    if (port_ != 0) {
        return;
    }
    // The preview's first line: "listening on 127.0.0.1:PORT".
    const int end = output_.indexOf('\n');
    if (end < 0) {
        return;
    }
    const QByteArray line = output_.left(end).trimmed();
    const QByteArray prefix = QByteArray("listening on ") + kLocalHost + ":";
    bool ok = false;
    const uint port =
        line.startsWith(prefix) ? line.mid(prefix.size()).split(',').front().toUInt(&ok) : 0;
    if (!ok || port == 0 || port > 65535) {
        tell_(QStringLiteral("The preview did not say where it listens."));
        return;
    }
    port_ = static_cast<uint16_t>(port);
    session_.addServer(kLocalHost, port_);
}

void PreviewLauncher::ended() {
    if (port_ != 0) {
        session_.removeServer(kLocalHost, port_);
        port_ = 0;
    }
}

}  // namespace gantrix
