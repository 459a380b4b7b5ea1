/*
 * Shows the Qt dialogs behind clsModalUi and turns their results into plain strings and enum
 * values. Each call builds its dialog, blocks until the user has answered and keeps nothing for
 * the next call. Cancelling a file dialog or prompt comes back as an empty string, so callers test
 * for that instead of a separate flag. Both file dialogs pass their filter through
 * ToolkitFileFilter first, because Qt expects another form than the callers use.
 */
#include "filemanager/common/modal_ui.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>

namespace toblins {

eUnsavedAnswer clsQtModalUi::AskSaveChanges(QWidget* parent, const std::string& text) {
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(kFileManagerTitle),
                    QString::fromStdString(text),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    // Escape and the window's close button count as Cancel, so dismissing the box never discards
    // changes.
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Save:
            return eUnsavedAnswer::Save;
        case QMessageBox::Discard:
            return eUnsavedAnswer::Discard;
        // Takes in Cancel and whatever else exec() may return, so an unexpected result keeps the
        // document.
        default:
            return eUnsavedAnswer::Cancel;
    }
}

void clsQtModalUi::ShowMessage(QWidget* parent, const std::string& text) {
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(kFileManagerTitle),
                    QString::fromStdString(text), QMessageBox::Ok, parent);
    box.exec();
}

std::string clsQtModalUi::OpenFileName(QWidget* parent, const std::string& filter,
                                       const std::string& initialName) {
    QFileDialog dialog(parent, QString::fromUtf8(kFileManagerTitle));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QString::fromStdString(ToolkitFileFilter(filter)));
    if (!initialName.empty()) {
        dialog.selectFile(QString::fromStdString(initialName));
    }
    // The list is checked as well because first() must not be called on an empty one.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().first().toStdString();
}

std::string clsQtModalUi::SaveFileName(QWidget* parent, const std::string& filter,
                                       const std::string& initialName,
                                       const std::string& defaultExtension) {
    QFileDialog dialog(parent, QString::fromUtf8(kFileManagerTitle));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QString::fromStdString(ToolkitFileFilter(filter)));
    QString suffix = QString::fromStdString(defaultExtension);
    // The suffix is handed over without its dot: ".rgm" becomes "rgm".
    if (suffix.startsWith('.')) {
        suffix.remove(0, 1);
    }
    dialog.setDefaultSuffix(suffix);
    if (!initialName.empty()) {
        // A preset with a folder opens the dialog in that folder with the name filled in.
        const QFileInfo preset(QString::fromStdString(initialName));
        // QFileInfo gives "." as the path of a bare name such as "doc.thg"; the dialog then keeps
        // its own starting folder. "/show/old.thg" gives "/show" and "old.thg".
        if (preset.path() != QStringLiteral(".")) {
            dialog.setDirectory(preset.path());
        }
        dialog.selectFile(preset.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().first().toStdString();
}

std::string clsQtModalUi::AskText(QWidget* parent, const std::string& prompt,
                                  const std::string& preset) {
    bool ok = false;
    const QString answer = QInputDialog::getText(parent, QString::fromUtf8(kFileManagerTitle),
                                                 QString::fromStdString(prompt), QLineEdit::Normal,
                                                 QString::fromStdString(preset), &ok);
    // Confirming an empty box gives the same result as Cancel, so callers cannot tell the two
    // apart.
    return ok ? answer.toStdString() : std::string();
}

void clsQtModalUi::RunDialog(QDialog& dialog) {
    dialog.exec();
}

std::string ToolkitFileFilter(const std::string& filter) {
    const QStringList parts = QString::fromStdString(filter).split('|');
    QStringList lines;
    // Parts are taken in pairs: "Worlds|*.dat" becomes "Worlds (*.dat)", while "Scenes
    // (*.ssf)|*.ssf" stays "Scenes (*.ssf)". A last description without a pattern is kept alone.
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        const QString description = parts[i];
        const QString pattern = i + 1 < parts.size() ? parts[i + 1] : QString();
        if (pattern.isEmpty() || description.contains('(' + pattern + ')')) {
            lines << description;
        } else {
            lines << description + " (" + pattern + ')';
        }
    }
    // Qt separates the entries of a name filter with two semicolons.
    return lines.join(";;").toStdString();
}

}  // namespace toblins
