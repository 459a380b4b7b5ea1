#pragma once

#include <QObject>
#include <memory>
#include <string>

namespace gantrix {

class MainWindow;
class PacketLogSink;
class SettingsInfo;

// The File menu's commands on Gantrix settings files (GXS): New starts a setting from a scene
// file, Open restores a setting with its links, Save writes the links of the moment into a copy of
// the template "empty.gxs" that lies next to the scene, or into an empty "gxs" root (what the
// template holds) when the scene has none; New says so in the status line. New and Open stop a
// running session, rebuild the controller list and the part tree, and make the packet log take part
// in the next session.
//
// Window thread only.
class SettingsCommands : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kTemplateName = "empty.gxs";

    explicit SettingsCommands(MainWindow& window);
    ~SettingsCommands() override;

    // The File commands. New and Open first ask to save links that would be lost (and do nothing
    // when that is cancelled), then ask for their file. Save writes the setting's own file when it
    // has one, else asks for one as Save As always does; both tell whether the setting was written.
    void newSetting();
    void openSetting();
    bool saveSetting();
    bool saveSettingAs();

    // New and Open once the file is known (the start-up options use them without a dialog).
    void newSettingFromScene(const std::string& ssfPath);
    void openSettingFile(const std::string& gxsPath);

    // Prepares the session for a new setting (no session running, no links, the rows and their
    // devices made afresh) and empties the part tree.
    void prepareSetting();

    // The packet log of the current setting, once New or Open has prepared one; null before.
    const PacketLogSink* packetLog() const;

private:
    std::string templatePath() const;
    // Saves to `path`, or to a file the user chooses when it is empty.
    bool saveSettingTo(const std::string& path);
    // How the template beside the scene was found: read, absent (an empty "gxs" root took its
    // place) or present but unreadable.
    enum class Template { read, absent, unreadable };
    Template loadTemplate(SettingsInfo& settings);
    void reportParseFailure(const std::string& path);
    void reportShapingProblems(const SettingsInfo& settings);

    MainWindow& window_;
};

}  // namespace gantrix
