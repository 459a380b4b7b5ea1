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
    box->setDecimals(decimals);
    box->setKeyboardTracking(false);  // one edit per finished number, not one per digit
    row.addWidget(box);
    return box;
}

}  // namespace

ShapingPanel::ShapingPanel(MainWindow& mainWindow, QWidget& area)
    : QObject(&mainWindow), window(mainWindow) {
    auto* row = new QHBoxLayout(&area);
    row->setContentsMargins(6, 2, 6, 2);
    invert = new QCheckBox(QStringLiteral("Invert"), &area);
    invert->setObjectName(QStringLiteral("shapingInvert"));
    row->addWidget(invert);
    deadzone = addNumber(area, *row, "Dead zone:", "shapingDeadzone", 0.0, 0.95, 0.01, 2);
    min = addNumber(area, *row, "Min:", "shapingMin", -32768, 32767, 10, 1);
    max = addNumber(area, *row, "Max:", "shapingMax", -32768, 32767, 10, 1);
    curve = addNumber(area, *row, "Curve:", "shapingCurve", 0.1, 10.0, 0.1, 2);
    row->addStretch(1);

    connect(invert, &QCheckBox::toggled, this, [this] { edited(); });
    for (QDoubleSpinBox* box : {deadzone, min, max, curve}) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this] { edited(); });
        // Keys typed here are numbers, not the show's keys, and the boxes keep no focus after.
    }
    connect(&window.partTree(), &QTreeWidget::currentItemChanged, this, [this] { showSelected(); });
    window.links().addObserver(*this);
    showSelected();
}

ShapingPanel::~ShapingPanel() {
    window.links().removeObserver(*this);
}

void ShapingPanel::showSelected() {
    const Links& links = window.links();
    const TreeItem part = window.partTree().currentItem();
    const int row = links.rowOf(part);
    const bool linked = row > 0;
    const Shaping shaping = links.shapingOf(part);
    showing = true;
    invert->setChecked(shaping.invert);
    deadzone->setValue(shaping.deadzone);
    min->setValue(shaping.min);
    max->setValue(shaping.max);
    curve->setValue(shaping.curve);
    showing = false;
    for (QWidget* box : std::initializer_list<QWidget*>{invert, deadzone, min, max, curve})
        box->setEnabled(linked);
}

double ShapingPanel::outputFor(double input) const {
    return shapeValue(window.links().shapingOf(window.partTree().currentItem()), input);
}

Shaping ShapingPanel::fromBoxes() const {
    Shaping shaping;
    shaping.invert = invert->isChecked();
    shaping.deadzone = static_cast<float>(deadzone->value());
    shaping.min = static_cast<float>(min->value());
    shaping.max = static_cast<float>(max->value());
    shaping.curve = static_cast<float>(curve->value());
    return shaping;
}

void ShapingPanel::edited() {
    if (showing)
        return;
    const Shaping shaping = fromBoxes();
    if (!validShaping(shaping))
        return;
    applying = true;
    window.links().apply(LinkCommand::shape(window.partTree().currentItem(), shaping));
    applying = false;
}

void ShapingPanel::linksChanged(const LinkChange&) {
    // A shaping the boxes made shows already; one undone or redone must show.
    if (!applying)
        showSelected();
}

}  // namespace gantrix
