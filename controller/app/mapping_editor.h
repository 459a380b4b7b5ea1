#pragma once

#include <QObject>
#include <string>

#include "controller/session/controller_list.h"
#include "controller/session/links.h"

class QListWidget;
class QTreeWidgetItem;

namespace gantrix {

class MainWindow;

// Shows the controller list's rows in the main window's list box (1030). Changes made here never
// count as the user's choice: the box's signals are blocked while the rows change.
class ListBoxRows : public ControllerRowsView {
public:
    explicit ListBoxRows(QListWidget& listBox) : list_(listBox) {}

    void clearRows() override;
    void appendRow(const std::string& text) override;
    void setRowText(int row, const std::string& text) override;

private:
    QListWidget& list_;
};

// The linking of controllable parts to controllers in the window: select a leaf of the part tree,
// then a row of the controller list. The session's links carry out the choice (one part per
// controller, the marks and counts, the mapping table); the editor asks them and shows what
// changed: leaf texts, the status line, the chosen row and the two visualisation pictures.
//
// Links made while a session runs take effect at the polling thread's next lookup. Window thread
// only.
class MappingEditor : public QObject, public LinksObserver {
    Q_OBJECT
public:
    // Connects to the window's tree, list box, visualisation pictures and the session's links.
    explicit MappingEditor(MainWindow& window);
    ~MappingEditor() override;

    // The tree's current entry changed to `item` (null for none).
    void selectPart(QTreeWidgetItem* item);
    // The user chose row `row` of the controller list.
    void linkController(int row);
    // Lights up the entry's picture in its visualisation control and rests the other one.
    void showControllerPicture(const ControllerEntry& entry);
    // Explains the two visualisation pictures (a click on either).
    void explainPictures();

    void linksChanged(const LinkChange& change) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void selectRowQuietly(int row);
    void showPicture(bool joystick, const std::string& bitmap);

    MainWindow& window_;
    int rowBeforePress_ = -1;  // the list's current row when the mouse was last pressed on it
};

}  // namespace gantrix
