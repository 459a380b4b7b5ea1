#pragma once

#include <QIcon>
#include <QImage>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <array>
#include <string>

#include "controller/mapping/part_table.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace gantrix {

class ModalInteraction;
class PictureControl;
class SessionControls;

// The tree of controllable parts ("Model Mappings", tree 1011), the part table behind it, the
// model icon strip and the folders the controller works in. buildScene reads a scene and the
// mapping of each of its puppets and turns them into the tree: one top-level entry per puppet and
// per scene-wide group, group entries below them, and leaves that are the controllable parts.
// Window thread only.
class ModelMappings : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlots = 10;      // top-level slots and model icon slots
    static constexpr int kShownIcons = 9;  // icon controls filled by a build (positions 0 to 8)

    // Tree images, in image-list order.
    enum TreeImage {
        kLeafImage = 0,
        kLeafSelectedImage = 1,
        kFolderImage = 2,
        kFolderOpenImage = 3
    };

    // The part table belongs to the session, whose links read it; the tree fills it.
    ModelMappings(QTreeWidget& tree, std::array<PictureControl*, kSlots> iconControls,
                  PartTable& parts, SessionControls& session, ModalInteraction& modals,
                  QWidget* dialogParent);

    // Builds the tree, the part table, the top-level slots and the model icons from the scene file
    // at `ssfPath` and refills the server list with the scene's server. The tree and the part
    // table are expected to be empty (clearTree). Failed reads show the path and a short text and
    // the build goes on with empty data.
    void buildScene(const std::string& ssfPath);

    // Expands the top-level entry in slot `slot` and collapses those in all other slots.
    void expandPuppet(int slot);

    // Builds the four tree images (leaf, selected leaf, folder, open folder) and gives them to the
    // tree. Called once when the window is set up.
    void setUpTreeImages();

    // Loads a BMP file into `picture`. Returns false when the file cannot be opened or is not a
    // complete BMP file; a file whose pixels cannot be decoded shows "Attach returned false" and
    // counts as loaded. With `rememberBase` the folder three levels above the file becomes
    // baseFolder; without it the picture is emptied first. Stored Windows paths are translated,
    // and a controller picture ("graphics\joystick\...") that is not found where the path says is
    // taken from the program's own data folder.
    bool loadPicture(const std::string& path, QImage& picture, bool rememberBase);

    // Empties the tree, the part table and the top-level slots together, so that no slot is left
    // pointing at a deleted entry.
    void clearTree();

    PartTable& partTable() { return parts_; }
    const PartTable& partTable() const { return parts_; }
    QTreeWidget& tree() { return treeWidget_; }
    // The top-level entry in a slot, or nullptr.
    QTreeWidgetItem* topLevelSlot(int slot) const;
    const QImage& modelIcon(int slot) const { return modelIcons_.at(slot); }
    // The image list: four 15 by 15 images, white made transparent.
    const std::array<QPixmap, 4>& treeImages() const { return images_; }
    // The mark of a leaf whose part is linked to a controller, or of one that is not.
    const QIcon& leafIconFor(bool linked) const { return linked ? linkedLeafIcon_ : leafIcon_; }

    // The folder of the setting or scene file the user chose, without a trailing separator.
    const std::string& workFolder() const { return workFolder_; }
    void setWorkFolder(const std::string& folder) { workFolder_ = folder; }
    // The folder holding the controller's pictures (with its final separator); empty at start-up.
    const std::string& baseFolder() const { return baseFolder_; }
    // The file name of the scene built last.
    const std::string& sceneFileName() const { return sceneFileName_; }
    // The scene built last, as a path of this system (separators and case as found on disk);
    // empty before one.
    const std::string& scenePath() const { return scenePath_; }

private:
    QTreeWidgetItem* insertSorted(QTreeWidgetItem* parent, const QString& text, bool leaf);
    QTreeWidgetItem* insertAfter(QTreeWidgetItem* parent, QTreeWidgetItem* sibling,
                                 const QString& text, bool leaf);
    void buildPuppet(int position, const std::string& rgmName);
    void addPart(QTreeWidgetItem* group, const QString& text, int action, int object, int joint);
    void storeTopLevel(int slot, QTreeWidgetItem* item);
    void showIcon(int position);

    QTreeWidget& treeWidget_;
    std::array<PictureControl*, kSlots> iconControls_;
    SessionControls& session_;
    ModalInteraction& modals_;
    QWidget* dialogParent_;

    PartTable& parts_;
    std::array<QTreeWidgetItem*, kSlots> topLevelSlots_{};
    std::array<QImage, kSlots> modelIcons_;
    std::array<QPixmap, 4> images_;  // in TreeImage order
    QIcon leafIcon_;                 // red ball, green when selected, faded: not linked
    QIcon linkedLeafIcon_;           // the same with a white tick: linked
    QIcon folderIcon_;               // closed folder, open when selected

    std::string workFolder_;
    std::string baseFolder_;
    std::string sceneFileName_;
    std::string scenePath_;
};

}  // namespace gantrix
