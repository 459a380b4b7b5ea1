#pragma once

#include <QFont>
#include <QString>

#include <string>
#include <utility>
#include <vector>

class QListWidget;
class QWidget;

// Small helpers shared by the three editor windows.
namespace toblins {

inline QString ToQ(const std::string& text)
{
    return QString::fromStdString(text);
}

inline std::string FromQ(const QString& text)
{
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

// The line padded with blanks to start its next column at `column`; a line that already reaches
// that column gets one blank, so that a long text never runs into the next column's text.
QString PadColumn(const QString& line, int column);

// A vector shown in a list line: "(" X "," Y "," Z ")".
QString VectorText(const std::string& x, const std::string& y, const std::string& z);

// A row of column headings for a list box with fixed-pitch lines: each heading starts above the
// character column (0-based) at which its column starts in the list's lines.
QWidget* MakeColumnHeadings(QWidget* parent, const QListWidget* list,
                            const std::vector<std::pair<QString, int>>& columns);

// Brings a top-level window up: shown, raised, activated.
void BringUp(QWidget* window);

}  // namespace toblins
