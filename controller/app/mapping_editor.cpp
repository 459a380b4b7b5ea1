#include "controller/app/mapping_editor.h"

#include <QEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "controller/app/main_window.h"
#include "controller/app/modal_interaction.h"
#include "controller/app/picture_control.h"
#include "controller/diag/trace.h"
#include "controller/input/input_event.h"

namespace gantrix {

namespace {

constexpr const char* kPicturesFolder = "graphics\\joystick\\";
constexpr const char* kJoystickRestingPicture = "joy-but-0.bmp";
constexpr const char* kMidiRestingPicture = "midi0.bmp";
constexpr const char* kNothingText = "Nothing";

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace

void ListBoxRows::clearRows() {
    const QSignalBlocker quiet(list);
    list.clear();
}

void ListBoxRows::appendRow(const std::string& rowText) {
    const QSignalBlocker quiet(list);
    list.addItem(text(rowText));
}

void ListBoxRows::setRowText(int row, const std::string& rowText) {
    const QSignalBlocker quiet(list);
    if (QListWidgetItem* item = list.item(row))
        item->setText(text(rowText));
}

MappingEditor::MappingEditor(MainWindow& mainWindow) : QObject(&mainWindow), window(mainWindow) {
    QListWidget& list = window.controllerList();
    connect(&window.partTree(), &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { selectPart(current); });
    // A choice by keyboard or by a click on another row changes the current row; a click on the
    // row that is current already changes nothing and is caught as a click. Rows the program
    // selects itself come with the box's signals blocked and never count.
    connect(&list, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            linkController(row);
    });
    connect(&list, &QListWidget::itemClicked, this, [this, &list](QListWidgetItem* item) {
        const int row = list.row(item);
        if (row >= 0 && row == rowBeforePress)
            linkController(row);
    });
    list.viewport()->installEventFilter(this);
    connect(&window.joystickPicture(), &PictureControl::clicked, this,
            &MappingEditor::explainPictures);
    connect(&window.midiPicture(), &PictureControl::clicked, this, &MappingEditor::explainPictures);
}

bool MappingEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        watched == window.controllerList().viewport()) {
        rowBeforePress = window.controllerList().currentRow();
    }
    return QObject::eventFilter(watched, event);
}

void MappingEditor::selectRowQuietly(int row) {
    const QSignalBlocker quiet(window.controllerList());
    window.controllerList().setCurrentRow(row);
}

void MappingEditor::selectPart(QTreeWidgetItem* item) {
    QListWidget& list = window.controllerList();
    const ControllablePart* part = window.modelMappings().partTable().find(item);
    if (part == nullptr) {
        window.statusLine().setText(QStringLiteral(" "));
        list.setEnabled(false);
        return;
    }
    const int row = part->controller;
    ControllerList& controllers = window.controllers();
    window.statusLine().setText(text(part->label + " - " + controllers.rowText(row)));
    if (row != 0)
        selectRowQuietly(row);
    if (const ControllerEntry* entry = controllers.find(row))
        showControllerPicture(*entry);
    list.setEnabled(true);
    list.setFocus();
}

void MappingEditor::linkController(int row) {
    ControllerList& controllers = window.controllers();
    PartTable& parts = window.modelMappings().partTable();
    const ControllerEntry* chosen = controllers.find(row);
    const std::string chosenText = controllers.rowText(row);
    const bool taken = chosen != nullptr && chosen->links > 0 && chosen->type != kNoController;

    QTreeWidgetItem* leaf = window.partTree().currentItem();
    const ControllablePart* found = parts.find(leaf);
    if (found == nullptr) {
        window.modals().informationBox(&window,
                                       QStringLiteral("Please select a part of the puppet to\n"
                                                      "control from the list on the left."));
        return;
    }
    ControllablePart part = *found;

    if (const ControllerEntry* current = controllers.find(part.controller)) {
        if (taken) {
            selectRowQuietly(part.controller);
            window.modals().okBox(
                &window, QStringLiteral("You may only have one controllable part linked to each "
                                        "controller.\nIf you want to use this controller please "
                                        "reassign the previously controlled model part."));
            return;
        }
        // Release the part's former controller.
        ControllerEntry released = *current;
        if (released.links > 1) {
            --released.links;
        } else if (released.links == 1 && released.type != kNoController) {
            const std::string marked = controllers.rowText(part.controller);
            controllers.setRowText(part.controller, marked.empty() ? marked : marked.substr(1));
            released.links = 0;
        } else {
            released.links = 0;
        }
        controllers.replace(part.controller, released);
        window.mappingTable().erase(released.inputKey());
    }

    part.controller = row;
    const std::string partText =
        chosenText == kNothingText ? part.label : part.label + " - " + chosenText;
    window.statusLine().setText(text(partText));
    leaf->setText(0, text(partText));
    parts.replace(part);

    if (chosen == nullptr)
        return;
    ControllerEntry linked = *chosen;
    ++linked.links;
    if (linked.links == 1 && linked.type != kNoController)
        controllers.setRowText(row, "*" + chosenText);
    selectRowQuietly(row);
    controllers.replace(row, linked);

    showControllerPicture(linked);

    const InputKey key = linked.inputKey();
    const TargetKey target(static_cast<int16_t>(part.action), static_cast<int16_t>(part.object),
                           static_cast<int16_t>(part.joint));
    window.mappingTable().erase(key);
    window.mappingTable().insert(key, target);
    traceToWindow("Hash insertion: [in] (%d,%d,%d) => [rgf] (%d,%d,%d)\n", linked.type, linked.id,
                  linked.channel, part.action, part.object, part.joint);
}

void MappingEditor::applyLink(int action, int object, int joint, int row) {
    QTreeWidget& tree = window.partTree();
    PartTable& parts = window.modelMappings().partTable();
    for (int t = 0; t < tree.topLevelItemCount(); ++t) {
        QTreeWidgetItem* top = tree.topLevelItem(t);
        for (int g = 0; g < top->childCount(); ++g) {
            QTreeWidgetItem* group = top->child(g);
            for (int l = 0; l < group->childCount(); ++l) {
                QTreeWidgetItem* leaf = group->child(l);
                const ControllablePart* found = parts.find(leaf);
                if (found == nullptr || found->action != action || found->object != object ||
                    found->joint != joint) {
                    continue;
                }
                ControllablePart part = *found;
                part.controller = row;
                parts.replace(part);
                leaf->setText(0, text(part.label + " - " + window.controllers().rowText(row)));
                return;
            }
        }
    }
}

void MappingEditor::showPicture(bool joystick, const std::string& bitmap) {
    ModelMappings& mappings = window.modelMappings();
    QImage& image = joystick ? window.joystickImage() : window.midiImage();
    PictureControl& control = joystick ? window.joystickPicture() : window.midiPicture();
    mappings.loadPicture(mappings.baseFolder() + kPicturesFolder + bitmap, image, false);
    control.showPicture(image);
}

void MappingEditor::showControllerPicture(const ControllerEntry& entry) {
    if (entry.picture == 0) {
        showPicture(true, entry.bitmap);
        showPicture(false, kMidiRestingPicture);
    } else if (entry.picture == 1) {
        showPicture(false, entry.bitmap);
        showPicture(true, kJoystickRestingPicture);
    }
}

void MappingEditor::explainPictures() {
    window.modals().informationBox(
        &window, QStringLiteral("Click on a model part to control using the tree on the left.\n"
                                "Then select a controller from the list box on the right.\n"
                                "This picture will light up when you click in the box."));
}

}  // namespace gantrix
