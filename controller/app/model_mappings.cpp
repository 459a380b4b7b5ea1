#include "controller/app/model_mappings.h"

#include <QBitmap>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <memory>

#include "controller/app/modal_interaction.h"
#include "controller/app/picture_control.h"
#include "controller/app/program_resources.h"
#include "controller/app/session_controls.h"
#include "controller/files/mapping_info.h"
#include "controller/files/scene_info.h"
#include "controller/mapping/paths.h"
#include "controller/mapping/target_numbering.h"

namespace gantrix {

namespace {

constexpr int kBitmapFileHeaderSize = 14;

QString fromUtf8(const char* text) {
    return QString::fromUtf8(text);
}

// Where the pictures of the program itself lie when they are not below the current directory:
// next to the program, or in the data folder of an installed program.
std::vector<std::string> programDataFolders() {
    const std::string programFolder = QCoreApplication::applicationDirPath().toStdString();
    if (programFolder.empty())
        return {};
    return {programFolder + "/", programFolder + "/../share/gantrix/"};
}

// The file a picture path names on this machine. A controller picture missing where the path
// says is looked up in the program's data folders, so the program works wherever it is started.
std::string resolvePicture(const std::string& path) {
    const std::string local = localPath(path);
    std::error_code error;
    if (std::filesystem::is_regular_file(local, error))
        return local;

    std::string lower = local;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const size_t found = lower.rfind("graphics/joystick/");
    if (found == std::string::npos || (found > 0 && lower[found - 1] != '/'))
        return local;
    for (const std::string& folder : programDataFolders()) {
        const std::string candidate = localPath(folder + local.substr(found));
        if (std::filesystem::is_regular_file(candidate, error))
            return candidate;
    }
    return local;
}

// A tree image: the top-left 15 by 15 pixels of a resource picture, white made transparent.
QPixmap treeImage(const char* resource) {
    QImage source(QString::fromLatin1(resource));
    QImage image(15, 15, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < std::min(15, source.height()); ++y) {
        for (int x = 0; x < std::min(15, source.width()); ++x) {
            const QRgb pixel = source.pixel(x, y);
            if ((pixel & 0xFFFFFF) != 0xFFFFFF)
                image.setPixel(x, y, pixel | 0xFF000000);
        }
    }
    return QPixmap::fromImage(image);
}

// A leaf's mark: the ball, faded for a part no controller drives, with a white tick for a
// linked one, so the linked parts stand out at a glance.
QPixmap leafMark(const QPixmap& ball, bool linked) {
    QPixmap mark(ball.size());
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(linked ? 1.0 : 0.35);
    painter.drawPixmap(0, 0, ball);
    if (linked) {
        painter.setOpacity(1.0);
        painter.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({{3.5, 7.5}, {6.5, 10.5}, {11.5, 4.0}}));
    }
    return mark;
}

}  // namespace

ModelMappings::ModelMappings(QTreeWidget& tree, std::array<PictureControl*, kSlots> controls,
                             PartTable& partTable, SessionControls& sessionControls,
                             ModalInteraction& modalInteraction, QWidget* parent)
    : treeWidget_(tree),
      iconControls_(controls),
      session_(sessionControls),
      modals_(modalInteraction),
      dialogParent_(parent),
      parts_(partTable) {
    for (int slot = 0; slot < kSlots; ++slot) {
        if (iconControls_[slot] == nullptr)
            continue;
        connect(iconControls_[slot], &PictureControl::clicked, this,
                [this, slot] { expandPuppet(slot); });
    }
}

void ModelMappings::setUpTreeImages() {
    initProgramResources();
    images_ = {treeImage(":/graphics/tree-leaf.bmp"),
               treeImage(":/graphics/tree-leaf-selected.bmp"),
               treeImage(":/graphics/folder-closed.bmp"), treeImage(":/graphics/folder-open.bmp")};
    for (const bool linked : {false, true}) {
        QIcon& icon = linked ? linkedLeafIcon_ : leafIcon_;
        icon = QIcon();
        icon.addPixmap(leafMark(images_[kLeafImage], linked), QIcon::Normal);
        icon.addPixmap(leafMark(images_[kLeafSelectedImage], linked), QIcon::Selected);
    }
    folderIcon_ = QIcon();
    folderIcon_.addPixmap(images_[kFolderImage], QIcon::Normal);
    folderIcon_.addPixmap(images_[kFolderOpenImage], QIcon::Selected);
    treeWidget_.setIconSize(QSize(15, 15));
}

QTreeWidgetItem* ModelMappings::topLevelSlot(int slot) const {
    return slot >= 0 && slot < kSlots ? topLevelSlots_[slot] : nullptr;
}

void ModelMappings::clearTree() {
    topLevelSlots_.fill(nullptr);
    parts_.clear();
    treeWidget_.clear();
}

QTreeWidgetItem* ModelMappings::insertSorted(QTreeWidgetItem* parent, const QString& text,
                                             bool leaf) {
    // Sorted entries go before the first sibling whose text sorts after theirs (letter case
    // ignored, so "arm" and "Arm" stand together); equal texts keep their insertion order.
    const int count = parent ? parent->childCount() : treeWidget_.topLevelItemCount();
    int index = count;
    for (int i = 0; i < count; ++i) {
        const QTreeWidgetItem* sibling = parent ? parent->child(i) : treeWidget_.topLevelItem(i);
        if (QString::compare(sibling->text(0), text, Qt::CaseInsensitive) > 0) {
            index = i;
            break;
        }
    }
    auto* item = new QTreeWidgetItem(QStringList(text));
    item->setIcon(0, leaf ? leafIcon_ : folderIcon_);
    if (parent) {
        parent->insertChild(index, item);
    } else {
        treeWidget_.insertTopLevelItem(index, item);
    }
    return item;
}

QTreeWidgetItem* ModelMappings::insertAfter(QTreeWidgetItem* parent, QTreeWidgetItem* sibling,
                                            const QString& text, bool leaf) {
    const int index = sibling ? parent->indexOfChild(sibling) + 1 : parent->childCount();
    auto* item = new QTreeWidgetItem(QStringList(text));
    item->setIcon(0, leaf ? leafIcon_ : folderIcon_);
    parent->insertChild(index, item);
    return item;
}

void ModelMappings::addPart(QTreeWidgetItem* group, const QString& text, int action, int object,
                            int joint) {
    QTreeWidgetItem* leaf = insertSorted(group, text, true);
    ControllablePart part;
    part.action = action;
    part.object = object;
    part.joint = joint;
    part.controller = 0;
    part.label = cutLabel(text.toStdString());
    part.group = group;
    part.item = leaf;
    parts_.insert(part);
}

void ModelMappings::storeTopLevel(int slot, QTreeWidgetItem* item) {
    // Only ten slots exist; entries of puppets from the eleventh on (and the scene-wide entries
    // of such a scene) stay in the tree without a slot.
    if (slot >= 0 && slot < kSlots)
        topLevelSlots_[slot] = item;
}

void ModelMappings::showIcon(int position) {
    PictureControl* control = iconControls_[position];
    if (control == nullptr)
        return;
    // A puppet without an icon of its own keeps the silhouette placeholder rather than a blank.
    if (modelIcons_[position].isNull()) {
        initProgramResources();
        control->showPicture(QImage(QStringLiteral(":/graphics/model-placeholder.bmp")));
    } else {
        control->showPicture(modelIcons_[position]);
    }
    control->show();
    control->repaint();
}

void ModelMappings::buildScene(const std::string& ssfPath) {
    topLevelSlots_.fill(nullptr);
    // Icons belong to the scene they were loaded for: a puppet whose icon fails to load must not
    // show the icon of the puppet that stood at its position in the scene before.
    modelIcons_.fill(QImage());

    const std::string scenePath = localPath(ssfPath);
    auto scene = std::make_unique<SceneInfo>(scenePath);
    if (!scene->Read()) {
        modals_.informationBox(dialogParent_, QString::fromStdString(scenePath));
        modals_.informationBox(dialogParent_, QStringLiteral("Failed to parse SSF."));
    }
    SceneHeader header;
    scene->GetHeader(header);
    // A port that does not fit is said, and its server is not offered.
    const std::string refusal = scene->portRefusal();
    if (!refusal.empty()) {
        QString text = QString::fromStdString(refusal);
        text[0] = text[0].toUpper();
        modals_.informationBox(dialogParent_, text + QLatin1Char('.'));
    }
    session_.refillServers(header.nickname, header.server, header.port, refusal.empty());

    const int puppetCount = static_cast<int>(scene->NumPuppets());
    // Icon controls of positions the new scene does not use would still show an earlier
    // scene's puppets; they are hidden.
    for (int position = puppetCount; position < kSlots; ++position) {
        if (iconControls_[position])
            iconControls_[position]->hide();
    }
    for (int position = 0; position < puppetCount; ++position) {
        PuppetInfo puppet;
        scene->GetPuppet(puppet, static_cast<size_t>(position));
        buildPuppet(position, fileNameOf(puppet.rgm));
    }

    std::vector<QTreeWidgetItem*> sceneWide;
    if (scene->NumSounds() > 0) {
        QTreeWidgetItem* top = insertSorted(nullptr, QString::fromLatin1(kSoundsText), false);
        QTreeWidgetItem* group = insertAfter(top, nullptr, QString::fromLatin1(kSoundsText), false);
        for (size_t i = 0; i < scene->NumSounds(); ++i) {
            SoundInfo sound;
            scene->GetSound(sound, i);
            addPart(group, fromUtf8(sound.name), kPlaySound, sound.id, 0);
        }
        sceneWide.push_back(top);
    }
    if (scene->NumCameras() > 0) {
        auto* top = new QTreeWidgetItem(QStringList(QString::fromLatin1(kCameraViewsText)));
        top->setIcon(0, folderIcon_);
        treeWidget_.addTopLevelItem(top);
        QTreeWidgetItem* group =
            insertAfter(top, nullptr, QString::fromLatin1(kCameraViewsText), false);
        for (size_t i = 0; i < scene->NumCameras(); ++i) {
            CameraInfo camera;
            scene->GetCamera(camera, i);
            addPart(group, fromUtf8(camera.name), kCameraView, camera.id, 0);
        }
        sceneWide.push_back(top);
    }
    for (const FixedTopLevel& fixed : fixedTopLevels()) {
        auto* top = new QTreeWidgetItem(QStringList(QString::fromLatin1(fixed.text)));
        top->setIcon(0, folderIcon_);
        treeWidget_.addTopLevelItem(top);
        for (const FixedGroup& fixedGroup : fixed.groups) {
            QTreeWidgetItem* group = insertSorted(top, QString::fromLatin1(fixedGroup.text), false);
            for (const FixedLeaf& leaf : fixedGroup.leaves) {
                addPart(group, QString::fromLatin1(leaf.text), leaf.action, leaf.object,
                        leaf.joint);
            }
        }
        sceneWide.push_back(top);
    }
    for (QTreeWidgetItem* top : sceneWide) storeTopLevel(puppetCount, top);

    // The parts in the order the tree shows them: restored links go to the first part shown.
    std::vector<TreeItem> shown;
    for (int t = 0; t < treeWidget_.topLevelItemCount(); ++t) {
        QTreeWidgetItem* top = treeWidget_.topLevelItem(t);
        for (int g = 0; g < top->childCount(); ++g) {
            QTreeWidgetItem* group = top->child(g);
            for (int l = 0; l < group->childCount(); ++l) shown.push_back(group->child(l));
        }
    }
    parts_.setDisplayOrder(std::move(shown));

    scene.reset();
    sceneFileName_ = fileNameOf(ssfPath);
    scenePath_ = scenePath;
}

void ModelMappings::buildPuppet(int position, const std::string& rgmName) {
    const std::string rgmPath = localPath(workFolder_ + "\\" + rgmName);
    auto mapping = std::make_unique<MappingInfo>(rgmPath);
    if (!mapping->Read()) {
        modals_.informationBox(dialogParent_, QString::fromStdString(rgmPath));
        modals_.informationBox(dialogParent_, QStringLiteral("Failed to parse RGM."));
    }
    MappingHeader header;
    mapping->GetHeader(header);

    if (position < kSlots) {
        loadPicture(workFolder_ + "\\" + header.icon, modelIcons_[position], true);
        if (position < kShownIcons)
            showIcon(position);
    }

    QTreeWidgetItem* top = insertSorted(nullptr, fromUtf8(header.name), false);
    storeTopLevel(position, top);

    QTreeWidgetItem* group = nullptr;
    std::string previousNode;
    for (size_t i = 0; i < mapping->NumJoints(); ++i) {
        JointInfo joint;
        mapping->GetJoint(joint, i);
        if (i == 0 || previousNode != joint.node) {
            group = insertSorted(top, fromUtf8(joint.node), false);
        }
        previousNode = joint.node;
        addPart(group, fromUtf8(joint.desc), actionOfJoint(joint.action), position, joint.id);
    }
    if (mapping->NumAnimations() > 0) {
        // "Animations" follows the group made last for this puppet rather than being sorted.
        QTreeWidgetItem* animations =
            insertAfter(top, group, QString::fromLatin1(kAnimationsText), false);
        for (size_t i = 0; i < mapping->NumAnimations(); ++i) {
            AnimationInfo animation;
            mapping->GetAnimation(animation, i);
            addPart(animations, fromUtf8(animation.name), kPlayAnimation, position, animation.id);
        }
    }
}

void ModelMappings::expandPuppet(int slot) {
    for (int s = 0; s < kSlots; ++s) {
        if (topLevelSlots_[s] == nullptr)
            continue;
        topLevelSlots_[s]->setExpanded(s == slot);
    }
}

bool ModelMappings::loadPicture(const std::string& path, QImage& picture, bool rememberBase) {
    if (!rememberBase)
        picture = QImage();

    const std::string file = resolvePicture(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return false;  // a folder is no picture
    QFile input(QString::fromStdString(file));
    if (!input.open(QIODevice::ReadOnly))
        return false;

    if (rememberBase) {
        const std::string absolute = std::filesystem::absolute(file).lexically_normal().string();
        const std::string base = baseFolderOf(absolute);
        if (!base.empty())
            baseFolder_ = base;
    }

    const QByteArray header = input.read(kBitmapFileHeaderSize);
    if (header.size() < kBitmapFileHeaderSize || header[0] != 'B' || header[1] != 'M')
        return false;
    const qint64 restSize = input.size() - kBitmapFileHeaderSize;
    const QByteArray rest = input.read(restSize);
    if (rest.size() < restSize)
        return false;

    QImage decoded;
    if (!decoded.loadFromData(header + rest, "BMP")) {
        modals_.informationBox(dialogParent_, QStringLiteral("Attach returned false"));
        return true;
    }
    picture = decoded;
    return true;
}

}  // namespace gantrix
