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
    window.links().addObserver(*this);
}

MappingEditor::~MappingEditor() {
    window.links().removeObserver(*this);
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
    const ControllablePart* part = window.links().parts().find(item);
    if (part == nullptr) {
        window.statusLine().setText(QStringLiteral(" "));
        list.setEnabled(false);
        return;
    }
    const int row = part->controller;
    const ControllerList& controllers = window.controllers();
    window.statusLine().setText(text(part->label + " - " + controllers.rowText(row)));
    if (row != 0)
        selectRowQuietly(row);
    if (const ControllerEntry* entry = controllers.find(row))
        showControllerPicture(*entry);
    list.setEnabled(true);
    list.setFocus();
}

void MappingEditor::linkController(int row) {
    QTreeWidgetItem* leaf = window.partTree().currentItem();
    Links& links = window.links();
    const int formerRow = links.rowOf(leaf);
    switch (links.apply(LinkCommand::link(leaf, row))) {
        case LinkOutcome::noPart:
            window.modals().informationBox(&window,
                                           QStringLiteral("Please select a part of the puppet to\n"
                                                          "control from the list on the left."));
            break;
        case LinkOutcome::refused:
            selectRowQuietly(formerRow);
            window.modals().okBox(
                &window, QStringLiteral("You may only have one controllable part linked to each "
                                        "controller.\nIf you want to use this controller please "
                                        "reassign the previously controlled model part."));
            break;
        default:
            break;
    }
}

// Shows a change of the links: the leaf of a linked part names its controller, the status line
// repeats it, and the chosen row is selected and lit up in its picture.
void MappingEditor::linksChanged(const LinkChange& change) {
    const Links& links = window.links();
    auto leafOf = [](TreeItem item) {
        return static_cast<QTreeWidgetItem*>(const_cast<void*>(item));
    };
    const ModelMappings& mappings = window.modelMappings();
    if (change.outcome == LinkOutcome::restored) {
        for (TreeItem item : change.parts) {
            const ControllablePart* part = links.parts().find(item);
            leafOf(item)->setText(
                0, text(part->label + " - " + links.controllerText(part->controller)));
            leafOf(item)->setIcon(0, mappings.leafIconFor(part->controller > 0));
        }
        return;
    }
    if (change.outcome != LinkOutcome::linked)
        return;
    const QString partText = text(links.partText(change.part));
    window.statusLine().setText(partText);
    leafOf(change.part)->setText(0, partText);
    leafOf(change.part)->setIcon(0, mappings.leafIconFor(change.row > 0));
    const ControllerEntry* linked = links.controllers().find(change.row);
    if (linked == nullptr)
        return;
    selectRowQuietly(change.row);
    showControllerPicture(*linked);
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
