#include "controller/app/live_value_delegate.h"

#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace gantrix {

namespace {

// Light enough that the row's text (also when selected) stays readable over it.
const QColor kMeterColour(40, 170, 60, 110);
const QColor kCentreColour(0, 0, 0, 70);

QRect meterRect(const QRect& row, float share, bool fromLeft) {
    if (fromLeft)
        return {row.left(), row.top(), static_cast<int>(std::lround(row.width() * share)),
                row.height()};
    const int centre = row.center().x();
    const int length = static_cast<int>(std::lround(row.width() / 2.0 * share));
    return length >= 0 ? QRect(centre, row.top(), length, row.height())
                       : QRect(centre + length, row.top(), -length, row.height());
}

}  // namespace

QString LiveValueDelegate::shownText(const QModelIndex& index) {
    const QVariant value = index.data(kValueRole);
    if (!value.isValid())
        return {};
    // Whole numbers: enough to see a control move and where it rests; the shaping group shows a
    // link's exact input and output.
    const long rounded = std::lround(value.toDouble());
    return QString::number(rounded == 0 ? 0 : rounded);  // never "-0"
}

void LiveValueDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const QString number = shownText(index);
    if (number.isEmpty()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    const QWidget* widget = item.widget;
    const QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
    const QString text = item.text;
    item.text.clear();
    // The row's background, selection and focus as the style draws them, without the text.
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    painter->save();
    const QRect row = item.rect.adjusted(1, 2, -1, -2);
    const float share = std::clamp(index.data(kMeterRole).toFloat(), -1.0f, 1.0f);
    const bool fromLeft = index.data(kFromLeftRole).toBool();
    painter->fillRect(meterRect(row, share, fromLeft), kMeterColour);
    if (!fromLeft)
        painter->fillRect(QRect(row.center().x(), row.top(), 1, row.height()), kCentreColour);

    const QPalette::ColorGroup group = !(item.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (item.state & QStyle::State_Active) ? QPalette::Normal
                                                                             : QPalette::Inactive;
    const QPalette::ColorRole role =
        (item.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
    painter->setPen(item.palette.color(group, role));
    painter->setFont(item.font);
    const QFontMetrics metrics(item.font);
    // The style's own text margin, so the text stands where it stands in a row without reading.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textArea = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget)
                               .adjusted(margin, 0, -margin, 0);
    painter->drawText(textArea, Qt::AlignRight | Qt::AlignVCenter, number);
    const int room =
        metrics.horizontalAdvance(number) + metrics.horizontalAdvance(QLatin1Char(' '));
    const QRect nameArea = textArea.adjusted(0, 0, -room, 0);
    painter->drawText(nameArea, Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(text, item.textElideMode, nameArea.width()));
    painter->restore();
}

}  // namespace gantrix
