#pragma once

#include <QDialog>

namespace gantrix {

// "About Gantrix": the application icon, the version text and an OK button. White, as every
// controller dialog.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);
};

// "Extensive Help": the eight steps from opening a setting to puppeteering, and an OK button.
class ExtensiveHelpDialog : public QDialog {
    Q_OBJECT
public:
    explicit ExtensiveHelpDialog(QWidget* parent = nullptr);
};

}  // namespace gantrix
