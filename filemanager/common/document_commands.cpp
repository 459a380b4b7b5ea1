#include "filemanager/common/document_commands.h"

#include "filemanager/common/paths.h"

namespace toblins {

void OpenChosenDocument(clsModalUi& ui, QWidget* parent, const clsDocumentFileTexts& texts,
                        const std::function<void(const std::string& fileName)>& open)
{
    const std::string chosen = ui.OpenFileName(parent, texts.filter, {});
    if (chosen.empty()) {
        return;
    }
    SetBaseFolderFrom(chosen);
    open(FileNameOf(chosen));
}

bool SaveUnderChosenName(clsModalUi& ui, QWidget* parent, const clsDocumentFileTexts& texts,
                         std::string& fileName,
                         const std::function<bool(const std::string& path)>& save)
{
    const std::string chosen = ui.SaveFileName(parent, texts.filter, fileName, texts.extension);
    if (chosen.empty()) {
        return false;
    }
    if (!save(chosen)) {
        ui.ShowMessage(parent, texts.saveFailed);
        return false;
    }
    fileName = FileNameOf(chosen);
    return true;
}

}  // namespace toblins
