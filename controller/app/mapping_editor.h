#pragma once

#include <QObject>
#include <string>

#include "controller/input/controller_list.h"

class QListWidget;
class QTreeWidgetItem;

namespace gantrix {

class MainWindow;

// Shows the controller list's rows in the main window's list box (1030). Changes made here never
// count as the user's choice: the box's signals are blocked while the rows change.
class ListBoxRows : public ControllerRowsView {
public:
    explicit ListBoxRows(QListWidget& listBox) : list(listBox) {}

    void clearRows() override;
    void appendRow(const std::string& text) override;
    void setRowText(int row, const std::string& text) override;

private:
    QListWidget& list;
};

// The linking of controllable parts to controllers: select a leaf of the part tree, then a row of
// the controller list. Each link is one mapping-table entry from the controller's key to the
// part's target; a controller drives at most one part. Linked rows carry a "*", linked leaves the
// name of their controller, and the two visualisation pictures light up the chosen controller.
//
// Links made while a session runs take effect at the polling thread's next lookup. Window thread
// only.
class MappingEditor : public QObject {
    Q_OBJECT
public:
    // Connects to the window's tree, list box and visualisation pictures.
    explicit MappingEditor(MainWindow& window);

    // The tree's current entry changed to `item` (null for none).
    void selectPart(QTreeWidgetItem* item);
    // The user chose row `row` of the controller list.
    void linkController(int row);
    // Shows a restored link: the first leaf, in display order, whose part has these target
    // numbers is linked to `row` (its controller and tree text); nothing when no leaf matches.
    void applyLink(int action, int object, int joint, int row);
    // Lights up the entry's picture in its visualisation control and rests the other one.
    void showControllerPicture(const ControllerEntry& entry);
    // Explains the two visualisation pictures (a click on either).
    void explainPictures();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectRowQuietly(int row);
    void showPicture(bool joystick, const std::string& bitmap);

    MainWindow& window;
    int rowBeforePress = -1;  // the list's current row when the mouse was last pressed on it
};

}  // namespace gantrix
