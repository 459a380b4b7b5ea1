/*
 * Shows modal message boxes and file dialogs and turns their results into plain values for the
 * caller. Simple notices share one helper, and opening and saving share another that differs only
 * by accept mode; the two questions build their own boxes because they need other buttons and
 * defaults. No state is kept between calls: each box or file dialog is a local object that blocks
 * in exec() and is gone on return, while a dialog handed in by reference stays the caller's.
 */
#include "controller/app/modal_interaction.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace gantrix {

namespace {

void showBox(QWidget* parent, const QString& text, QMessageBox::Icon icon) {
    QMessageBox box(icon, QString::fromLatin1(kBoxTitle), text, QMessageBox::Ok, parent);
    box.exec();
}

QString filterText(const FileDialogRequest& request) {
    QStringList parts;
    // A pair such as ("Scenes", "*.ssf") becomes "Scenes (*.ssf)".
    for (const auto& [description, pattern] : request.filters) {
        // The toolkit reads the patterns from the parentheses; the description may already show
        // them ("Stage Scene File files (*.ssf)"), in which case it is used as it stands.
        parts << (description.contains(QLatin1Char('(')) ? description
                                                         : description + " (" + pattern + ")");
    }
    // QFileDialog splits its filter string at ";;", so this separator must match the one used to
    // pick the first filter.
    return parts.join(QStringLiteral(";;"));
}

std::optional<QString> runFileDialog(QWidget* parent, const FileDialogRequest& request,
                                     QFileDialog::AcceptMode mode) {
    QFileDialog dialog(parent, request.title);
    dialog.setAcceptMode(mode);
    // Saving must accept a name that does not exist yet, while opening insists on an existing
    // file.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                       : QFileDialog::AnyFile);
    const QString filters = filterText(request);
    dialog.setNameFilter(filters);
    if (!request.filters.empty())
        dialog.selectNameFilter(filters.section(QStringLiteral(";;"), 0, 0));
    // Applied only to a name typed without a suffix: with "SSF" as the extension, "stage" comes
    // back as "stage.ssf".
    dialog.setDefaultSuffix(request.defaultExtension.toLower());
    if (!request.folder.isEmpty())
        dialog.setDirectory(request.folder);
    // Cancelling and an empty selection give the same empty result, so first() below has an entry
    // to read.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString chosen = QFileInfo(dialog.selectedFiles().first()).absoluteFilePath();
    // The name field holds at most 499 characters; a longer name cannot be taken.
    if (chosen.size() > FileDialogRequest::kMaxFileName)
        return std::nullopt;
    return chosen;
}

}  // namespace

void ToolkitInteraction::informationBox(QWidget* parent, const QString& text) {
    showBox(parent, text, QMessageBox::Information);
}

void ToolkitInteraction::okBox(QWidget* parent, const QString& text) {
    showBox(parent, text, QMessageBox::NoIcon);
}

std::optional<QString> ToolkitInteraction::openFileName(QWidget* parent,
                                                        const FileDialogRequest& request) {
    return runFileDialog(parent, request, QFileDialog::AcceptOpen);
}

std::optional<QString> ToolkitInteraction::saveFileName(QWidget* parent,
                                                        const FileDialogRequest& request) {
    return runFileDialog(parent, request, QFileDialog::AcceptSave);
}

int ToolkitInteraction::runDialog(QDialog& dialog) {
    return dialog.exec();
}

UnsavedAnswer ToolkitInteraction::askSaveChanges(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kBoxTitle), text,
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    // Enter saves, while Escape or closing the box leaves things as they are.
    box.setDefaultButton(QMessageBox::Save);
    box.setEscapeButton(QMessageBox::Cancel);
    switch (box.exec()) {
        case QMessageBox::Save:
            return UnsavedAnswer::save;
        case QMessageBox::Discard:
            return UnsavedAnswer::discard;
        default:
            return UnsavedAnswer::cancel;
    }
}

bool ToolkitInteraction::askYesNo(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Question, QString::fromLatin1(kBoxTitle), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    // Enter and Escape both answer No, so only a deliberate Yes returns true.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace gantrix
