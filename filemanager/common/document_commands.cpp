#include "filemanager/common/document_commands.h"

#include "filemanager/common/paths.h"
#include "filemanager/common/window_helpers.h"
#include "filerules/file_replace.h"

#include <QLineEdit>

#include <algorithm>

namespace toblins {
namespace {

std::string& lastFolder() {
    static std::string folder;
    return folder;
}

}  // namespace

const std::string& LastDocumentFolder() {
    return lastFolder();
}

void ForgetLastDocumentFolder() {
    lastFolder().clear();
}

void OpenChosenDocument(clsModalUi& ui, QWidget* parent, const clsDocumentFileTexts& texts,
                        const std::function<void(const std::string& fileName)>& open) {
    const std::string chosen = ui.OpenFileName(parent, texts.filter, {});
    if (chosen.empty()) {
        return;
    }
    SetBaseFolderFrom(chosen);
    lastFolder() = FolderOf(chosen);
    open(FileNameOf(chosen));
}

bool SaveUnderChosenName(clsModalUi& ui, QWidget* parent, const clsDocumentFileTexts& texts,
                         std::string& folder, std::string& fileName,
                         const std::function<bool(const std::string& path)>& save) {
    // The dialog starts in the document's folder with its name filled in, so that Save after
    // Open replaces the opened file rather than writing one in the program's start folder.
    const std::string& start = folder.empty() ? lastFolder() : folder;
    const std::string chosen =
        ui.SaveFileName(parent, texts.filter, start + fileName, texts.extension);
    if (chosen.empty()) {
        return false;
    }
    if (!save(chosen)) {
        // Say why when the path itself is the reason (a loop of links, a folder), so the user can
        // choose another name; a failed write keeps the plain message.
        const std::string problem = filerules::saveProblem(chosen);
        ui.ShowMessage(parent, problem.empty() ? std::string(texts.saveFailed)
                                               : texts.saveFailed + (": " + problem));
        return false;
    }
    folder = FolderOf(chosen);
    fileName = FileNameOf(chosen);
    lastFolder() = folder;
    return true;
}

void ChooseWorldInto(clsModalUi& ui, QWidget* parent, QLineEdit* box) {
    const std::string chosen = ui.OpenFileName(parent, "LithTech world dat file (*.dat)|*.dat", {});
    if (!chosen.empty()) {
        box->setText(ToQ("..\\rez\\worlds\\" + FileNameOf(chosen)));
        box->setText(box->text().chopped(std::min<qsizetype>(4, box->text().size())));
    }
}

void ChooseRezFileInto(clsModalUi& ui, QWidget* parent, const char* filter, QLineEdit* box) {
    const std::string chosen = ui.OpenFileName(parent, filter, {});
    if (!chosen.empty()) {
        SetBaseFolderFrom(chosen);
        box->setText(ToQ("..\\rez\\" + FileNameOf(chosen)));
    }
}

}  // namespace toblins
