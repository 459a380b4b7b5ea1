#include "filemanager/common/document_commands.h"

#include "filemanager/common/paths.h"
#include "filemanager/common/window_helpers.h"
#include "filerules/file_replace.h"

#include <QLineEdit>

#include <algorithm>

namespace toblins {

void OpenChosenDocument(clsModalUi& ui, QWidget* parent, const clsDocumentFileTexts& texts,
                        const std::function<void(const std::string& fileName)>& open) {
    const std::string chosen = ui.OpenFileName(parent, texts.filter, {});
    if (chosen.empty()) {
        return;
    }
    SetBaseFolderFrom(chosen);
    open(FileNameOf(chosen));
}

bool SaveUnderChosenName(clsModalUi& ui, QWidget* parent, const clsDocumentFileTexts& texts,
                         std::string& fileName,
                         const std::function<bool(const std::string& path)>& save) {
    const std::string chosen = ui.SaveFileName(parent, texts.filter, fileName, texts.extension);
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
    fileName = FileNameOf(chosen);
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
