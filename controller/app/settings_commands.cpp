#include "controller/app/settings_commands.h"

#include <sys/stat.h>
#include <QLineEdit>
#include <QPushButton>
#include <cerrno>

#include "controller/app/main_window.h"
#include "controller/app/mapping_editor.h"
#include "controller/app/modal_interaction.h"
#include "controller/app/session_controls.h"
#include "controller/app/setting_document.h"
#include "controller/diag/log_folder.h"
#include "controller/diag/trace.h"
#include "controller/engine/packet_log_sink.h"
#include "controller/files/settings_info.h"
#include "controller/mapping/paths.h"
#include "controller/session/scene_target_names.h"
#include "controller/session/shaping_problems.h"
#include "filerules/file_replace.h"

namespace gantrix {

namespace {

FileDialogRequest settingsRequest(const char* title) {
    return {QString::fromLatin1(title),
            {{QStringLiteral("Gantrix Setting files (*.gxs)"), QStringLiteral("*.gxs")},
             {QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")}},
            QStringLiteral("GXS")};
}

// Only a name that is not there at all counts as no template; a file, folder or link under that
// name that cannot be read is a broken template and is reported as one.
bool templateAbsent(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

}  // namespace

SettingsCommands::SettingsCommands(MainWindow& mainWindow) : window_(mainWindow) {}

SettingsCommands::~SettingsCommands() = default;

std::string SettingsCommands::templatePath() const {
    return localPath(window_.modelMappings().workFolder() + "\\" + kTemplateName);
}

SettingsCommands::Template SettingsCommands::loadTemplate(SettingsInfo& settings) {
    if (templateAbsent(settings.path()))
        return settings.StartEmpty() ? Template::absent : Template::unreadable;
    return settings.Read() ? Template::read : Template::unreadable;
}

void SettingsCommands::reportParseFailure(const std::string& path) {
    window_.modals().informationBox(&window_, QString::fromStdString(path));
    window_.modals().informationBox(&window_, QStringLiteral("GXS parsing failed!"));
}

// Shaping values that make no sense were ignored: each is named in debug.txt, the first (with how
// many more) in the status line, once for this reading of the file.
void SettingsCommands::reportShapingProblems(const SettingsInfo& settings) {
    const std::vector<std::string> lines =
        shapingProblemLines(settings.ShapingProblems(), window_.session().targetNames());
    if (lines.empty())
        return;
    for (const std::string& line : lines) traceToFile("%s\n", line.c_str());
    QString shown = QString::fromStdString(lines.front());
    if (lines.size() > 1)
        shown += QStringLiteral(" (and %1 more in debug.txt)").arg(lines.size() - 1);
    window_.statusLine().setText(shown);
}

void SettingsCommands::prepareSetting() {
    window_.sessionControls().stopSession();
    // The tree goes first: its entries are the keys of the session's part table.
    window_.modelMappings().clearTree();
    window_.session().prepareSetting();
}

const PacketLogSink* SettingsCommands::packetLog() const {
    return window_.session().packetLog();
}

void SettingsCommands::newSetting() {
    if (!window_.settingDocument().mayDropChanges(QStringLiteral("starting a new setting")))
        return;
    const FileDialogRequest request{
        QStringLiteral("Open SSF File"),
        {{QStringLiteral("Stage Scene File files (*.ssf)"), QStringLiteral("*.ssf")},
         {QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")}},
        QStringLiteral("SSF")};
    const std::optional<QString> chosen = window_.modals().openFileName(&window_, request);
    if (!chosen)
        return;
    newSettingFromScene(chosen->toStdString());
}

void SettingsCommands::newSettingFromScene(const std::string& ssfPath) {
    window_.modelMappings().setWorkFolder(folderOf(ssfPath));

    // Only a check: a scene with a broken template can be performed but not saved.
    Template found = Template::read;
    {
        SettingsInfo settingsTemplate(templatePath(), window_.session().kinds());
        found = loadTemplate(settingsTemplate);
        if (found == Template::unreadable)
            reportParseFailure(settingsTemplate.path());
    }

    prepareSetting();
    window_.modelMappings().buildScene(ssfPath);
    window_.session().setTargetNames(sceneTargetNames(ssfPath, folderOf(ssfPath)));
    window_.sessionButton().setEnabled(true);
    window_.settingDocument().started(ssfPath);
    if (found == Template::absent)
        window_.statusLine().setText(QStringLiteral(
            "No \"empty.gxs\" next to the scene: the setting starts from an empty one."));
}

void SettingsCommands::openSetting() {
    if (!window_.settingDocument().mayDropChanges(QStringLiteral("opening another setting")))
        return;
    const std::optional<QString> chosen =
        window_.modals().openFileName(&window_, settingsRequest("Open GXS File"));
    if (!chosen)
        return;
    openSettingFile(chosen->toStdString());
}

void SettingsCommands::openSettingFile(const std::string& gxsPath) {
    prepareSetting();

    SettingsInfo settings(localPath(gxsPath), window_.session().kinds());
    const bool read = settings.Read();
    if (!read)
        reportParseFailure(gxsPath);  // and go on with no scene and no links

    ModelMappings& mappings = window_.modelMappings();
    mappings.setWorkFolder(folderOf(gxsPath));
    const std::string ssfPath = mappings.workFolder() + "\\" + settings.GetSceneFile();
    mappings.buildScene(ssfPath);
    window_.session().setTargetNames(sceneTargetNames(ssfPath, mappings.workFolder()));
    MappingTable stored;
    Session& session = window_.session();
    settings.RestoreLinks(stored, [&session](const MapRecord& map) {
        return static_cast<uint16_t>(session.deviceNumberFor(map.type, map.port, map.num));
    });
    window_.links().apply(LinkCommand::restore(stored));
    session.setArms(Session::armsOf(settings.ArmedMaps()));
    session.setUnpluggedCentre(settings.UnpluggedCentre());
    reportShapingProblems(settings);

    window_.sessionButton().setEnabled(true);
    // A file that could not be read is not the setting's file: Save must not write over it unasked.
    if (read)
        window_.settingDocument().opened(gxsPath);
    else
        window_.settingDocument().started({});
}

bool SettingsCommands::saveSetting() {
    return saveSettingTo(window_.settingDocument().path());
}

bool SettingsCommands::saveSettingAs() {
    return saveSettingTo({});
}

bool SettingsCommands::saveSettingTo(const std::string& knownPath) {
    SettingsInfo settings(templatePath(), window_.session().kinds());
    if (loadTemplate(settings) == Template::unreadable) {
        reportParseFailure(settings.path());
        return false;
    }
    settings.SetSceneFile(window_.modelMappings().sceneFileName());
    const Session& session = window_.session();
    settings.SetUnpluggedCentre(session.unpluggedCentre());
    settings.AddLinks(
        window_.mappingTable(),
        [&session](const InputKey& key) { return session.storedDeviceName(key); },
        [&session](const TargetKey& target) { return session.armText(target); });

    std::string target = knownPath;
    if (target.empty()) {
        const std::optional<QString> chosen =
            window_.modals().saveFileName(&window_, settingsRequest("Save GXS File"));
        if (!chosen)
            return false;
        target = chosen->toStdString();
    }
    // A setting that was not written must not look saved: the user would lose the links at exit.
    if (!settings.save(target)) {
        // Why, when the path itself is the reason (a loop of links, a folder).
        const std::string problem = filerules::saveProblem(target);
        window_.modals().informationBox(
            &window_, QStringLiteral("The Gantrix setting could not be saved to\n%1%2")
                          .arg(QString::fromStdString(target),
                               QString::fromStdString(problem.empty() ? "" : "\n" + problem)));
        return false;
    }
    window_.settingDocument().saved(target);
    return true;
}

}  // namespace gantrix
