#pragma once

#include <QAction>
#include <QFont>
#include <QMenu>
#include <QString>

#include <string>
#include <utility>
#include <vector>

class QListWidget;
class QMainWindow;
class QPushButton;
class QWidget;

// Small helpers shared by the three editor windows.
namespace toblins {

inline QString ToQ(const std::string& text) {
    return QString::fromStdString(text);
}

inline std::string FromQ(const QString& text) {
    return text.toStdString();
}

// The fixed-pitch font of the list boxes ("Courier New" where installed, otherwise the system's
// monospace font), so that the columns of the list lines line up under their headings.
QFont ListFont();

// The text padded with blanks until it is `column` characters long; a text that is already that
// long or longer is left as it is.
QString PadTo(const QString& text, int column);

// The 0-based index of the selected line of a single-selection list, or -1 when none is.
int SelectedRow(const QListWidget* list);

// Selects line `row` of the list (making it the current line), or clears the selection for -1.
void SelectRow(QListWidget* list, int row);

// The line padded with blanks to start its next column at `column`. A line that ends exactly
// there is left as it is; one that runs past it gets one blank, so that a long text never runs
// into the next column's text.
QString PadColumn(const QString& line, int column);

// A vector shown in a list line: "(" X "," Y "," Z ")".
QString VectorText(const std::string& x, const std::string& y, const std::string& z);

// A row of column headings for a list box with fixed-pitch lines: each heading starts above the
// character column (0-based) at which its column starts in the list's lines.
QWidget* MakeColumnHeadings(QWidget* parent, const QListWidget* list,
                            const std::vector<std::pair<QString, int>>& columns);

// A "..." button of that object name, sized to its three dots.
QPushButton* NewBrowseButton(QWidget* parent, const char* name);

// A menu of that object name and caption, added to the window's menu bar.
QMenu* AddMenu(QMainWindow* window, const char* name, const char* caption);

// An entry of that object name and caption, added to `menu`; choosing it calls `handler` for as
// long as `context` (the window) exists.
template <typename Handler>
QAction* AddMenuItem(QMenu* menu, const char* name, const char* caption, QObject* context,
                     Handler handler) {
    QAction* action = menu->addAction(QString::fromUtf8(caption));
    action->setObjectName(QString::fromUtf8(name));
    QObject::connect(action, &QAction::triggered, context, handler);
    return action;
}

// Gives the File menu's New, Open, Save and Exit entries of `window` (by object name) the
// shortcuts Ctrl+N, Ctrl+O, Ctrl+S and Ctrl+Q.
void SetFileShortcuts(QMainWindow* window, const char* newEntry, const char* openEntry,
                      const char* saveEntry, const char* exitEntry);

// An editor window's caption with a document open: its own caption, " - " and the document's
// file name, or "<no name>" while it has none.
QString CaptionWithFileName(const QString& baseCaption, const std::string& fileName);

// Brings a top-level window up: shown, raised, activated.
void BringUp(QWidget* window);

}  // namespace toblins
