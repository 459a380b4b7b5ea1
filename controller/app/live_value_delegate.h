#pragma once

#include <QStyledItemDelegate>

namespace gantrix {

// Draws a controller row with its live reading: behind the row's text a meter (from the centre
// for an axis, hat or MIDI value, from the left edge for a key), and the reading's number at the
// right edge, the text making room for it. A row without a reading is drawn as any list row, so
// whatever else the list shows of a row (its colours, its tool tip) stays as it is.
//
// The reading is item data the live-value rows put in (the roles below); the delegate only draws.
class LiveValueDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // The reading as a number (float); no data: the row has none.
    static constexpr int kValueRole = Qt::UserRole + 40;
    // The meter's share of its full length, -1 to 1 (float).
    static constexpr int kMeterRole = Qt::UserRole + 41;
    // Whether the meter starts at the left edge (bool; keys) instead of the centre.
    static constexpr int kFromLeftRole = Qt::UserRole + 42;

    using QStyledItemDelegate::QStyledItemDelegate;

    // The number the row shows beside its text; empty when the row shows no reading.
    static QString shownText(const QModelIndex& index);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace gantrix
