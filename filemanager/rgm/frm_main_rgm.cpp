/*
 * Runs the window in which a puppet mapping is edited: the constructor builds the controls, menus
 * and connections, and New or Open then supplies the document. Both prepare the document and its
 * model scan in locals and move them into the members only once they are accepted, so a refused
 * one leaves the window as it was. After that the lists and the document run in parallel: row i of
 * lstJoints_ is joint i and row i of lstAnimations_ is animation i, so additions and deletions
 * must touch both. ShowDocument and ShowJoint carry values into the controls, and the handlers
 * from ConnectEdits carry edits back. Filling the path boxes also writes to the document, so
 * MarkSaved has to come after ShowDocument.
 */
#include "filemanager/rgm/frm_main_rgm.h"

#include "filemanager/common/unsaved_work.h"

#include <QCloseEvent>

#include "filemanager/common/document_commands.h"
#include "filemanager/common/editor_switch.h"
#include "filemanager/common/modal_ui.h"
#include "filemanager/common/number_box.h"
#include "filemanager/common/paths.h"
#include "filemanager/common/pixel_layout.h"
#include "filemanager/common/window_helpers.h"
#include "filemanager/rgm/frm_new_rgm.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <charconv>

namespace toblins {
namespace {

// The open failure text ends in a space because the path is appended directly to it, as OpenRGM
// does for a refused animation id.
constexpr clsDocumentFileTexts kRgmFile = {"Toblin Master Files (*.rgm)|*.rgm", ".rgm",
                                           "Cannot open the RGM file ", "Cannot save RGM file"};
// Appended by FillModelLists when a model could be scanned but gave no animations or no nodes.
constexpr const char* kTryModelEdit =
    "Try opening the .lta file in ModelEdit and save it from there.";

// The path with its last character replaced: a model's binary (.ltb) and text (.lta) forms
// differ only there.
std::string WithLastChar(std::string path, char last) {
    // back() on an empty string is undefined, so an empty path passes through unchanged. "dog.ltb"
    // with 'a' becomes "dog.lta".
    if (!path.empty()) {
        path.back() = last;
    }
    return path;
}

// A full path as the window shows it. The document's model, texture and icon paths are the base
// folder followed by a path as the file stores it (..\models\dog.ltb); shown so, with its
// backslashes, it would not name the file on this system. It is shown as the file that the
// editor actually opens: '/' as the separator, and the letter case found on disk.
std::string ShownPath(const std::string& path) {
    return ResolveStoredPath(path);
}

// Checks every animation id of `doc` against the model's animation list and, when all fit,
// returns an empty text; otherwise a short description of the first one that does not.
std::string CheckAnimationIds(const clsRGM& doc, const std::vector<std::string>& modelAnimations) {
    // The first id that fails ends the check, in document order; a document without animations
    // passes.
    for (int i = 0; i < doc.NumAnimations(); ++i) {
        const std::string& id = doc.Animations(i).Id;
        std::size_t index = 0;
        // Parsing into an unsigned type refuses a sign, leading spaces and values too large for
        // it. "12x" does yield 12, but `end` then stops at the x, so the id is refused as well.
        const auto [end, error] = std::from_chars(id.data(), id.data() + id.size(), index);
        if (id.empty() || error != std::errc() || end != id.data() + id.size()) {
            return "The animation id \"" + id + "\" is not a number.";
        }
        // Ids count from 0: with 3 animations 0 to 2 fit and 3 is refused. A model without
        // animations refuses every id.
        if (index >= modelAnimations.size()) {
            return "The animation id " + id + " is beyond the model's " +
                   std::to_string(modelAnimations.size()) + " animations.";
        }
    }
    return {};
}

// A borderless box on the dialog-face background, for texts shown rather than typed.
void MakeFlat(QLineEdit* box) {
    // Without its frame the box would still show the white of an input field, so the window colour
    // is copied into the role that paints its background.
    box->setFrame(false);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    box->setPalette(palette);
}

}  // namespace

QString JointLine(const clsJoint& joint) {
    QString axes;
    for (const auto& [part, letter] :
         {std::pair{&joint.VectorX, 'X'}, std::pair{&joint.VectorY, 'Y'},
          std::pair{&joint.VectorZ, 'Z'}}) {
        // The test is on the number, not the text, so "0", "0.0" and "x" all count as no axis: a
        // vector of 0.5, x, -2e1 gives "XZ". The limits further on are pasted exactly as stored.
        if (LeadingNumber(*part) != 0.0) {
            axes += QLatin1Char(letter);
        }
    }
    return ToQ(joint.Description) + QStringLiteral(" (") + ToQ(joint.Node) + QStringLiteral(") ") +
           ToQ(joint.Action) + QLatin1Char(' ') + (axes.isEmpty() ? QStringLiteral("-") : axes) +
           QLatin1Char(' ') + ToQ(joint.Min) + QStringLiteral("..") + ToQ(joint.Max);
}

QString AnimationLine(const clsAnimation& animation) {
    // Neither part is checked: an empty name gives " (walk)", and an animation whose model could
    // not be read gives "Hello ()".
    return ToQ(animation.Name) + QStringLiteral(" (") + ToQ(animation.Anim) + QLatin1Char(')');
}

double LeadingNumber(const std::string& text) {
    // Anchored at the start but not at the end, so trailing text is ignored: "+3,4" gives 3 and
    // "2e" gives 2, because an exponent counts only with its digits. Being static, the pattern is
    // compiled once.
    static const QRegularExpression number(
        QStringLiteral(R"(^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?)"));
    const QRegularExpressionMatch match = number.match(ToQ(text));
    // The match includes any leading spaces, which are trimmed off before the conversion.
    return match.hasMatch() ? match.captured(0).trimmed().toDouble() : 0.0;
}

// The order matters: ConnectEdits needs the controls, SetDocumentControlsEnabled needs the Save
// action from BuildMenus, and the initial limit texts are set before any handler listens. unsaved_
// stays null until its own line, which UpdateCaption allows for.
frmMainRGM::frmMainRGM(clsModalUi& ui, clsEditorSwitch& editors, QWidget* parent)
    : QMainWindow(parent), ui_(ui), editors_(editors) {
    setObjectName(QStringLiteral("frmMainRGM"));
    baseCaption_ = QStringLiteral("Toblin Mapping Manager");
    setWindowTitle(baseCaption_);
    BuildControls();
    BuildMenus();
    ConnectEdits();
    unsaved_ = new clsUnsavedWork(
        *this, ui_, SavedStateOf(doc_), [this] { return fileName_; }, [this] { SaveCommand(); },
        [this] { UpdateCaption(); });
    SetDocumentControlsEnabled(false);
}

// Defined here and not in the header, because deleting the dialog held by unique_ptr needs the
// complete frmNewRGM, which the header only declares.
frmMainRGM::~frmMainRGM() = default;

// Positions and sizes are design pixels that px converts for this window. The object names are
// more than labels: the tests find the controls by them.
void frmMainRGM::BuildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("RGMClient"));
    const PixelLayout px(this);
    client->setFont(px.DialogFont());
    client->setFixedSize(px(554), px(576));
    setCentralWidget(client);

    auto* frame4 = new QGroupBox(QStringLiteral("General information"), client);
    frame4->setObjectName(QStringLiteral("Frame4"));
    px.Place(frame4, 0, 4, 553, 101);
    px.Place(px.Label(frame4, "Label10", "Name:"), 12, 16, 31, 13);
    txtName_ = new QLineEdit(frame4);
    txtName_->setObjectName(QStringLiteral("txtName"));
    QFont bold = client->font();
    bold.setBold(true);
    txtName_->setFont(bold);
    MakeFlat(txtName_);
    px.Place(txtName_, 60, 16, 417, 13);
    px.Place(px.Label(frame4, "Label9", "Model:"), 12, 36, 32, 13);
    txtModel_ = new QLineEdit(frame4);
    txtModel_->setObjectName(QStringLiteral("txtModel"));
    // The model path changes only through New or Open, since the scanned nodes and animations
    // belong to it.
    txtModel_->setReadOnly(true);
    MakeFlat(txtModel_);
    px.Place(txtModel_, 60, 36, 417, 13);
    px.Place(px.Label(frame4, "Label7", "Texture"), 12, 56, 36, 13);
    txtTexture_ = new QLineEdit(frame4);
    txtTexture_->setObjectName(QStringLiteral("txtTexture"));
    px.Place(txtTexture_, 12, 72, 201, 21);
    auto* command3 = px.Button(frame4, "Command3", "...");
    px.Place(command3, 216, 72, 21, 21);
    // Kept in a member for SetDocumentControlsEnabled. Command1 and Command2 need no such member:
    // they stay enabled, and their handlers return when there is no document.
    command3_ = command3;
    px.Place(px.Label(frame4, "Label8", "Bitmap"), 256, 56, 32, 13);
    txtBitmap_ = new QLineEdit(frame4);
    txtBitmap_->setObjectName(QStringLiteral("txtBitmap"));
    px.Place(txtBitmap_, 256, 72, 201, 21);
    auto* command4 = px.Button(frame4, "Command4", "...");
    px.Place(command4, 460, 72, 21, 21);
    command4_ = command4;

    auto* frame1 = new QGroupBox(QStringLiteral("Joints and Animations"), client);
    frame1->setObjectName(QStringLiteral("Frame1"));
    px.Place(frame1, 0, 108, 553, 465);
    const QFont listFont = [&] {
        QFont font = ListFont();
        font.setPixelSize(px(12));
        return font;
    }();
    auto makeList = [&](const char* name, int x, int y, int w, int h) {
        auto* list = new QListWidget(frame1);
        list->setObjectName(QString::fromUtf8(name));
        list->setFont(listFont);
        // MakeJoint, ShowJoint and the rename and delete commands work on one selected row, so the
        // lists must not allow several.
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        px.Place(list, x, y, w, h);
        return list;
    };
    px.Place(px.Label(frame1, "Label1", "Available nodes"), 12, 20, 75, 13);
    lstNodes_ = makeList("lstNodes", 12, 36, 137, 234);
    auto* command1 = px.Button(frame1, "Command1", "--->");
    px.Place(command1, 152, 40, 29, 25);

    auto* frame5 = new QGroupBox(QStringLiteral("Action"), frame1);
    frame5->setObjectName(QStringLiteral("Frame5"));
    px.Place(frame5, 196, 32, 89, 69);
    chkRotate_ = new QRadioButton(QStringLiteral("Rotate"), frame5);
    chkRotate_->setObjectName(QStringLiteral("chkRotate"));
    px.Place(chkRotate_, 12, 20, 65, 17);
    chkTranslate_ = new QRadioButton(QStringLiteral("Translate"), frame5);
    chkTranslate_->setObjectName(QStringLiteral("chkTranslate"));
    px.Place(chkTranslate_, 12, 40, 69, 17);
    // Keeps the two actions exclusive. Neither is checked at the start, and once one has been
    // clicked the user cannot get back to none, so MakeJoint only has to refuse the initial state.
    actionGroup_ = new QButtonGroup(this);
    actionGroup_->addButton(chkRotate_);
    actionGroup_->addButton(chkTranslate_);

    auto* frame2 = new QGroupBox(QStringLiteral("Limits"), frame1);
    frame2->setObjectName(QStringLiteral("Frame2"));
    px.Place(frame2, 196, 100, 89, 85);
    px.Place(px.Label(frame2, "Label4", "MIN"), 12, 28, 20, 13);
    // These limits are also what the first joint receives when the user leaves the boxes alone.
    txtMin_ = new QLineEdit(QStringLiteral("-90.0"), frame2);
    txtMin_->setObjectName(QStringLiteral("txtMin"));
    // Six characters may be typed; a longer stored limit is still shown whole.
    minBox_ = new clsNumberBox(txtMin_, QStringLiteral("MIN"), clsNumberBox::Kind::Decimal, ui_, 6);
    px.Place(txtMin_, 44, 24, 33, 21);
    px.Place(px.Label(frame2, "Label5", "MAX"), 12, 52, 23, 13);
    txtMax_ = new QLineEdit(QStringLiteral("90.0"), frame2);
    txtMax_->setObjectName(QStringLiteral("txtMax"));
    maxBox_ = new clsNumberBox(txtMax_, QStringLiteral("MAX"), clsNumberBox::Kind::Decimal, ui_, 6);
    px.Place(txtMax_, 44, 48, 33, 21);

    auto* frame3 = new QGroupBox(QStringLiteral("Vector"), frame1);
    frame3->setObjectName(QStringLiteral("Frame3"));
    px.Place(frame3, 196, 188, 89, 85);
    auto makeAxis = [&](const char* name, const char* text, int y) {
        auto* box = new QCheckBox(QString::fromUtf8(text), frame3);
        box->setObjectName(QString::fromUtf8(name));
        px.Place(box, 12, y, 41, 17);
        return box;
    };
    chkX_ = makeAxis("chkX", "X", 20);
    chkY_ = makeAxis("chkY", "Y", 40);
    chkZ_ = makeAxis("chkZ", "Z", 60);

    px.Place(px.Label(frame1, "Label3", "Joints enabled"), 292, 20, 68, 13);
    lstJoints_ = makeList("lstJoints", 292, 36, 249, 234);
    px.Place(px.Label(frame1, "Label2", "Available animations "), 12, 280, 99, 13);
    lstAnims_ = makeList("lstAnims", 12, 296, 137, 157);
    auto* command2 = px.Button(frame1, "Command2", "--->");
    px.Place(command2, 152, 296, 29, 25);
    px.Place(px.Label(frame1, "Label6", "Animations enabled"), 292, 280, 92, 13);
    lstAnimations_ = makeList("lstAnimations", 292, 296, 249, 157);

    // Called after the labels have been created, because it is handed only their common parent.
    LetLabelsRunOn(client);

    connect(command1, &QPushButton::clicked, this, &frmMainRGM::MakeJoint);
    connect(command2, &QPushButton::clicked, this, &frmMainRGM::EnableAnimation);
    connect(command3, &QPushButton::clicked, this, [this] {
        // A cancelled dialog returns an empty path and leaves the box alone. Otherwise setText
        // fires textChanged, and the handler in ConnectEdits stores the path.
        const std::string chosen = ui_.OpenFileName(this, "Texture Files (*.dtx)|*.dtx", {});
        if (!chosen.empty()) {
            txtTexture_->setText(ToQ(chosen));
        }
    });
    connect(command4, &QPushButton::clicked, this, [this] {
        const std::string chosen = ui_.OpenFileName(this, "Bitmap Files (*.bmp)|*.bmp", {});
        if (!chosen.empty()) {
            txtBitmap_->setText(ToQ(chosen));
        }
    });
    // The lists receive the key presses themselves, so F2 and Delete are caught in eventFilter.
    // Only these two lists have lines that can be renamed or deleted.
    lstJoints_->installEventFilter(this);
    lstAnimations_->installEventFilter(this);
}

// The joint and animation commands are not disabled while nothing is selected; each of their
// handlers checks the selection itself.
void frmMainRGM::BuildMenus() {
    QMenu* menFile = AddMenu(this, "menFile", "File");
    AddMenuItem(menFile, "menNewRGM", "&New Toblin Mapping", this, [this] { NewRGM(); });
    AddMenuItem(menFile, "menOpenRGM", "&Open Toblin Mapping", this, [this] { OpenCommand(); });
    menSaveRGM_ =
        AddMenuItem(menFile, "menSaveRGM", "&Save Toblin Mapping", this, [this] { SaveCommand(); });
    menFile->addSeparator();
    // Exit is handed to the editor switch instead of closing just this window.
    AddMenuItem(menFile, "menExit", "&Exit", this, [this] { editors_.ExitAll(); });

    QMenu* menJoint = AddMenu(this, "menJoint", "Joint");
    AddMenuItem(menJoint, "menRenameJoint", "&Rename", this, [this] { RenameJoint(); });
    AddMenuItem(menJoint, "menDeleteJoint", "&Delete", this, [this] { DeleteJoint(); });

    QMenu* menAnimation = AddMenu(this, "menAnimation", "Animation");
    AddMenuItem(menAnimation, "menRenameAnimation", "&Rename", this, [this] { RenameAnimation(); });
    AddMenuItem(menAnimation, "menDeleteAnimation", "&Delete", this, [this] { DeleteAnimation(); });

    QMenu* menTools = AddMenu(this, "menTools", "Tools");
    AddMenuItem(menTools, "menSFFEditor", "SFF Manager", this,
                [this] { editors_.ShowSSFEditor(); });
    AddMenuItem(menTools, "menRGDEditor", "RGD Manager", this,
                [this] { editors_.ShowRGDEditor(); });
    // Finds the actions by name, so it has to follow their creation.
    SetFileShortcuts(this, "menNewRGM", "menOpenRGM", "menSaveRGM", "menExit");
}

void frmMainRGM::ConnectEdits() {
    // textChanged also fires for setText from code, so the browse button and ShowDocument come
    // through here too. The document therefore receives the shown form of a path as soon as it is
    // displayed.
    connect(txtTexture_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (doc_) {
            doc_->SetTexture(FromQ(text));
        }
    });
    connect(txtBitmap_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (doc_) {
            doc_->SetIcon(FromQ(text));
        }
    });
    // A limit is stored only as a number; the box's guard tells the user otherwise.
    connect(txtMin_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // Three conditions guard the joint: one is selected, the text was not put there by
        // ShowJoint, and it is a number. Typing "30abc" stores "3" and "30" on the way but nothing
        // after that. With no joint selected the text just waits in the box for MakeJoint.
        if (clsJoint* joint = SelectedJoint(); joint && !showingJoint_ && minBox_->MayStore(text)) {
            joint->Min = FromQ(text);
            ShowJointLine();
        }
    });
    connect(txtMax_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (clsJoint* joint = SelectedJoint(); joint && !showingJoint_ && maxBox_->MayStore(text)) {
            joint->Max = FromQ(text);
            ShowJointLine();
        }
    });
    // Option buttons and check boxes act on the user's click only: showing a joint sets them
    // without writing anything back.
    connect(chkRotate_, &QRadioButton::clicked, this, [this] {
        // Without a selected joint the click only sets the action for the next MakeJoint.
        if (clsJoint* joint = SelectedJoint()) {
            joint->Action = "rotate";
            ShowJointLine();
        }
    });
    connect(chkTranslate_, &QRadioButton::clicked, this, [this] {
        if (clsJoint* joint = SelectedJoint()) {
            joint->Action = "translate";
            ShowJointLine();
        }
    });
    // A pointer to member lets one handler serve the three components. Both arguments are captured
    // by value because the handler outlives this call. Clicks store just "1.0" or "0.0", so a
    // loaded 0.5 survives until its box is clicked.
    auto connectAxis = [this](QCheckBox* box, std::string clsJoint::*axis) {
        connect(box, &QCheckBox::clicked, this, [this, box, axis] {
            if (clsJoint* joint = SelectedJoint()) {
                joint->*axis = box->isChecked() ? "1.0" : "0.0";
                ShowJointLine();
            }
        });
    };
    connectAxis(chkX_, &clsJoint::VectorX);
    connectAxis(chkY_, &clsJoint::VectorY);
    connectAxis(chkZ_, &clsJoint::VectorZ);

    connect(lstNodes_, &QListWidget::itemSelectionChanged, this, [this] {
        // The node and joint lists behave as one selection: choosing here clears the joints, and
        // ShowJoint clears the nodes. That clearing fires this signal again with row -1, and the
        // test ends the exchange there.
        if (SelectedRow(lstNodes_) >= 0) {
            SelectRow(lstJoints_, -1);
            // A node chosen for a new joint: the axes shown were another joint's, and the new
            // joint starts with only the ones ticked for it.
            if (axesShowAJoint_) {
                chkX_->setChecked(false);
                chkY_->setChecked(false);
                chkZ_->setChecked(false);
                // From here the ticks belong to the joint being prepared, so switching to another
                // node before making it keeps them.
                axesShowAJoint_ = false;
            }
        }
    });
    connect(lstJoints_, &QListWidget::itemSelectionChanged, this, [this] {
        const int row = SelectedRow(lstJoints_);
        // Losing the selection leaves the controls as they are; their values then serve the next
        // new joint.
        if (row >= 0) {
            ShowJoint(row);
        }
    });
}

// Off in the constructor and on from ShowDocument. Nothing switches them off again, because doc_
// is later replaced but never emptied.
void frmMainRGM::SetDocumentControlsEnabled(bool enabled) {
    txtTexture_->setEnabled(enabled);
    txtBitmap_->setEnabled(enabled);
    command3_->setEnabled(enabled);
    command4_->setEnabled(enabled);
    menSaveRGM_->setEnabled(enabled);
}

void frmMainRGM::ShowJointLine() {
    if (const clsJoint* joint = SelectedJoint()) {
        lstJoints_->item(SelectedRow(lstJoints_))->setText(JointLine(*joint));
    }
}

clsJoint* frmMainRGM::SelectedJoint() {
    const int row = SelectedRow(lstJoints_);
    // The range check matters while list and document disagree, as after OpenRGM has replaced doc_
    // but before the joint lines are rebuilt. The pointer leads into the document, so fetch it
    // anew after joints are added or deleted or the document is replaced.
    if (!doc_ || row < 0 || row >= doc_->NumJoints()) {
        return nullptr;
    }
    return &doc_->Joints(row);
}

// Called directly after fileName_ changes and also by clsUnsavedWork as its callback, so it must
// cope with having no document and with unsaved_ not yet being assigned.
void frmMainRGM::UpdateCaption() {
    if (!doc_) {
        setWindowTitle(baseCaption_);
        return;
    }
    QString caption = CaptionWithFileName(baseCaption_, fileName_);
    if (unsaved_ != nullptr && unsaved_->IsModified())
        caption += QString::fromLatin1(kUnsavedMark);
    setWindowTitle(caption);
}

void frmMainRGM::NewRGM() {
    if (!unsaved_->MayDropChanges("starting a new document"))
        return;
    // The dialog is kept after OK, so that the next New opens with the texts entered last.
    if (!newDialog_) {
        newDialog_ = std::make_unique<frmNewRGM>(ui_, this);
    }
    // A kept dialog still holds true from its last OK; without the reset, cancelling it would
    // create a document.
    newDialog_->blnOk = false;
    ui_.RunDialog(*newDialog_);
    if (!newDialog_->blnOk) {
        // Cancel discards the dialog, so that the next New starts with empty texts.
        newDialog_.reset();
        return;
    }
    // Built aside, so that a model that cannot be scanned costs the user nothing of the open
    // document.
    auto doc = std::make_unique<clsRGM>();
    doc->SetName(FromQ(newDialog_->RGMName()));
    const std::string lta = FromQ(newDialog_->ModelPath());
    // The document names the binary form while the scan reads the text form: "puppet.lta" is
    // stored as "puppet.ltb".
    doc->SetModel(WithLastChar(lta, 'b'));
    clsModelScan scan;
    if (!scan.ScanModel(lta)) {
        ui_.ShowMessage(this, "Cannot open the model " + ShownPath(lta));
        return;
    }
    // The point of no return. ltaFile_ and scan_ must be set before FillModelLists, which reads
    // both.
    doc_ = std::move(doc);
    ltaFile_ = lta;
    scan_ = std::move(scan);
    // With no name and folder the caption shows "<no name>", and Save starts without a proposed
    // file.
    fileName_.clear();
    folder_.clear();
    FillModelLists();
    ShowDocument();
    // Filling the texture and bitmap boxes wrote to the document, so the saved state is taken only
    // now; taken earlier, a fresh document could count as changed.
    unsaved_->MarkSaved();
    UpdateCaption();
}

bool frmMainRGM::OpenRGM(const std::string& name) {
    if (!unsaved_->MayDropChanges("opening another document"))
        return false;
    // `name` is always looked up in the base folder, even when the user picked it from another
    // one.
    const std::string path = BaseFolder() + name;
    // A failure has already been reported to the user when this returns null.
    auto doc = LoadDocumentOrTell<clsRGM>(ui_, this, kRgmFile, path);
    if (!doc) {
        return false;
    }
    const std::string lta = WithLastChar(doc->Model(), 'a');
    clsModelScan scan;
    // A failed scan does not refuse the file: the mapping still opens, but without the model's
    // names.
    const bool scanned = scan.ScanModel(lta);
    if (scanned) {
        // Every animation id must index the model's animation list; otherwise nothing of the
        // file is taken and the window keeps its previous document, lists and caption.
        const std::string error = CheckAnimationIds(*doc, scan.ModelAnimations());
        if (!error.empty()) {
            ui_.ShowMessage(this, kRgmFile.openFailed + path + "\n" + error + "\n" +
                                      "Please check that the model file has not changed");
            return false;
        }
        for (int i = 0; i < doc->NumAnimations(); ++i) {
            clsAnimation& animation = doc->Animations(i);
            // stoul cannot throw here, since CheckAnimationIds has accepted every id. The model's
            // name is looked up by index, so id "2" in a model with idle, walk and wave gives
            // "wave".
            animation.Anim = scan.ModelAnimations()[std::stoul(animation.Id)];
        }
    }
    doc_ = std::move(doc);
    ltaFile_ = lta;
    fileName_ = FileNameOf(name);
    folder_ = FolderOf(path);
    if (scanned) {
        scan_ = std::move(scan);
        FillModelLists();
        ShowDocument();
    } else {
        // The lists of the previous model do not belong to this one: offer no nodes or
        // animations of another model.
        scan_ = clsModelScan();
        lstAnims_->clear();
        lstNodes_->clear();
        // Shown before the message, so that the window already matches the new document while the
        // user reads it.
        ShowDocument();
        ui_.ShowMessage(this, "Cannot open the model " + ShownPath(lta));
    }
    unsaved_->MarkSaved();
    UpdateCaption();
    return true;
}

void frmMainRGM::OpenCommand() {
    // The result of OpenRGM is dropped, because it has told the user about any failure.
    OpenChosenDocument(ui_, this, kRgmFile, [this](const std::string& name) { OpenRGM(name); });
}

void frmMainRGM::SaveCommand() {
    // Unlike the other editors, the chosen folder becomes the base folder before the save, so
    // that the mapping's paths are stored relative to it.
    if (doc_ && SaveUnderChosenName(ui_, this, kRgmFile, folder_, fileName_,
                                    [this](const std::string& path) {
                                        // This sets the base folder only while there is none:
                                        // after a first save into show/, a save into other/ still
                                        // leaves show/ as the base.
                                        SetBaseFolderFrom(path);
                                        return doc_->Save(path);
                                    })) {
        // Reached only after a successful write. A cancelled or failed save keeps the old name and
        // the mark for unsaved changes.
        unsaved_->MarkSaved();
        UpdateCaption();
    }
}

void frmMainRGM::FillModelLists() {
    const std::string noModel =
        "Cannot open the model " + ShownPath(ltaFile_) + ". " + kTryModelEdit;
    lstAnims_->clear();
    // The rows must keep the model's order, because EnableAnimation stores the row number as the
    // animation's id.
    for (const std::string& animation : scan_.ModelAnimations()) {
        lstAnims_->addItem(ToQ(animation));
    }
    // Returns before the node list is touched, so that list keeps its rows and the user sees one
    // message, not two.
    if (scan_.ModelAnimations().empty()) {
        ui_.ShowMessage(this, noModel);
        return;
    }
    lstNodes_->clear();
    for (const std::string& node : scan_.ModelNodes()) {
        lstNodes_->addItem(ToQ(node));
    }
    if (scan_.ModelNodes().empty()) {
        ui_.ShowMessage(this, noModel);
    }
}

// Requires doc_ and makes the window agree with it. Rebuilding the lists leaves no joint selected,
// and the limit boxes keep what they last held.
void frmMainRGM::ShowDocument() {
    SetDocumentControlsEnabled(true);
    txtModel_->setText(ToQ(ShownPath(doc_->Model())));
    txtName_->setText(ToQ(doc_->Name()));
    txtBitmap_->setText(ToQ(ShownPath(doc_->Icon())));
    txtTexture_->setText(ToQ(ShownPath(doc_->Texture())));
    lstAnimations_->clear();
    for (int i = 0; i < doc_->NumAnimations(); ++i) {
        lstAnimations_->addItem(AnimationLine(doc_->Animations(i)));
    }
    lstJoints_->clear();
    for (int i = 0; i < doc_->NumJoints(); ++i) {
        lstJoints_->addItem(JointLine(doc_->Joints(i)));
    }
}

// Brings the controls to the joint's values without changing the joint. An action other than
// "rotate" is displayed as Translate, yet stays in the joint as it was until the user clicks one
// of the buttons.
void frmMainRGM::ShowJoint(int index) {
    if (!doc_ || index < 0 || index >= doc_->NumJoints()) {
        return;
    }
    const clsJoint& joint = doc_->Joints(index);
    // The joint is already the selected one, so without this flag the text handlers would treat
    // the limits being shown as typed edits.
    showingJoint_ = true;
    SelectRow(lstNodes_, -1);
    (joint.Action == "rotate" ? chkRotate_ : chkTranslate_)->setChecked(true);
    // Goes through the number box instead of setText, so that a stored limit such as "-90.00001"
    // is not cut to the six characters allowed for typing.
    maxBox_->Show(ToQ(joint.Max));
    minBox_->Show(ToQ(joint.Min));
    chkX_->setChecked(LeadingNumber(joint.VectorX) != 0.0);
    chkY_->setChecked(LeadingNumber(joint.VectorY) != 0.0);
    chkZ_->setChecked(LeadingNumber(joint.VectorZ) != 0.0);
    axesShowAJoint_ = true;
    showingJoint_ = false;
}

void frmMainRGM::MakeJoint() {
    const int node = SelectedRow(lstNodes_);
    // Without a document, a node or an action it returns silently, before any prompt.
    if (!doc_ || node < 0 || (!chkRotate_->isChecked() && !chkTranslate_->isChecked())) {
        return;
    }
    clsJoint joint;
    joint.Node = FromQ(lstNodes_->item(node)->text());
    joint.Action = chkRotate_->isChecked() ? "rotate" : "translate";
    // Takes the last accepted number, not the text in the box: with "low" typed over "-45.5", the
    // joint gets "-45.5".
    joint.Max = FromQ(maxBox_->Kept());
    joint.Min = FromQ(minBox_->Kept());
    joint.VectorX = chkX_->isChecked() ? "1.0" : "0.0";
    joint.VectorY = chkY_->isChecked() ? "1.0" : "0.0";
    joint.VectorZ = chkZ_->isChecked() ? "1.0" : "0.0";
    const std::string answer =
        ui_.AskText(this, "Name of the joint", joint.Action + " " + joint.Node);
    // The prompt proposes a text such as "rotate Head"; an empty answer still makes the joint,
    // under the name "No Name".
    joint.Description = answer.empty() ? "No Name" : answer;
    doc_->AddJoint(joint);
    lstJoints_->addItem(JointLine(doc_->Joints(doc_->NumJoints() - 1)));
    // The ticks now belong to the finished joint, so choosing the next node clears them. Pressing
    // the button again without choosing a node reuses them.
    axesShowAJoint_ = true;
}

void frmMainRGM::EnableAnimation() {
    const int row = SelectedRow(lstAnims_);
    if (!doc_ || row < 0) {
        return;
    }
    clsAnimation animation;
    // The id is the row in the model's list, so "wave" in row 2 is stored as "2". The same
    // animation may be added repeatedly.
    animation.Id = std::to_string(row);
    animation.Anim = FromQ(lstAnims_->item(row)->text());
    // Unlike a joint's name, an empty answer is stored as it is.
    animation.Name = ui_.AskText(this, "Name of the animation", animation.Anim);
    doc_->AddAnimation(animation);
    lstAnimations_->addItem(AnimationLine(animation));
}

void frmMainRGM::RenameJoint() {
    clsJoint* joint = SelectedJoint();
    if (!joint) {
        return;
    }
    const int row = SelectedRow(lstJoints_);
    const std::string answer = ui_.AskText(this, "Name of the joint", joint->Description);
    // An empty answer keeps the old description.
    if (!answer.empty()) {
        joint->Description = answer;
        lstJoints_->item(row)->setText(JointLine(*joint));
    }
}

void frmMainRGM::RenameAnimation() {
    const int row = SelectedRow(lstAnimations_);
    if (!doc_ || row < 0 || row >= doc_->NumAnimations()) {
        return;
    }
    clsAnimation& animation = doc_->Animations(row);
    const std::string answer = ui_.AskText(this, "Name of the animation", animation.Name);
    // Here too an empty answer changes nothing, so a name can be empty from EnableAnimation but
    // not be emptied later.
    if (!answer.empty()) {
        animation.Name = answer;
        lstAnimations_->item(row)->setText(AnimationLine(animation));
    }
}

void frmMainRGM::DeleteJoint() {
    const int row = SelectedRow(lstJoints_);
    if (!doc_ || row < 0 || row >= doc_->NumJoints()) {
        return;
    }
    // The document goes first: by the time a neighbouring row is selected and shown, the joints
    // behind the deleted one have moved up and row and index agree again.
    doc_->DeleteJoint(row);
    // Cleared first, so that the list does not select a neighbour while the line goes.
    SelectRow(lstJoints_, -1);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete lstJoints_->takeItem(row);
    // Deleting row 2 selects row 1, which ShowJoint then displays; deleting row 0 gives -1 and
    // leaves nothing selected.
    SelectRow(lstJoints_, row - 1);
}

void frmMainRGM::DeleteAnimation() {
    const int row = SelectedRow(lstAnimations_);
    if (!doc_ || row < 0 || row >= doc_->NumAnimations()) {
        return;
    }
    doc_->DeleteAnimation(row);
    // The same order as in DeleteJoint: document, selection, line, then the row before.
    SelectRow(lstAnimations_, -1);
    delete lstAnimations_->takeItem(row);
    SelectRow(lstAnimations_, row - 1);
}

bool frmMainRGM::eventFilter(QObject* watched, QEvent* event) {
    // The cast below is valid only for key events, so the type is tested first. Returning true
    // keeps the list from handling the key as well; other keys take the normal route.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (watched == lstJoints_ && key == Qt::Key_F2) {
            RenameJoint();
            return true;
        }
        if (watched == lstJoints_ && key == Qt::Key_Delete) {
            DeleteJoint();
            return true;
        }
        if (watched == lstAnimations_ && key == Qt::Key_F2) {
            RenameAnimation();
            return true;
        }
        if (watched == lstAnimations_ && key == Qt::Key_Delete) {
            DeleteAnimation();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool frmMainRGM::IsModified() const {
    return unsaved_->IsModified();
}

bool frmMainRGM::MayDropDocument() {
    // "closing" completes the question put to the user; closeEvent asks through here, so both ways
    // use the same words.
    return unsaved_->MayDropChanges("closing");
}

void frmMainRGM::closeEvent(QCloseEvent* event) {
    if (!MayDropDocument()) {
        // An ignored close event keeps the window open with its document.
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

}  // namespace toblins
