/*
 * Lets the user edit one stage scene: its general fields and its lists of puppets, sounds and
 * cameras. A change in a box goes straight into doc_ and redraws the list line of the selected
 * item; selecting a line goes the other way and fills the boxes from the item. Row n of a list
 * stands for item n of the document, so additions and deletions must change both. doc_ is null
 * until the first New or successful Open, and handlers that can run earlier test for that.
 * unsaved_ is asked before a document is dropped and told after each load or save.
 */
#include "filemanager/ssf/frm_main_ssf.h"

#include "filemanager/common/unsaved_work.h"

#include <QCloseEvent>

#include "filemanager/common/document_commands.h"
#include "filemanager/common/editor_switch.h"
#include "filemanager/common/modal_ui.h"
#include "filemanager/common/number_box.h"
#include "filemanager/common/paths.h"
#include "filemanager/common/window_helpers.h"

#include <QAction>
#include <QButtonGroup>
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
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <tuple>

namespace toblins {
namespace {

constexpr const char* kRgmFilter = "Toblin Master Files (*.rgm)|*.rgm";
constexpr clsDocumentFileTexts kSsfFile = {"Stage Scene Files (*.ssf)|*.ssf", ".ssf",
                                           "Cannot open the SSF file ", "Cannot save SSF file"};

// The parent owns the box, so the window can keep plain pointers. A preset text is given at
// construction, before any handler is connected, and so reaches no document.
QLineEdit* NewBox(QWidget* parent, const char* name, const QString& text = QString()) {
    auto* box = new QLineEdit(text, parent);
    box->setObjectName(QString::fromUtf8(name));
    return box;
}

QPushButton* NewButton(QWidget* parent, const char* name, const char* text) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromUtf8(name));
    return button;
}

// The lines are plain text padded to fixed columns, so the font decides whether the columns line
// up. One selected line at a time is what SelectedRow and the item boxes build on.
QListWidget* NewList(QWidget* parent, const char* name) {
    auto* list = new QListWidget(parent);
    list->setObjectName(QString::fromUtf8(name));
    list->setFont(ListFont());
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    return list;
}

// A group "Position", "Scale" or "Orientation" of three boxes labelled X, Y and Z.
QGroupBox* NewVectorGroup(QWidget* parent, const char* title, QLineEdit* boxes[3],
                          const char* names[3], const char* preset) {
    auto* group = new QGroupBox(QString::fromUtf8(title), parent);
    auto* layout = new QGridLayout(group);
    const char* axes[3] = {"X", "Y", "Z"};
    // The caller's array receives the boxes in the order X, Y, Z; its entries need no value
    // beforehand.
    for (int i = 0; i < 3; ++i) {
        layout->addWidget(new QLabel(QString::fromUtf8(axes[i]), group), i, 0);
        boxes[i] = NewBox(group, names[i], QString::fromUtf8(preset));
        layout->addWidget(boxes[i], i, 1);
    }
    return group;
}

}  // namespace

// Gives the words that follow "saved with no" in SaveCommand's message. With both parts missing
// the sentence reads "no world and no main camera", so that case is tested before the single ones.
// An empty result means that nothing is missing.
std::string MissingSceneParts(const clsSSF& scene) {
    if (scene.World().empty() && scene.MainCamera().empty()) {
        return "world and no main camera";
    }
    if (scene.World().empty()) {
        return "world";
    }
    return scene.MainCamera().empty() ? "main camera" : "";
}

// The hook runs before the base class opens the list, so entries it changes are already in the
// popup. Without a hook this is an ordinary combo box.
void clsCameraDropDown::showPopup() {
    if (aboutToOpen) {
        aboutToOpen();
    }
    QComboBox::showPopup();
}

// The order matters: ConnectEdits needs the boxes from BuildControls, and
// SetDocumentControlsEnabled needs the Save item from BuildMenus. The callbacks given to unsaved_
// capture the window, so they read the file name and call the save command as these stand at the
// time of the call.
frmMainSSF::frmMainSSF(clsModalUi& ui, clsEditorSwitch& editors, QWidget* parent)
    : QMainWindow(parent), ui_(ui), editors_(editors) {
    setObjectName(QStringLiteral("frmMainSSF"));
    baseCaption_ = QStringLiteral("Stage Scene File Manager");
    setWindowTitle(baseCaption_);
    BuildControls();
    BuildMenus();
    ConnectEdits();
    unsaved_ = new clsUnsavedWork(
        *this, ui_, SavedStateOf(doc_), [this] { return fileName_; }, [this] { SaveCommand(); },
        [this] { UpdateCaption(); });
    SetDocumentControlsEnabled(false);
    // The item groups are disabled on their own, apart from the tabs around them. Enabling the
    // tabs for a new document therefore leaves them grey until a line is selected.
    puppetGroup_->setEnabled(false);
    soundGroup_->setEnabled(false);
    cameraGroup_->setEnabled(false);
}

frmMainSSF::~frmMainSSF() = default;

// Creates the widgets and connects the buttons; the boxes themselves are connected later in
// ConnectEdits. Presets and first texts therefore pass without a handler running.
void frmMainSSF::BuildControls() {
    auto* client = new QWidget(this);
    setCentralWidget(client);
    auto* layout = new QVBoxLayout(client);

    // General information: world, main camera and the scene's server.
    generalGroup_ = new QGroupBox(QStringLiteral("General information"), client);
    generalGroup_->setObjectName(QStringLiteral("Frame1"));
    auto* general = new QGridLayout(generalGroup_);
    general->addWidget(new QLabel(QStringLiteral("World Name"), generalGroup_), 0, 0);
    txtWorld_ = NewBox(generalGroup_, "txtWorld");
    // Read-only stops typing, not setText: a path put in by the browse button still emits
    // textChanged and is stored like typed text.
    txtWorld_->setReadOnly(true);
    auto* command5 = NewBrowseButton(generalGroup_, "Command5");
    auto* world = new QHBoxLayout;
    world->addWidget(txtWorld_);
    world->addWidget(command5);
    general->addLayout(world, 0, 1, 1, 3);
    general->addWidget(new QLabel(QStringLiteral("Main camera"), generalGroup_), 0, 4);
    txtMainCamera_ = new clsCameraDropDown(generalGroup_);
    txtMainCamera_->setObjectName(QStringLiteral("txtMainCamera"));
    txtMainCamera_->setMinimumContentsLength(16);
    general->addWidget(txtMainCamera_, 0, 5);
    general->addWidget(new QLabel(QStringLiteral("Nickname"), generalGroup_), 1, 0);
    txtNickname_ = NewBox(generalGroup_, "txtNickname");
    general->addWidget(txtNickname_, 1, 1);
    general->addWidget(new QLabel(QStringLiteral("Server"), generalGroup_), 1, 2);
    txtServer_ = NewBox(generalGroup_, "txtServer");
    general->addWidget(txtServer_, 1, 3);
    general->addWidget(new QLabel(QStringLiteral("Port"), generalGroup_), 1, 4);
    txtPort_ = NewBox(generalGroup_, "txtPort");
    general->addWidget(txtPort_, 1, 5);
    layout->addWidget(generalGroup_);

    tabs_ = new QTabWidget(client);
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    layout->addWidget(tabs_, 1);

    // Each tab: column headings, the list, its add button and the group of the selected item.
    auto makeTab = [this](const char* title, QListWidget*& list, const char* listName,
                          const std::vector<std::pair<QString, int>>& headings, const char* addName,
                          const char* addText, QGroupBox*& group) {
        // list and group are references to the window's member pointers and are set here; the add
        // button is returned because its caller connects it.
        auto* page = new QWidget(tabs_);
        auto* pageLayout = new QVBoxLayout(page);
        list = NewList(page, listName);
        // Wide enough for 82 digits: the last column of puppets and cameras starts at 62, which
        // leaves 20 characters for its vector.
        list->setMinimumWidth(list->fontMetrics().horizontalAdvance(QString(82, '0')));
        pageLayout->addWidget(MakeColumnHeadings(page, list, headings));
        pageLayout->addWidget(list, 1);
        auto* add = NewButton(page, addName, addText);
        auto* addRow = new QHBoxLayout;
        addRow->addWidget(add);
        addRow->addStretch(1);
        pageLayout->addLayout(addRow);
        group = new QGroupBox(page);
        pageLayout->addWidget(group);
        tabs_->addTab(page, QString::fromUtf8(title));
        return add;
    };

    // The numbers are the character columns at which PuppetLine places the same values (30, 46 and
    // 62). Change both together, or the headings no longer stand above their columns.
    auto* command1 = makeTab("Puppets", lstPuppets_, "lstPuppets",
                             {{QStringLiteral("RGM File"), 0},
                              {QStringLiteral("Position"), 30},
                              {QStringLiteral("Scale"), 46},
                              {QStringLiteral("Orientation"), 62}},
                             "Command1", "Add puppet...", puppetGroup_);
    puppetGroup_->setObjectName(QStringLiteral("fraPuppet"));
    {
        auto* grid = new QGridLayout(puppetGroup_);
        auto* rgmRow = new QHBoxLayout;
        rgmRow->addWidget(new QLabel(QStringLiteral("RGM File:"), puppetGroup_));
        txtRGM_ = NewBox(puppetGroup_, "txtRGM");
        txtRGM_->setReadOnly(true);
        rgmRow->addWidget(txtRGM_, 1);
        auto* command3 = NewBrowseButton(puppetGroup_, "Command3");
        rgmRow->addWidget(command3);
        grid->addLayout(rgmRow, 0, 0, 1, 3);
        QLineEdit* pos[3];
        QLineEdit* scale[3];
        QLineEdit* orien[3];
        const char* posNames[3] = {"txtPosX", "txtPosY", "txtPosZ"};
        const char* scaleNames[3] = {"txtScaleX", "txtScaleY", "txtScaleZ"};
        const char* orienNames[3] = {"txtOrienX", "txtOrienY", "txtOrienZ"};
        // NewVectorGroup fills the local arrays, so the members can be taken from them only after
        // these calls. Scale starts at 1.0, the value that leaves a size unchanged, and the other
        // two at 0.0.
        grid->addWidget(NewVectorGroup(puppetGroup_, "Position", pos, posNames, "0.0"), 1, 0);
        grid->addWidget(NewVectorGroup(puppetGroup_, "Scale", scale, scaleNames, "1.0"), 1, 1);
        grid->addWidget(NewVectorGroup(puppetGroup_, "Orientation", orien, orienNames, "0.0"), 1,
                        2);
        txtPosX_ = pos[0], txtPosY_ = pos[1], txtPosZ_ = pos[2];
        txtScaleX_ = scale[0], txtScaleY_ = scale[1], txtScaleZ_ = scale[2];
        txtOrienX_ = orien[0], txtOrienY_ = orien[1], txtOrienZ_ = orien[2];
        // The dialog helper is given the box, not the puppet. A new text in the box reaches the
        // selected puppet through the handler bound in ConnectEdits.
        connect(command3, &QPushButton::clicked, this,
                [this] { ChooseRezFileInto(ui_, this, kRgmFilter, txtRGM_); });
    }

    // 27 and 65 must match the columns in SoundLine.
    auto* command4 = makeTab(
        "Sounds", lstSounds_, "lstSounds",
        {{QStringLiteral("Name"), 0}, {QStringLiteral("File"), 27}, {QStringLiteral("Type"), 65}},
        "Command4", "Add sound...", soundGroup_);
    soundGroup_->setObjectName(QStringLiteral("fraSound"));
    {
        auto* grid = new QGridLayout(soundGroup_);
        grid->addWidget(new QLabel(QStringLiteral("Name:"), soundGroup_), 0, 0);
        txtNameSound_ = NewBox(soundGroup_, "txtNameSound");
        grid->addWidget(txtNameSound_, 0, 1, 1, 2);
        grid->addWidget(new QLabel(QStringLiteral("File:"), soundGroup_), 1, 0);
        txtFileSound_ = NewBox(soundGroup_, "txtFileSound");
        txtFileSound_->setReadOnly(true);
        grid->addWidget(txtFileSound_, 1, 1);
        auto* command2 = NewBrowseButton(soundGroup_, "Command2");
        grid->addWidget(command2, 1, 2);
        auto* typeGroup = new QGroupBox(QStringLiteral("Type"), soundGroup_);
        auto* typeLayout = new QVBoxLayout(typeGroup);
        // Both radio buttons have the same parent, which makes Qt treat them as exclusive:
        // checking one unchecks the other.
        chkDialog_ = new QRadioButton(QStringLiteral("Dialog"), typeGroup);
        chkDialog_->setObjectName(QStringLiteral("chkDialog"));
        chkSound_ = new QRadioButton(QStringLiteral("Sound"), typeGroup);
        chkSound_->setObjectName(QStringLiteral("chkSound"));
        typeLayout->addWidget(chkDialog_);
        typeLayout->addWidget(chkSound_);
        grid->addWidget(typeGroup, 0, 3, 2, 1);
        connect(command2, &QPushButton::clicked, this, [this] {
            const std::string chosen = ui_.OpenFileName(this, "WAV Files (*.wav)|*.wav", {});
            if (!chosen.empty()) {
                // Only the file name of the choice is kept: bark.wav from whatever folder becomes
                // ..\rez\sounds\bark.wav. Nothing is copied here, so the file has to be in that
                // folder for the path to lead to it. A cancelled dialog gives an empty name and
                // leaves the box alone.
                txtFileSound_->setText(ToQ("..\\rez\\sounds\\" + FileNameOf(chosen)));
            }
        });
    }

    // 42 and 62 must match the columns in CameraLine.
    auto* command6 = makeTab("Cameras", lstCameras_, "lstCameras",
                             {{QStringLiteral("Name"), 0},
                              {QStringLiteral("Position"), 42},
                              {QStringLiteral("Orientation"), 62}},
                             "Command6", "Add camera...", cameraGroup_);
    cameraGroup_->setObjectName(QStringLiteral("fraCamera"));
    {
        auto* grid = new QGridLayout(cameraGroup_);
        auto* nameRow = new QHBoxLayout;
        nameRow->addWidget(new QLabel(QStringLiteral("Name"), cameraGroup_));
        txtCamera_ = NewBox(cameraGroup_, "txtCamera");
        nameRow->addWidget(txtCamera_, 1);
        grid->addLayout(nameRow, 0, 0, 1, 2);
        QLineEdit* pos[3];
        QLineEdit* orien[3];
        const char* posNames[3] = {"txtPosXCam", "txtPosYCam", "txtPosZCam"};
        const char* orienNames[3] = {"txtOriXCam", "txtOriYCam", "txtOriZCam"};
        grid->addWidget(NewVectorGroup(cameraGroup_, "Position", pos, posNames, "0.0"), 1, 0);
        grid->addWidget(NewVectorGroup(cameraGroup_, "Orientation", orien, orienNames, "0.0"), 1,
                        1);
        txtPosXCam_ = pos[0], txtPosYCam_ = pos[1], txtPosZCam_ = pos[2];
        txtOriXCam_ = orien[0], txtOriYCam_ = orien[1], txtOriZCam_ = orien[2];
    }

    connect(command5, &QPushButton::clicked, this,
            [this] { ChooseWorldInto(ui_, this, txtWorld_); });
    connect(command1, &QPushButton::clicked, this, &frmMainSSF::AddPuppet);
    connect(command4, &QPushButton::clicked, this, &frmMainSSF::AddSound);
    connect(command6, &QPushButton::clicked, this, &frmMainSSF::AddCamera);
    // The Delete key is caught on the three lists only. In a text box it goes on deleting
    // characters.
    lstPuppets_->installEventFilter(this);
    lstSounds_->installEventFilter(this);
    lstCameras_->installEventFilter(this);
}

// Of these items only Save is kept in a member, because it is enabled together with the document
// controls. The delete and edit items can be chosen without a document, so their methods test doc_
// themselves.
void frmMainSSF::BuildMenus() {
    QMenu* menFile = AddMenu(this, "menFile", "File");
    AddMenuItem(menFile, "menNewSSF", "&New Stage Scene File", this, [this] { NewSSF(); });
    AddMenuItem(menFile, "menOpenSSF", "&Open Stage Scene File", this, [this] { OpenCommand(); });
    menSaveSSF_ = AddMenuItem(menFile, "menSaveSSF", "&Save Stage Scene File", this,
                              [this] { SaveCommand(); });
    menFile->addSeparator();
    AddMenuItem(menFile, "menExit", "Exit", this, [this] { editors_.ExitAll(); });

    QMenu* menPuppet = AddMenu(this, "menPuppet", "Puppet");
    AddMenuItem(menPuppet, "menDeletePuppet", "&Delete", this, [this] { DeletePuppet(); });
    menPuppet->addSeparator();
    AddMenuItem(menPuppet, "menEditRGM", "&Edit RGM File", this, [this] { EditRGM(); });
    QMenu* menSound = AddMenu(this, "menSound", "Sound");
    AddMenuItem(menSound, "menDeleteSound", "Delete", this, [this] { DeleteSound(); });
    QMenu* menCamera = AddMenu(this, "menCamera", "Camera");
    AddMenuItem(menCamera, "menDeleteCamera", "Delete", this, [this] { DeleteCamera(); });
    QMenu* menTools = AddMenu(this, "menTools", "Tools");
    AddMenuItem(menTools, "menRGMEditor", "RGM Manager", this,
                [this] { editors_.ShowRGMEditor(); });
    AddMenuItem(menTools, "menRGDEditor", "RGD Manager", this,
                [this] { editors_.ShowRGDEditor(); });
    // The items are named by their object names, so they must exist before this call.
    SetFileShortcuts(this, "menNewSSF", "menOpenSSF", "menSaveSSF", "menExit");
}

// Ties a box to one text field of the selected item. The member pointers say how to reach the
// item, how many there are, which field to set and which method redraws the line, so one template
// serves puppets, sounds and cameras. number is null for a free text and otherwise decides which
// texts may be stored.
template <typename Item>
void frmMainSSF::BindItemBox(QLineEdit* box, QListWidget* list, Item& (clsSSF::*items)(int),
                             int (clsSSF::*count)() const, std::string Item::*field,
                             void (frmMainSSF::*updateLine)(int), const clsNumberBox* number) {
    // The parameters are captured by value because the handler outlives this call.
    connect(box, &QLineEdit::textChanged, this, [=, this](const QString& text) {
        // The row is looked up at each change, so one connection serves whatever item is selected
        // then. Without a document or a valid row, or with a text the number check turns down, the
        // item keeps its previous value and the line is not redrawn.
        const int row = SelectedRow(list);
        if (!doc_ || row < 0 || row >= ((*doc_).*count)() || (number && !number->MayStore(text))) {
            return;
        }
        ((*doc_).*items)(row).*field = FromQ(text);
        (this->*updateLine)(row);
    });
}

// Runs once, after the controls exist. Texts are stored as they are typed, so there is no apply
// step and a save takes what doc_ holds at that moment.
void frmMainSSF::ConnectEdits() {
    // For boxes that belong to the scene and not to a list item: no row is needed, only a
    // document.
    auto bindGeneral = [this](QLineEdit* box, void (clsSSF::*setter)(const std::string&)) {
        connect(box, &QLineEdit::textChanged, this, [this, setter](const QString& text) {
            if (doc_) {
                ((*doc_).*setter)(FromQ(text));
            }
        });
    };
    bindGeneral(txtWorld_, &clsSSF::SetWorld);
    bindGeneral(txtNickname_, &clsSSF::SetNickname);
    bindGeneral(txtServer_, &clsSSF::SetServer);
    // The controller reads the port and every vector component as a number: the boxes store
    // nothing else.
    auto numberBox = [this](QLineEdit* box, const char* field, clsNumberBox::Kind kind) {
        return new clsNumberBox(box, QString::fromUtf8(field), kind, ui_);
    };
    const clsNumberBox* port = numberBox(txtPort_, "Port", clsNumberBox::Kind::Port);
    // The port is bound by hand because it combines a setter of the document with a number check,
    // which neither of the two binding helpers does.
    connect(txtPort_, &QLineEdit::textChanged, this, [this, port](const QString& text) {
        if (doc_ && port->MayStore(text)) {
            doc_->SetPort(FromQ(text));
        }
    });
    constexpr auto decimal = clsNumberBox::Kind::Decimal;

    using P = clsPuppet;
    BindItemBox<P>(txtRGM_, lstPuppets_, &clsSSF::Puppets, &clsSSF::NumPuppets, &P::RGM,
                   &frmMainSSF::UpdatePuppetLine);
    // Each row joins a box to its field and to the name handed to its number check. A box paired
    // with the wrong field would still compile, since the fields have one type.
    const std::tuple<QLineEdit*, std::string P::*, const char*> puppetBoxes[] = {
        {txtPosX_, &P::PositionX, "Puppet position X"},
        {txtPosY_, &P::PositionY, "Puppet position Y"},
        {txtPosZ_, &P::PositionZ, "Puppet position Z"},
        {txtScaleX_, &P::ScaleX, "Puppet scale X"},
        {txtScaleY_, &P::ScaleY, "Puppet scale Y"},
        {txtScaleZ_, &P::ScaleZ, "Puppet scale Z"},
        {txtOrienX_, &P::OrientationX, "Puppet orientation X"},
        {txtOrienY_, &P::OrientationY, "Puppet orientation Y"},
        {txtOrienZ_, &P::OrientationZ, "Puppet orientation Z"}};
    for (const auto& [box, field, name] : puppetBoxes) {
        BindItemBox<P>(box, lstPuppets_, &clsSSF::Puppets, &clsSSF::NumPuppets, field,
                       &frmMainSSF::UpdatePuppetLine, numberBox(box, name, decimal));
    }
    using S = clsSound;
    BindItemBox<S>(txtNameSound_, lstSounds_, &clsSSF::Sounds, &clsSSF::NumSounds, &S::Name,
                   &frmMainSSF::UpdateSoundLine);
    BindItemBox<S>(txtFileSound_, lstSounds_, &clsSSF::Sounds, &clsSSF::NumSounds, &S::File,
                   &frmMainSSF::UpdateSoundLine);
    using C = clsCamera;
    BindItemBox<C>(txtCamera_, lstCameras_, &clsSSF::Cameras, &clsSSF::NumCameras, &C::Name,
                   &frmMainSSF::UpdateCameraLine);
    const std::tuple<QLineEdit*, std::string C::*, const char*> cameraBoxes[] = {
        {txtPosXCam_, &C::PositionX, "Camera position X"},
        {txtPosYCam_, &C::PositionY, "Camera position Y"},
        {txtPosZCam_, &C::PositionZ, "Camera position Z"},
        {txtOriXCam_, &C::OrientationX, "Camera orientation X"},
        {txtOriYCam_, &C::OrientationY, "Camera orientation Y"},
        {txtOriZCam_, &C::OrientationZ, "Camera orientation Z"}};
    for (const auto& [box, field, name] : cameraBoxes) {
        BindItemBox<C>(box, lstCameras_, &clsSSF::Cameras, &clsSSF::NumCameras, field,
                       &frmMainSSF::UpdateCameraLine, numberBox(box, name, decimal));
    }

    // Connected to clicked, which Qt emits for the user's clicks but not for setChecked. ShowSound
    // can therefore set the buttons without writing a type back into the sound.
    auto typeClicked = [this] {
        const int row = SelectedRow(lstSounds_);
        if (!doc_ || row < 0 || row >= doc_->NumSounds()) {
            return;
        }
        // The buttons exclude each other, so asking one is enough: Sound checked gives "sound",
        // otherwise the click was on Dialog.
        doc_->Sounds(row).TypeSound = chkSound_->isChecked() ? "sound" : "dialog";
        UpdateSoundLine(row);
    };
    connect(chkDialog_, &QRadioButton::clicked, this, typeClicked);
    connect(chkSound_, &QRadioButton::clicked, this, typeClicked);

    // Fills the boxes before the group is enabled. When the selection is cleared the row is -1 and
    // nothing is shown anew; an edit made then finds no row in BindItemBox and is not stored.
    auto onSelect = [this](QListWidget* list, QGroupBox* group, void (frmMainSSF::*show)(int)) {
        connect(list, &QListWidget::itemSelectionChanged, this, [=, this] {
            const int row = SelectedRow(list);
            if (row >= 0) {
                (this->*show)(row);
                group->setEnabled(true);
            }
        });
    };
    onSelect(lstPuppets_, puppetGroup_, &frmMainSSF::ShowPuppet);
    onSelect(lstSounds_, soundGroup_, &frmMainSSF::ShowSound);
    onSelect(lstCameras_, cameraGroup_, &frmMainSSF::ShowCamera);

    txtMainCamera_->aboutToOpen = [this] { FillMainCameraList(); };
    // activated is emitted for a choice by the user only, so clearing and refilling the list from
    // code leaves the main camera as it is. The stored value is the id in the entry's data, not
    // the name, which two cameras may share.
    connect(txtMainCamera_, &QComboBox::activated, this, [this](int index) {
        if (doc_ && index >= 0) {
            doc_->SetMainCamera(FromQ(txtMainCamera_->itemData(index).toString()));
        }
    });
}

void frmMainSSF::SetDocumentControlsEnabled(bool enabled) {
    generalGroup_->setEnabled(enabled);
    tabs_->setEnabled(enabled);
    menSaveSSF_->setEnabled(enabled);
}

void frmMainSSF::UpdateCaption() {
    QString caption = CaptionWithFileName(baseCaption_, fileName_);
    // The constructor hands this method to clsUnsavedWork as a callback before unsaved_ has been
    // assigned, so a call that early must find the pointer null and leave out the mark.
    if (unsaved_ != nullptr && unsaved_->IsModified())
        caption += QString::fromLatin1(kUnsavedMark);
    setWindowTitle(caption);
}

// A refusal leaves the window as it was, because the question comes before the first change.
void frmMainSSF::NewSSF() {
    if (!unsaved_->MayDropChanges("starting a new document"))
        return;
    doc_ = std::make_unique<clsSSF>();
    ShowDocument();
    // File name and folder go with the old document, so that the next save is not offered the
    // earlier scene's place.
    fileName_.clear();
    folder_.clear();
    // Comes after ShowDocument, whose box handlers may write to the document. The saved state then
    // includes those writes, and a fresh scene does not count as modified.
    unsaved_->MarkSaved();
    UpdateCaption();
    SetDocumentControlsEnabled(true);
    // The world box only shows what its "..." button chose: typing starts at the nickname.
    txtNickname_->setFocus();
}

// Takes a file name relative to the base folder. Returns false when the user keeps the present
// document or the load fails; in both cases doc_, the file name and the lists are untouched.
bool frmMainSSF::OpenSSF(const std::string& strFileName) {
    if (!unsaved_->MayDropChanges("opening another document"))
        return false;
    // Loads into a separate document, which replaces doc_ only on success, so a damaged file
    // cannot cost the user the scene that is open.
    auto doc = LoadDocumentOrTell<clsSSF>(ui_, this, kSsfFile, BaseFolder() + strFileName);
    if (!doc) {
        return false;
    }
    doc_ = std::move(doc);
    fileName_ = FileNameOf(strFileName);
    // The folder comes from the full path, while the caption and the save dialog get the bare file
    // name.
    folder_ = FolderOf(BaseFolder() + strFileName);
    ShowDocument();
    SetDocumentControlsEnabled(true);
    unsaved_->MarkSaved();
    UpdateCaption();
    return true;
}

// The lambda drops OpenSSF's result, since a failed load has already been reported there.
void frmMainSSF::OpenCommand() {
    OpenChosenDocument(ui_, this, kSsfFile, [this](const std::string& name) { OpenSSF(name); });
}

// Also the way in which unsaved_ saves before a document is dropped. The saved state is marked
// only after a successful save; a cancelled or failed one leaves the changes counted as unsaved.
void frmMainSSF::SaveCommand() {
    if (doc_ && SaveUnderChosenName(ui_, this, kSsfFile, folder_, fileName_,
                                    [this](const std::string& path) { return doc_->Save(path); })) {
        unsaved_->MarkSaved();
        UpdateCaption();
        // The format allows a scene without them, but the renderer then has nothing to show.
        const std::string missing = MissingSceneParts(*doc_);
        if (!missing.empty()) {
            // A notice after the fact: the file is already written, and saving an unfinished scene
            // stays possible.
            ui_.ShowMessage(this, "The scene was saved with no " + missing + ".");
        }
    }
}

// Needs a document. Setting a text runs the box's handler, which stores the same text in doc_
// again and so changes nothing.
void frmMainSSF::ShowDocument() {
    txtWorld_->setText(ToQ(doc_->World()));
    txtNickname_->setText(ToQ(doc_->Nickname()));
    txtServer_->setText(ToQ(doc_->Server()));
    txtPort_->setText(ToQ(doc_->Port()));
    auto refill = [](QListWidget* list, int count, auto line) {
        // doc_ is already the new document here. A row still selected from the old one would point
        // into it, so the selection goes before the lines do.
        SelectRow(list, -1);
        list->clear();
        for (int i = 0; i < count; ++i) {
            list->addItem(line(i));
        }
    };
    refill(lstPuppets_, doc_->NumPuppets(), [this](int i) { return PuppetLine(i); });
    refill(lstSounds_, doc_->NumSounds(), [this](int i) { return SoundLine(i); });
    refill(lstCameras_, doc_->NumCameras(), [this](int i) { return CameraLine(i); });

    // Until it is opened, the combo box holds just the entry of the main camera, which is enough
    // to show its name. If no camera has that id it stays empty.
    txtMainCamera_->clear();
    for (int i = 0; i < doc_->NumCameras(); ++i) {
        const clsCamera& camera = doc_->Cameras(i);
        if (camera.Id == doc_->MainCamera()) {
            txtMainCamera_->addItem(ToQ(camera.Name), ToQ(camera.Id));
        }
    }
    if (txtMainCamera_->count() > 0) {
        txtMainCamera_->setCurrentIndex(0);
    }
}

// Runs each time the list is about to open, so cameras added, renamed or deleted since then appear
// correctly without the other methods having to update the box.
void frmMainSSF::FillMainCameraList() {
    txtMainCamera_->clear();
    if (!doc_) {
        return;
    }
    // Each entry carries its camera's id text as it stands, so that any id can be chosen.
    int current = -1;
    for (int i = 0; i < doc_->NumCameras(); ++i) {
        const clsCamera& camera = doc_->Cameras(i);
        txtMainCamera_->addItem(ToQ(camera.Name), ToQ(camera.Id));
        // With several cameras of one id the first is taken as current.
        if (current < 0 && camera.Id == doc_->MainCamera()) {
            current = i;
        }
    }
    // Needed for -1 too: Qt makes the first entry added to an empty combo box current, which would
    // show a main camera that the scene does not have.
    txtMainCamera_->setCurrentIndex(current);
}

QString frmMainSSF::PuppetLine(int index) const {
    const clsPuppet& p = doc_->Puppets(index);
    // The id first: two puppets of one mapping differ in nothing else until they are moved.
    QString line = PadTo((ToQ(p.Id) + QLatin1Char(' ') + ToQ(p.RGM)).left(29), 30);
    // Id and file are cut to 29 characters and padded to 30, so at least one blank stands before
    // the position. For example, "0 dog.rgm" has nine characters and is followed by 21 blanks.
    line += VectorText(p.PositionX, p.PositionY, p.PositionZ);
    line = PadColumn(line, 46) + VectorText(p.ScaleX, p.ScaleY, p.ScaleZ);
    line = PadColumn(line, 62) + VectorText(p.OrientationX, p.OrientationY, p.OrientationZ);
    return line;
}

QString frmMainSSF::SoundLine(int index) const {
    const clsSound& s = doc_->Sounds(index);
    // The name is cut to 26 characters in a column of 27; the file path is not cut, and PadColumn
    // leads on to the type at 65.
    QString line = PadTo(ToQ(s.Name).left(26), 27) + ToQ(s.File);
    return PadColumn(line, 65) + ToQ(s.TypeSound);
}

QString frmMainSSF::CameraLine(int index) const {
    const clsCamera& c = doc_->Cameras(index);
    // A camera has no scale, which leaves its name 41 characters and one blank before the position
    // at 42.
    QString line = PadTo(ToQ(c.Name).left(41), 42);
    line += VectorText(c.PositionX, c.PositionY, c.PositionZ);
    return PadColumn(line, 62) + VectorText(c.OrientationX, c.OrientationY, c.OrientationZ);
}

// Changes the text of the existing line instead of replacing the line. The selection stays, so the
// boxes are not refilled while the user types in one of them. The line must already exist at this
// index.
void frmMainSSF::UpdatePuppetLine(int index) {
    lstPuppets_->item(index)->setText(PuppetLine(index));
}

void frmMainSSF::UpdateSoundLine(int index) {
    lstSounds_->item(index)->setText(SoundLine(index));
}

void frmMainSSF::UpdateCameraLine(int index) {
    lstCameras_->item(index)->setText(CameraLine(index));
}

void frmMainSSF::ShowPuppet(int index) {
    const clsPuppet& p = doc_->Puppets(index);
    // Copies first: each box writes its text back into the item as it is filled.
    const clsPuppet shown = p;
    // The row is already selected here, so each text that differs from the box's old one passes
    // through BindItemBox into this same puppet and redraws its line. A text equal to the old one
    // emits no signal.
    txtRGM_->setText(ToQ(shown.RGM));
    txtPosX_->setText(ToQ(shown.PositionX));
    txtPosY_->setText(ToQ(shown.PositionY));
    txtPosZ_->setText(ToQ(shown.PositionZ));
    txtScaleX_->setText(ToQ(shown.ScaleX));
    txtScaleY_->setText(ToQ(shown.ScaleY));
    txtScaleZ_->setText(ToQ(shown.ScaleZ));
    txtOrienX_->setText(ToQ(shown.OrientationX));
    txtOrienY_->setText(ToQ(shown.OrientationY));
    txtOrienZ_->setText(ToQ(shown.OrientationZ));
}

void frmMainSSF::ShowSound(int index) {
    // A copy by value, for the same reason as in ShowPuppet: the boxes write into the stored sound
    // while they are filled.
    const clsSound shown = doc_->Sounds(index);
    txtNameSound_->setText(ToQ(shown.Name));
    txtFileSound_->setText(ToQ(shown.File));
    if (shown.TypeSound == "sound") {
        chkSound_->setChecked(true);
    } else if (shown.TypeSound == "dialog") {
        chkDialog_->setChecked(true);
    }
}

// Works on a copy as ShowPuppet does. The name box redraws the camera's line as well, since the
// name is its first column.
void frmMainSSF::ShowCamera(int index) {
    const clsCamera shown = doc_->Cameras(index);
    txtCamera_->setText(ToQ(shown.Name));
    txtPosXCam_->setText(ToQ(shown.PositionX));
    txtPosYCam_->setText(ToQ(shown.PositionY));
    txtPosZCam_->setText(ToQ(shown.PositionZ));
    txtOriXCam_->setText(ToQ(shown.OrientationX));
    txtOriYCam_->setText(ToQ(shown.OrientationY));
    txtOriZCam_->setText(ToQ(shown.OrientationZ));
}

// The document comes first, because PuppetLine reads the new puppet from it, including whatever
// AddPuppet set. With two puppets present the new one is item 2 and gets row 2. Selecting that row
// then fills the boxes and enables the group through the selection handler.
void frmMainSSF::AddPuppet() {
    if (!doc_) {
        return;
    }
    doc_->AddPuppet(clsPuppet());
    lstPuppets_->addItem(PuppetLine(doc_->NumPuppets() - 1));
    SelectRow(lstPuppets_, doc_->NumPuppets() - 1);
}

// Same order as AddPuppet: item, line, selection. Selecting before the line exists would have no
// row to select.
void frmMainSSF::AddSound() {
    if (!doc_) {
        return;
    }
    doc_->AddSound(clsSound());
    lstSounds_->addItem(SoundLine(doc_->NumSounds() - 1));
    SelectRow(lstSounds_, doc_->NumSounds() - 1);
}

// Follows AddPuppet. The main camera box is not refilled here, as it builds its list anew when it
// is opened.
void frmMainSSF::AddCamera() {
    if (!doc_) {
        return;
    }
    doc_->AddCamera(clsCamera());
    lstCameras_->addItem(CameraLine(doc_->NumCameras() - 1));
    SelectRow(lstCameras_, doc_->NumCameras() - 1);
}

namespace {

// Removes the selected line and its item; afterwards no line is selected. The selection is
// cleared first so that the list does not select a neighbour while the line goes.
template <typename Delete>
void DeleteSelected(QListWidget* list, int count, Delete deleteItem) {
    const int row = SelectedRow(list);
    if (row < 0 || row >= count) {
        return;
    }
    // From here until the line is taken out, list and document differ by one: with row 1 of 3
    // deleted, the former item 2 is already item 1. The selection is therefore cleared before
    // anything can store a box's text under the old row.
    deleteItem(row);
    SelectRow(list, -1);
    // takeItem only detaches the line and hands its ownership over, so it has to be deleted here.
    delete list->takeItem(row);
    // Removing a line can make Qt move the current row to a neighbour, so the selection is cleared
    // once more.
    SelectRow(list, -1);
}

}  // namespace

// The count is taken before the deletion and serves to check the row. The deletion itself is
// passed in as a lambda, so that DeleteSelected can keep document and list in step for all three
// kinds of item.
void frmMainSSF::DeletePuppet() {
    if (doc_) {
        DeleteSelected(lstPuppets_, doc_->NumPuppets(), [this](int i) { doc_->DeletePuppet(i); });
    }
}

void frmMainSSF::DeleteSound() {
    if (doc_) {
        DeleteSelected(lstSounds_, doc_->NumSounds(), [this](int i) { doc_->DeleteSound(i); });
    }
}

void frmMainSSF::DeleteCamera() {
    if (doc_) {
        DeleteSelected(lstCameras_, doc_->NumCameras(), [this](int i) { doc_->DeleteCamera(i); });
    }
}

// With a puppet selected, its mapping is opened by file name alone, without the folder part of the
// stored path. With none selected the RGM editor is just brought up with what it holds.
void frmMainSSF::EditRGM() {
    const int row = SelectedRow(lstPuppets_);
    if (doc_ && row >= 0 && row < doc_->NumPuppets()) {
        editors_.OpenRGM(FileNameOf(doc_->Puppets(row).RGM));
    }
    editors_.ShowRGMEditor();
}

// Returning true consumes the key, so the list does not see it; this holds even when no line is
// selected and nothing is deleted. Other events and keys go on to the base class.
bool frmMainSSF::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        if (watched == lstPuppets_) {
            DeletePuppet();
            return true;
        }
        if (watched == lstSounds_) {
            DeleteSound();
            return true;
        }
        if (watched == lstCameras_) {
            DeleteCamera();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool frmMainSSF::IsModified() const {
    return unsaved_->IsModified();
}

// True when the document may go. The question can lead to a save, because unsaved_ was given
// SaveCommand in the constructor.
bool frmMainSSF::MayDropDocument() {
    return unsaved_->MayDropChanges("closing");
}

// Ignoring the event is what keeps the window open when the user decides to stay with the
// document.
void frmMainSSF::closeEvent(QCloseEvent* event) {
    if (!MayDropDocument()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

}  // namespace toblins
