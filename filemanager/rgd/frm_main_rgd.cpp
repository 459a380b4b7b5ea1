/*
 * Runs the window that edits one performance descriptor: a title, a main world and a list of
 * scenes, each with a name and an SSF file. The text boxes write every change straight into
 * `doc_`, and ShowDocument and ShowScene carry the values the other way. Line i of the list stands
 * for scene i of the document, so code that adds or removes a scene has to change both. `doc_` is
 * empty until a document is started or opened, and the editing groups stay disabled until then.
 * `unsaved_` is asked before a document is dropped and told after each new, opened or saved one.
 */
#include "filemanager/rgd/frm_main_rgd.h"

#include "filemanager/common/unsaved_work.h"

#include <QCloseEvent>

#include "filemanager/common/document_commands.h"
#include "filemanager/common/editor_switch.h"
#include "filemanager/common/modal_ui.h"
#include "filemanager/common/paths.h"
#include "filemanager/common/window_helpers.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace toblins {
namespace {

// Opening and saving share these texts, so both offer the same file filter and extension.
constexpr clsDocumentFileTexts kRgdFile = {"Toblin Performance Descriptor Files (*.rgd)|*.rgd",
                                           ".rgd", "Cannot open the RGD file ",
                                           "Cannot save RGD file"};

}  // namespace

// The order matters: ConnectEdits needs the boxes and the list from BuildControls, and
// SetDocumentControlsEnabled also needs the Save entry from BuildMenus.
frmMainRGD::frmMainRGD(clsModalUi& ui, clsEditorSwitch& editors, QWidget* parent)
    : QMainWindow(parent), ui_(ui), editors_(editors) {
    setObjectName(QStringLiteral("frmMainRGD"));
    baseCaption_ = QStringLiteral("Toblin Performance Descriptor Manager");
    setWindowTitle(baseCaption_);
    BuildControls();
    BuildMenus();
    ConnectEdits();
    // The callbacks capture the window, not its values, so they see the file name and document of
    // the moment they are called.
    unsaved_ = new clsUnsavedWork(
        *this, ui_, SavedStateOf(doc_), [this] { return fileName_; }, [this] { SaveCommand(); },
        [this] { UpdateCaption(); });
    SetDocumentControlsEnabled(false);
    // Disabled on its own account, so enabling the surrounding scenes group does not enable it;
    // that waits until a scene is selected.
    sceneGroup_->setEnabled(false);
}

frmMainRGD::~frmMainRGD() = default;

void frmMainRGD::BuildControls() {
    auto* client = new QWidget(this);
    setCentralWidget(client);
    auto* layout = new QVBoxLayout(client);

    generalGroup_ = new QGroupBox(QStringLiteral("General information"), client);
    generalGroup_->setObjectName(QStringLiteral("Frame1"));
    auto* general = new QGridLayout(generalGroup_);
    general->addWidget(new QLabel(QStringLiteral("Title"), generalGroup_), 0, 0);
    txtTitle_ = new QLineEdit(generalGroup_);
    txtTitle_->setObjectName(QStringLiteral("txtTitle"));
    general->addWidget(txtTitle_, 0, 1, 1, 2);
    general->addWidget(new QLabel(QStringLiteral("Main world"), generalGroup_), 1, 0);
    txtWorld_ = new QLineEdit(generalGroup_);
    txtWorld_->setObjectName(QStringLiteral("txtWorld"));
    general->addWidget(txtWorld_, 1, 1);
    auto* command5 = NewBrowseButton(generalGroup_, "Command5");
    general->addWidget(command5, 1, 2);
    layout->addWidget(generalGroup_);

    scenesGroup_ = new QGroupBox(QStringLiteral("Scenes"), client);
    scenesGroup_->setObjectName(QStringLiteral("Frame2"));
    auto* scenes = new QVBoxLayout(scenesGroup_);
    lstScenes_ = new QListWidget(scenesGroup_);
    lstScenes_->setObjectName(QStringLiteral("lstScenes"));
    lstScenes_->setFont(ListFont());
    lstScenes_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Room for 64 characters: 33 for the name column and 31 for the SSF file. The font must be set
    // before this line, as the width is measured with it.
    lstScenes_->setMinimumWidth(lstScenes_->fontMetrics().horizontalAdvance(QString(64, '0')));
    // The 33 must agree with the column at which SceneLine starts the SSF file.
    scenes->addWidget(MakeColumnHeadings(
        scenesGroup_, lstScenes_, {{QStringLiteral("Name"), 0}, {QStringLiteral("SSF File"), 33}}));
    scenes->addWidget(lstScenes_, 1);
    auto* command1 = new QPushButton(QStringLiteral("Add scene..."), scenesGroup_);
    command1->setObjectName(QStringLiteral("Command1"));
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(command1);
    addRow->addStretch(1);
    scenes->addLayout(addRow);

    sceneGroup_ = new QGroupBox(scenesGroup_);
    sceneGroup_->setObjectName(QStringLiteral("Frame3"));
    auto* scene = new QGridLayout(sceneGroup_);
    scene->addWidget(new QLabel(QStringLiteral("Name:"), sceneGroup_), 0, 0);
    txtName_ = new QLineEdit(sceneGroup_);
    txtName_->setObjectName(QStringLiteral("txtName"));
    scene->addWidget(txtName_, 0, 1, 1, 2);
    scene->addWidget(new QLabel(QStringLiteral("SSF File:"), sceneGroup_), 1, 0);
    txtSSF_ = new QLineEdit(sceneGroup_);
    txtSSF_->setObjectName(QStringLiteral("txtSSF"));
    // Read-only stops typing but not setText, so a file chosen with the browse button still
    // reaches the scene through textChanged.
    txtSSF_->setReadOnly(true);
    scene->addWidget(txtSSF_, 1, 1);
    auto* command3 = NewBrowseButton(sceneGroup_, "Command3");
    scene->addWidget(command3, 1, 2);
    scenes->addWidget(sceneGroup_);
    layout->addWidget(scenesGroup_, 1);

    connect(command1, &QPushButton::clicked, this, &frmMainRGD::AddScene);
    connect(command3, &QPushButton::clicked, this,
            [this] { ChooseRezFileInto(ui_, this, "Stage Scene Files (*.ssf)|*.ssf", txtSSF_); });
    connect(command5, &QPushButton::clicked, this,
            [this] { ChooseWorldInto(ui_, this, txtWorld_); });
    // Lets eventFilter see the list's key presses before the list handles them.
    lstScenes_->installEventFilter(this);
}

void frmMainRGD::BuildMenus() {
    QMenu* menFile = AddMenu(this, "menFile", "File");
    AddMenuItem(menFile, "menNewRGD", "&New Toblin Performance Descriptor", this,
                [this] { NewRGD(); });
    AddMenuItem(menFile, "menOpenRGD", "&Open Toblin Performance Descriptor", this,
                [this] { OpenCommand(); });
    // Kept in a member because it is enabled and disabled together with the document's controls.
    menSaveRGD_ = AddMenuItem(menFile, "menSaveRGD", "&Save Toblin Performance Descriptor", this,
                              [this] { SaveCommand(); });
    menFile->addSeparator();
    AddMenuItem(menFile, "menExit", "&Exit", this, [this] { editors_.ExitAll(); });
    QMenu* menScene = AddMenu(this, "menScene", "Scene");
    AddMenuItem(menScene, "menDeleteScene", "&Delete", this, [this] { DeleteScene(); });
    menScene->addSeparator();
    AddMenuItem(menScene, "menEditSSF", "&Edit SSF File", this, [this] { EditSSF(); });
    QMenu* menTools = AddMenu(this, "menTools", "Tools");
    AddMenuItem(menTools, "menSFFEditor", "SSF Manager", this,
                [this] { editors_.ShowSSFEditor(); });
    AddMenuItem(menTools, "menRGMEditor", "RGM Manager", this,
                [this] { editors_.ShowRGMEditor(); });
    // The entries are found by object name, so they must all have been added by now.
    SetFileShortcuts(this, "menNewRGD", "menOpenRGD", "menSaveRGD", "menExit");
}

// textChanged fires for setText as well as for typing, so these handlers also run while a document
// or scene is being shown. They therefore check that there is a document before writing.
void frmMainRGD::ConnectEdits() {
    connect(txtTitle_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (doc_) {
            doc_->SetTitle(FromQ(text));
        }
    });
    connect(txtWorld_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (doc_) {
            doc_->SetMainWorld(FromQ(text));
        }
    });
    // `field` says which string of the scene a box edits. It is captured by value, since the
    // handler outlives this call, while the row is looked up at each change so that the text goes
    // to the scene selected then.
    auto bindScene = [this](QLineEdit* box, std::string clsScene::*field) {
        connect(box, &QLineEdit::textChanged, this, [this, field](const QString& text) {
            const int row = SelectedRow(lstScenes_);
            if (doc_ && row >= 0 && row < doc_->NumScenes()) {
                doc_->Scenes(row).*field = FromQ(text);
                UpdateSceneLine(row);
            }
        });
    };
    bindScene(txtName_, &clsScene::Name);
    bindScene(txtSSF_, &clsScene::SSF);
    connect(lstScenes_, &QListWidget::itemSelectionChanged, this, [this] {
        const int row = SelectedRow(lstScenes_);
        // Clearing the selection also raises this signal, with row -1, and there is no scene to
        // show for it.
        if (row >= 0) {
            ShowScene(row);
            sceneGroup_->setEnabled(true);
        }
    });
}

void frmMainRGD::SetDocumentControlsEnabled(bool enabled) {
    generalGroup_->setEnabled(enabled);
    scenesGroup_->setEnabled(enabled);
    menSaveRGD_->setEnabled(enabled);
}

// Builds the caption anew from `baseCaption_` each time, so the mark for unsaved changes never
// piles up.
void frmMainRGD::UpdateCaption() {
    QString caption = CaptionWithFileName(baseCaption_, fileName_);
    if (unsaved_ != nullptr && unsaved_->IsModified())
        caption += QString::fromLatin1(kUnsavedMark);
    setWindowTitle(caption);
}

void frmMainRGD::NewRGD() {
    // Asked while the old document, its name and its folder are still in place, because the save
    // callback given to `unsaved_` works on them.
    if (!unsaved_->MayDropChanges("starting a new document"))
        return;
    doc_ = std::make_unique<clsRGD>();
    ShowDocument();
    fileName_.clear();
    folder_.clear();
    // Comes after ShowDocument, whose setText calls write into the new document, and before
    // UpdateCaption, which reads the modified state.
    unsaved_->MarkSaved();
    UpdateCaption();
    SetDocumentControlsEnabled(true);
}

// False means that the changes were kept or that the file did not load; in both cases the current
// document, name and folder stay as they were.
bool frmMainRGD::OpenRGD(const std::string& strFileName) {
    if (!unsaved_->MayDropChanges("opening another document"))
        return false;
    // Loaded into a local first, so that a failure does not cost the document that is open.
    auto doc = LoadDocumentOrTell<clsRGD>(ui_, this, kRgdFile, BaseFolder() + strFileName);
    if (!doc) {
        return false;
    }
    // Must precede ShowDocument, which reads `doc_` and whose text changes are written back into
    // it.
    doc_ = std::move(doc);
    fileName_ = FileNameOf(strFileName);
    folder_ = FolderOf(BaseFolder() + strFileName);
    ShowDocument();
    SetDocumentControlsEnabled(true);
    unsaved_->MarkSaved();
    UpdateCaption();
    return true;
}

void frmMainRGD::OpenCommand() {
    OpenChosenDocument(ui_, this, kRgdFile, [this](const std::string& name) { OpenRGD(name); });
}

void frmMainRGD::SaveCommand() {
    // Without a document nothing is asked or written. A false result from the save leaves the
    // document marked as it was.
    if (doc_ && SaveUnderChosenName(ui_, this, kRgdFile, folder_, fileName_,
                                    [this](const std::string& path) { return doc_->Save(path); })) {
        unsaved_->MarkSaved();
        UpdateCaption();
    }
}

// Needs a document. The list is refilled from it line by line, which sets up the match between
// rows and scene indexes.
void frmMainRGD::ShowDocument() {
    txtTitle_->setText(ToQ(doc_->Title()));
    txtWorld_->setText(ToQ(doc_->MainWorld()));
    // Deselected before the lines go, so that no row of the old list is looked up among the new
    // document's scenes.
    SelectRow(lstScenes_, -1);
    lstScenes_->clear();
    for (int i = 0; i < doc_->NumScenes(); ++i) {
        lstScenes_->addItem(SceneLine(i));
    }
}

QString frmMainRGD::SceneLine(int index) const {
    const clsScene& scene = doc_->Scenes(index);
    // The name is cut to 32 characters and padded to 33, so at least one blank precedes the file:
    // "Intro" gets 28 blanks, and a name of 40 characters loses its last 8 and gets one.
    return PadTo(ToQ(scene.Name).left(32), 33) + ToQ(scene.SSF);
}

// The line must already exist, as `item` gives null for a row outside the list.
void frmMainRGD::UpdateSceneLine(int index) {
    lstScenes_->item(index)->setText(SceneLine(index));
}

void frmMainRGD::ShowScene(int index) {
    // A copy, because each setText below can run the handler that writes into this same scene.
    const clsScene shown = doc_->Scenes(index);
    txtSSF_->setText(ToQ(shown.SSF));
    txtName_->setText(ToQ(shown.Name));
}

void frmMainRGD::AddScene() {
    if (!doc_) {
        return;
    }
    // The scene goes into the document first, then its line into the list, then the selection,
    // whose handler reads the scene. With two scenes before, the new one has index 2 in both.
    doc_->AddScene(clsScene());
    lstScenes_->addItem(SceneLine(doc_->NumScenes() - 1));
    SelectRow(lstScenes_, doc_->NumScenes() - 1);
}

void frmMainRGD::DeleteScene() {
    const int row = SelectedRow(lstScenes_);
    // The menu entry and the Delete key can both arrive with no document or no selected scene, so
    // this is checked here.
    if (!doc_ || row < 0 || row >= doc_->NumScenes()) {
        return;
    }
    doc_->DeleteScene(row);
    // Cleared first, so that the list does not select a neighbour while the line goes.
    SelectRow(lstScenes_, -1);
    // `takeItem` hands the line over to the caller, who has to delete it.
    delete lstScenes_->takeItem(row);
    // Cleared again in case the list made another line current when this one went, so a repeated
    // Delete does not remove the next scene.
    SelectRow(lstScenes_, -1);
}

void frmMainRGD::EditSSF() {
    const int row = SelectedRow(lstScenes_);
    if (doc_ && row >= 0 && row < doc_->NumScenes()) {
        // Only the file name is passed on, without any folder part of the scene's text. The SSF
        // window comes up below even when no scene is selected.
        editors_.OpenSSF(FileNameOf(doc_->Scenes(row).SSF));
    }
    editors_.ShowSSFEditor();
}

bool frmMainRGD::eventFilter(QObject* watched, QEvent* event) {
    // The event type is tested before the cast, which is valid only for key events. Returning true
    // keeps the Delete key from the list itself; everything else takes the normal way.
    if (watched == lstScenes_ && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        DeleteScene();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

bool frmMainRGD::IsModified() const {
    return unsaved_->IsModified();
}

bool frmMainRGD::MayDropDocument() {
    return unsaved_->MayDropChanges("closing");
}

void frmMainRGD::closeEvent(QCloseEvent* event) {
    if (!MayDropDocument()) {
        // Ignoring the event keeps the window open with its document; otherwise the base class
        // carries on with the close.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

}  // namespace toblins
