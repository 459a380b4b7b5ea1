/*
 * Helpers shared by the editor windows for list columns, selection, menus, shortcuts and captions.
 * Column positions are counted in characters, so padded lines match their headings only in a
 * fixed-pitch font such as the one ListFont gives. MakeColumnHeadings measures the list's font
 * when called, so that font must be set first.
 */
#include "filemanager/common/window_helpers.h"

#include <QFontMetrics>
#include <QKeySequence>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace toblins {

QFont ListFont() {
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // Replaces the single family given above; Qt tries these in order.
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("DejaVu Sans Mono"),
                      QStringLiteral("Liberation Mono"), QStringLiteral("Monospace")});
    return font;
}

QString PadTo(const QString& text, int column) {
    return text.size() >= column ? text : text.leftJustified(column, QLatin1Char(' '));
}

// Keeps an overlong field apart from the next one: with column 4, "ab" becomes "ab" and two
// blanks, "abcde" gets one blank, and a line of exactly 4 characters gets none.
QString PadColumn(const QString& line, int column) {
    return line.size() > column ? line + QLatin1Char(' ') : PadTo(line, column);
}

// The -1 for no selection can be handed back to SelectRow, which then clears the list.
int SelectedRow(const QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

void SelectRow(QListWidget* list, int row) {
    if (row < 0 || row >= list->count()) {
        list->clearSelection();
        // The current row is separate from the selection in Qt, so clearing one leaves the other.
        list->setCurrentRow(-1);
        return;
    }
    list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
}

QString VectorText(const std::string& x, const std::string& y, const std::string& z) {
    return QLatin1Char('(') + ToQ(x) + QLatin1Char(',') + ToQ(y) + QLatin1Char(',') + ToQ(z) +
           QLatin1Char(')');
}

QWidget* MakeColumnHeadings(QWidget* parent, const QListWidget* list,
                            const std::vector<std::pair<QString, int>>& columns) {
    auto* row = new QWidget(parent);
    const QFontMetrics metrics(list->font());
    // The list draws its text behind its frame and the item's own margin.
    const int textStart = list->frameWidth() +
                          list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) +
                          1;
    int height = 0;
    int width = 0;
    for (const auto& [text, column] : columns) {
        auto* label = new QLabel(text, row);
        label->adjustSize();
        // The offset is the width of `column` zeros: at 7 pixels a character, column 10 starts 70
        // pixels after textStart.
        label->move(textStart + metrics.horizontalAdvance(QString(column, QLatin1Char('0'))), 0);
        height = std::max(height, label->height());
        width = std::max(width, label->x() + label->width());
    }
    // The labels are placed by hand, without a layout, so the row must be told its size or a
    // parent layout could shrink it to nothing.
    row->setMinimumSize(width, height);
    return row;
}

QPushButton* NewBrowseButton(QWidget* parent, const char* name) {
    auto* button = new QPushButton(QStringLiteral("..."), parent);
    button->setObjectName(QString::fromUtf8(name));
    // Measured with one dot more than the caption has, so the width follows the font.
    button->setFixedWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("....")) + 12);
    return button;
}

QMenu* AddMenu(QMainWindow* window, const char* name, const char* caption) {
    QMenu* menu = window->menuBar()->addMenu(QString::fromUtf8(caption));
    menu->setObjectName(QString::fromUtf8(name));
    return menu;
}

void SetFileShortcuts(QMainWindow* window, const char* newEntry, const char* openEntry,
                      const char* saveEntry, const char* exitEntry) {
    const std::pair<const char*, const char*> shortcuts[] = {
        {newEntry, "Ctrl+N"}, {openEntry, "Ctrl+O"}, {saveEntry, "Ctrl+S"}, {exitEntry, "Ctrl+Q"}};
    for (const auto& [name, keys] : shortcuts) {
        // Entries are looked up by object name, so they must exist before this call; a name
        // without an action is skipped.
        if (auto* action = window->findChild<QAction*>(QString::fromUtf8(name))) {
            action->setShortcut(QKeySequence(QString::fromUtf8(keys)));
        }
    }
}

QString CaptionWithFileName(const QString& baseCaption, const std::string& fileName) {
    const QString name = fileName.empty() ? QStringLiteral("<no name>") : ToQ(fileName);
    return baseCaption + QStringLiteral(" - ") + name;
}

void BringUp(QWidget* window) {
    window->show();
    // show() does nothing for a window that is already visible, so one hidden behind others has to
    // be raised as well.
    window->raise();
    window->activateWindow();
}

}  // namespace toblins
