/*
 * Keeps five boxes and the shaping of the tree's current part in step. A new current part or a
 * change of the links runs showSelected, which writes the boxes; a signal of a box runs edited,
 * which reads all five and applies them to the links as one command. Two flags keep these paths
 * from feeding each other: showing_ mutes the boxes' signals while they are filled, and applying_
 * skips the refill for a change the boxes themselves made.
 */
#include "controller/app/shaping_panel.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTreeWidget>

#include "controller/app/main_window.h"

namespace gantrix {

namespace {

QDoubleSpinBox* addNumber(QWidget& area, QHBoxLayout& row, const char* label, const char* name,
                          double low, double high, double step, int decimals) {
    row.addWidget(new QLabel(QString::fromLatin1(label), &area));
    auto* box = new QDoubleSpinBox(&area);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(low, high);
    box->setSingleStep(step);
    // The box rounds what setValue gives it to this many decimals, and fromBoxes reads the rounded
    // number: with 2, 0.126 becomes 0.13.
    box->setDecimals(decimals);
    box->setKeyboardTracking(false);  // one edit per finished number, not one per digit
    row.addWidget(box);
    return box;
}

}  // namespace

ShapingPanel::ShapingPanel(MainWindow& mainWindow, QWidget& area)
    : QObject(&mainWindow), window_(mainWindow) {
    auto* row = new QHBoxLayout(&area);
    row->setContentsMargins(6, 2, 6, 2);
    invert_ = new QCheckBox(QStringLiteral("Invert"), &area);
    invert_->setObjectName(QStringLiteral("shapingInvert"));
    row->addWidget(invert_);
    deadzone_ = addNumber(area, *row, "Dead zone:", "shapingDeadzone", 0.0, 0.95, 0.01, 2);
    min_ = addNumber(area, *row, "Min:", "shapingMin", -32768, 32767, 10, 1);
    max_ = addNumber(area, *row, "Max:", "shapingMax", -32768, 32767, 10, 1);
    curve_ = addNumber(area, *row, "Curve:", "shapingCurve", 0.1, 10.0, 0.1, 2);
    row->addStretch(1);

    connect(invert_, &QCheckBox::toggled, this, [this] { edited(); });
    for (QDoubleSpinBox* box : {deadzone_, min_, max_, curve_}) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { edited(); });
        // Keys typed here are numbers, not the show's keys, and the boxes keep no focus after.
    }
    connect(&window_.partTree(), &QTreeWidget::currentItemChanged, this,
            [this] { showSelected(); });
    window_.links().addObserver(*this);
    showSelected();
}

ShapingPanel::~ShapingPanel() {
    // The links must still be alive here, as they are asked to drop the panel.
    window_.links().removeObserver(*this);
}

void ShapingPanel::showSelected() {
    const Links& links = window_.links();
    const TreeItem part = window_.partTree().currentItem();
    const int row = links.rowOf(part);
    // Row 0 and negative rows count as not linked.
    const bool linked = row > 0;
    const Shaping shaping = links.shapingOf(part);
    // Each setter below may signal a change; without the flag the first would send a mix of this
    // part's values and the last one's.
    showing_ = true;
    invert_->setChecked(shaping.invert);
    deadzone_->setValue(shaping.deadzone);
    min_->setValue(shaping.min);
    max_->setValue(shaping.max);
    curve_->setValue(shaping.curve);
    showing_ = false;
    for (QWidget* box : std::initializer_list<QWidget*>{invert_, deadzone_, min_, max_, curve_})
        box->setEnabled(linked);
}

// Reads the links, not the boxes, so a shaping that edited turned down has no effect on the
// result.
double ShapingPanel::outputFor(double input) const {
    return shapeValue(window_.links().shapingOf(window_.partTree().currentItem()), input);
}

Shaping ShapingPanel::fromBoxes() const {
    Shaping shaping;
    shaping.invert = invert_->isChecked();
    shaping.deadzone = static_cast<float>(deadzone_->value());
    shaping.min = static_cast<float>(min_->value());
    shaping.max = static_cast<float>(max_->value());
    shaping.curve = static_cast<float>(curve_->value());
    return shaping;
}

void ShapingPanel::edited() {
    if (showing_)
        return;
    const Shaping shaping = fromBoxes();
    // A shaping that is not valid goes no further: the links keep the old one, and the boxes show
    // what was typed until showSelected next runs.
    if (!validShaping(shaping))
        return;
    applying_ = true;
    window_.links().apply(LinkCommand::shape(window_.partTree().currentItem(), shaping));
    applying_ = false;
}

void ShapingPanel::linksChanged(const LinkChange&) {
    // A shaping the boxes made shows already; one undone or redone must show.
    if (!applying_)
        showSelected();
}

}  // namespace gantrix
