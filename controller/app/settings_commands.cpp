#include "controller/app/settings_commands.h"

#include <sys/stat.h>
#include <QLineEdit>
#include <QPushButton>
#include <cerrno>

#include "controller/app/main_window.h"
#include "controller/app/mapping_editor.h"
#include "controller/app/modal_interaction.h"
#include "controller/app/session_controls.h"
#include "controller/diag/log_folder.h"
#include "controller/engine/packet_log_sink.h"
#include "controller/files/settings_info.h"
#include "controller/mapping/paths.h"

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

SettingsCommands::SettingsCommands(MainWindow& mainWindow) : window(mainWindow) {}

SettingsCommands::~SettingsCommands() = default;

std::string SettingsCommands::templatePath() const {
    return localPath(window.modelMappings().workFolder() + "\\" + kTemplateName);
}

SettingsCommands::Template SettingsCommands::loadTemplate(SettingsInfo& settings) {
    if (templateAbsent(settings.path()))
        return settings.StartEmpty() ? Template::absent : Template::unreadable;
    return settings.Read() ? Template::read : Template::unreadable;
}

void SettingsCommands::reportParseFailure(const std::string& path) {
    window.modals().informationBox(&window, QString::fromStdString(path));
    window.modals().informationBox(&window, QStringLiteral("GXS parsing failed!"));
}

void SettingsCommands::resetControllerList() {
    window.controllers().reset();
    window.modelMappings().clearTree();
    window.mappingTable().clear();
}

void SettingsCommands::buildControllerList() {
    window.controllers().build();
}

void SettingsCommands::registerPacketLog() {
    if (packetLog_)
        return;
    packetLog_ = std::make_unique<PacketLogSink>(logFilePath("packetlog.txt"));
    window.inputManager().addSink(*packetLog_);
}

void SettingsCommands::newSetting() {
    const FileDialogRequest request{
        QStringLiteral("Open SSF File"),
        {{QStringLiteral("Stage Scene File files (*.ssf)"), QStringLiteral("*.ssf")},
         {QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")}},
        QStringLiteral("SSF")};
    const std::optional<QString> chosen = window.modals().openFileName(&window, request);
    if (!chosen)
        return;
    newSettingFromScene(chosen->toStdString());
}

void SettingsCommands::newSettingFromScene(const std::string& ssfPath) {
    window.modelMappings().setWorkFolder(folderOf(ssfPath));

    // Only a check: a scene with a broken template can be performed but not saved.
    Template found = Template::read;
    {
        SettingsInfo settingsTemplate(templatePath());
        found = loadTemplate(settingsTemplate);
        if (found == Template::unreadable)
            reportParseFailure(settingsTemplate.path());
    }

    window.sessionControls().stopSession();
    resetControllerList();
    buildControllerList();
    window.modelMappings().buildScene(ssfPath);
    registerPacketLog();
    window.sessionButton().setEnabled(true);
    if (found == Template::absent)
        window.statusLine().setText(QStringLiteral(
            "No \"empty.gxs\" next to the scene: the setting starts from an empty one."));
}

void SettingsCommands::openSetting() {
    const std::optional<QString> chosen =
        window.modals().openFileName(&window, settingsRequest("Open GXS File"));
    if (!chosen)
        return;
    openSettingFile(chosen->toStdString());
}

void SettingsCommands::openSettingFile(const std::string& gxsPath) {
    window.sessionControls().stopSession();
    resetControllerList();
    buildControllerList();

    SettingsInfo settings(localPath(gxsPath));
    if (!settings.Read())
        reportParseFailure(gxsPath);  // and go on with no scene and no links

    ModelMappings& mappings = window.modelMappings();
    mappings.setWorkFolder(folderOf(gxsPath));
    mappings.buildScene(mappings.workFolder() + "\\" + settings.GetSceneFile());
    settings.RestoreLinks(window.mappingTable());
    showLinks();

    registerPacketLog();
    window.sessionButton().setEnabled(true);
}

// Marks every row whose controller is linked and names the controller in the linked leaf.
void SettingsCommands::showLinks() {
    ControllerList& controllers = window.controllers();
    const MappingTable& table = window.mappingTable();
    for (int row = 0; row < controllers.rowCount(); ++row) {
        const ControllerEntry* entry = controllers.find(row);
        if (entry == nullptr)
            continue;
        const auto found = table.find(entry->inputKey());
        if (found == table.end())
            continue;
        ControllerEntry linked = *entry;
        ++linked.links;
        controllers.replace(row, linked);
        const TargetKey& target = found->second;
        window.mappingEditor().applyLink(target.a, target.b, target.c, row);
        controllers.setRowText(row, "*" + controllers.rowText(row));
    }
}

void SettingsCommands::saveSetting() {
    SettingsInfo settings(templatePath());
    if (loadTemplate(settings) == Template::unreadable) {
        reportParseFailure(settings.path());
        return;
    }
    settings.SetSceneFile(window.modelMappings().sceneFileName());
    settings.AddLinks(window.mappingTable());

    const std::optional<QString> chosen =
        window.modals().saveFileName(&window, settingsRequest("Save GXS File"));
    if (!chosen)
        return;
    // A setting that was not written must not look saved: the user would lose the links at exit.
    const std::string target = chosen->toStdString();
    if (!settings.save(target)) {
        window.modals().informationBox(
            &window, QStringLiteral("The Gantrix setting could not be saved to\n%1")
                         .arg(QString::fromStdString(target)));
    }
}

}  // namespace gantrix
