/*
 * Turns choices in the part tree and the controller list into link commands, and paints the window
 * from what the links report back. Selecting a leaf shows its state and enables the list; choosing
 * a row sends a command to the links, whose answer arrives by two ways: linksChanged draws a link
 * that was made, while linkController itself handles a refusal or a missing part. Rows set by the
 * program go through selectRowQuietly, since an unblocked change would come back as a new choice.
 * The window's widgets and links must exist before the editor is constructed.
 */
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

// Joined by plain concatenation between the base folder and a bitmap name, so it needs its own
// separator at the end and none at the start.
constexpr const char* kPicturesFolder = "graphics\\joystick\\";
// Resting pictures go into whichever control the current controller does not use.
constexpr const char* kJoystickRestingPicture = "joy-but-0.bmp";
constexpr const char* kMidiRestingPicture = "midi0.bmp";

QString text(const std::string& utf8) {
    return QString::fromStdString(utf8);
}

}  // namespace

void ListBoxRows::clearRows() {
    const QSignalBlocker quiet(list_);
    list_.clear();
}

void ListBoxRows::appendRow(const std::string& rowText) {
    const QSignalBlocker quiet(list_);
    list_.addItem(text(rowText));
}

void ListBoxRows::setRowText(int row, const std::string& rowText) {
    const QSignalBlocker quiet(list_);
    // item() gives null for a row outside the list, and such a row is ignored.
    if (QListWidgetItem* item = list_.item(row))
        item->setText(text(rowText));
}

MappingEditor::MappingEditor(MainWindow& mainWindow) : QObject(&mainWindow), window_(mainWindow) {
    QListWidget& list = window_.controllerList();
    connect(&window_.partTree(), &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current) { selectPart(current); });
    // A choice by keyboard or by a click on another row changes the current row; a click on the
    // row that is current already changes nothing and is caught as a click. Rows the program
    // selects itself come with the box's signals blocked and never count.
    connect(&list, &QListWidget::currentRowChanged, this, [this](int row) {
        // Qt reports -1 when no row is current any more, which is not a choice.
        if (row >= 0)
            linkController(row);
    });
    connect(&list, &QListWidget::itemClicked, this, [this, &list](QListWidgetItem* item) {
        const int row = list.row(item);
        // With row 3 current, a click on row 9 records 3 at the press and links through
        // currentRowChanged; here 9 differs from 3, so it is not linked twice. A second click on
        // row 9 records 9 and is caught only here.
        if (row >= 0 && row == rowBeforePress_)
            linkController(row);
    });
    // Mouse events of an item view go to its viewport, so a filter on the list itself would not
    // see the presses.
    list.viewport()->installEventFilter(this);
    connect(&window_.joystickPicture(), &PictureControl::clicked, this,
            &MappingEditor::explainPictures);
    connect(&window_.midiPicture(), &PictureControl::clicked, this,
            &MappingEditor::explainPictures);
    window_.links().addObserver(*this);
}

MappingEditor::~MappingEditor() {
    // The links would otherwise go on notifying a destroyed editor.
    window_.links().removeObserver(*this);
}

bool MappingEditor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress &&
        watched == window_.controllerList().viewport()) {
        // The filter runs before the list handles the press, so this is still the row from before
        // the click. The event is passed on, and the list then selects as usual.
        rowBeforePress_ = window_.controllerList().currentRow();
    }
    return QObject::eventFilter(watched, event);
}

void MappingEditor::selectRowQuietly(int row) {
    const QSignalBlocker quiet(window_.controllerList());
    window_.controllerList().setCurrentRow(row);
}

void MappingEditor::selectPart(QTreeWidgetItem* item) {
    QListWidget& list = window_.controllerList();
    const ControllablePart* part = window_.links().parts().find(item);
    // Groups, puppets and an empty selection have no part, so there is nothing to link and the
    // list is disabled.
    if (part == nullptr) {
        window_.statusLine().setText(QStringLiteral(" "));
        list.setEnabled(false);
        return;
    }
    const int row = part->controller;
    const ControllerList& controllers = window_.controllers();
    // rowText includes the mark of a linked row, so selecting a linked leaf shows "Nod - *Joystick
    // 0, X Axis", while the text right after linking has no star.
    window_.statusLine().setText(text(part->label + " - " + controllers.rowText(row)));
    // For an unlinked part the list's current row stays where it was. After Nod on row 9,
    // selecting Turn leaves row 9 current, and a click on it arrives through itemClicked.
    if (row != 0)
        selectRowQuietly(row);
    if (const ControllerEntry* entry = controllers.find(row))
        showControllerPicture(*entry);
    // Enabled before the focus is set, because a disabled widget does not take it.
    list.setEnabled(true);
    list.setFocus();
}

void MappingEditor::linkController(int row) {
    QTreeWidgetItem* leaf = window_.partTree().currentItem();
    Links& links = window_.links();
    // Read before the command is applied, as it is the row to return to if the link is refused.
    const int formerRow = links.rowOf(leaf);
    switch (links.apply(LinkCommand::link(leaf, row))) {
        case LinkOutcome::noPart:
            window_.modals().informationBox(&window_,
                                            QStringLiteral("Please select a part of the puppet to\n"
                                                           "control from the list on the left."));
            break;
        case LinkOutcome::refused:
            // The list has already moved to the refused row by now, so it is set back before the
            // box opens. Picking the part's own row again is refused too, and then the row stays
            // the same.
            selectRowQuietly(formerRow);
            window_.modals().okBox(
                &window_, QStringLiteral("You may only have one controllable part linked to each "
                                         "controller.\nIf you want to use this controller please "
                                         "reassign the previously controlled model part."));
            break;
        // A link that was made needs nothing here: linksChanged has the job of showing it.
        default:
            break;
    }
}

// Shows a change of the links: the leaf of a linked part names its controller, the status line
// repeats it, and the chosen row is selected and lit up in its picture.
void MappingEditor::linksChanged(const LinkChange& change) {
    const Links& links = window_.links();
    // The links know tree items only as untyped const pointers. The cast back is valid because the
    // items handed to them are QTreeWidgetItems of this window's tree.
    auto leafOf = [](TreeItem item) {
        return static_cast<QTreeWidgetItem*>(const_cast<void*>(item));
    };
    const ModelMappings& mappings = window_.modelMappings();
    // A restore covers many parts at once, so only their leaves are redrawn; the status line, the
    // chosen row and the pictures belong to a single part and stay as they are.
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
    window_.statusLine().setText(partText);
    leafOf(change.part)->setText(0, partText);
    // Row 0 is "Nothing", so only rows above it count as linked for the icon.
    leafOf(change.part)->setIcon(0, mappings.leafIconFor(change.row > 0));
    const ControllerEntry* linked = links.controllers().find(change.row);
    // With no entry for the row, the leaf and the status line are already updated, but the
    // selection and pictures remain unchanged.
    if (linked == nullptr)
        return;
    selectRowQuietly(change.row);
    showControllerPicture(*linked);
}

void MappingEditor::showPicture(bool joystick, const std::string& bitmap) {
    ModelMappings& mappings = window_.modelMappings();
    QImage& image = joystick ? window_.joystickImage() : window_.midiImage();
    PictureControl& control = joystick ? window_.joystickPicture() : window_.midiPicture();
    // The image belongs to the window and is loaded first, then handed to the control. A
    // controller without a bitmap of its own, such as the space bar, leaves the control empty.
    mappings.loadPicture(mappings.baseFolder() + kPicturesFolder + bitmap, image, false);
    control.showPicture(image);
}

void MappingEditor::showControllerPicture(const ControllerEntry& entry) {
    // The entry's `picture` picks the control: 0 lights the joystick picture and rests the MIDI
    // one, 1 does the reverse, and other values change neither. Row 45, for example, shows
    // midi3.bmp and puts joy-but-0.bmp in the joystick control.
    if (entry.picture == 0) {
        showPicture(true, entry.bitmap);
        showPicture(false, kMidiRestingPicture);
    } else if (entry.picture == 1) {
        showPicture(false, entry.bitmap);
        showPicture(true, kJoystickRestingPicture);
    }
}

void MappingEditor::explainPictures() {
    window_.modals().informationBox(
        &window_, QStringLiteral("Click on a model part to control using the tree on the left.\n"
                                 "Then select a controller from the list box on the right.\n"
                                 "This picture will light up when you click in the box."));
}

}  // namespace gantrix
