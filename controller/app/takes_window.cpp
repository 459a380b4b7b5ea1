/*
 * Lists the takes kept in a folder that belongs to the setting, and records, plays and overdubs
 * them through one TakeTransport. The transport buttons go through begin, which ends what still
 * runs, sets the transport up and then starts a session if none runs. All takes end in stop,
 * whether by the button, by tick at the end of a played take or by a session that ended. The
 * numbers and paths noted for the current takes tell the list, the state line, rename and delete
 * which take is in use, so they are set after a successful set-up and cleared together.
 */
#include "controller/app/takes_window.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "controller/app/modal_interaction.h"
#include "controller/app/session_controls.h"
#include "controller/session/session.h"
#include "controller/session/take_transport.h"
#include "controller/takes/take_file.h"
#include "controller/takes/take_folder.h"

namespace gantrix {
namespace {

namespace fs = std::filesystem;

// How often the position and a take's end are looked at.
constexpr int kTickMs = 100;

// Rounds to one decimal: 2540000 microseconds give "2.5 s".
QString seconds(int64_t micros) {
    return QString::number(static_cast<double>(micros) / 1e6, 'f', 1) + QStringLiteral(" s");
}

// The number a take's file name starts with ("004 Take.gxt": 4).
int numberOf(const std::string& path) {
    const std::string name = fs::path(path).filename().string();
    int number = 0;
    // Stops at the first character that is no digit, so "012 Take.gxt" goes through 0 and 1 to 12.
    // A name without leading digits gives 0, which this window uses for "no take".
    for (const char c : name) {
        if (c < '0' || c > '9')
            break;
        number = number * 10 + (c - '0');
    }
    return number;
}

// Gives the file name alone, without its folder, for use in messages.
QString fromPath(const std::string& path) {
    return QString::fromStdString(fs::path(path).filename().string());
}

}  // namespace

// The window works on the caller's controls and label, so both must live as long as it does. The
// label lies outside this window; showState writes it.
TakesWindow::TakesWindow(Session& session, SessionControls& controls, ModalInteraction& modals,
                         Files files, QLabel& stateLabel, QWidget* parent)
    : QWidget(parent, Qt::Tool),
      session_(session),
      controls_(controls),
      modals_(modals),
      files_(std::move(files)),
      stateLabel_(stateLabel),
      transport_(std::make_unique<TakeTransport>(session)) {
    setObjectName(QStringLiteral("takesWindow"));
    setWindowTitle(QStringLiteral("Takes"));

    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("takeList"));
    list_->setColumnCount(kColumns);
    list_->setHeaderLabels({QStringLiteral("No."), QStringLiteral("Name"), QStringLiteral("Date"),
                            QStringLiteral("Length"), QStringLiteral("Parts"),
                            QStringLiteral("Parent"), QStringLiteral("Cut short")});
    list_->setRootIsDecorated(false);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::DoubleClicked);
    list_->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // This signal comes for changes made by code as well as by the user, which is why refresh
    // raises filling_ while it writes the rows.
    connect(list_, &QTreeWidget::itemChanged, this, &TakesWindow::nameEdited);

    // The slot is a template parameter because the members passed differ in type: stop returns
    // bool, the others return nothing.
    const auto button = [this](const QString& text, const char* name, auto slot) {
        auto* made = new QPushButton(text, this);
        made->setObjectName(QString::fromLatin1(name));
        made->setAutoDefault(false);
        connect(made, &QPushButton::clicked, this, slot);
        return made;
    };
    // The ampersands choose the Alt keys. R, P, T, O, N, D and E are each used once among the
    // seven buttons; a new button needs a letter of its own.
    recordButton_ = button(QStringLiteral("&Record"), "takeRecord", &TakesWindow::record);
    playButton_ = button(QStringLiteral("&Play"), "takePlay", &TakesWindow::play);
    stopButton_ = button(QStringLiteral("S&top"), "takeStop", &TakesWindow::stop);
    overdubButton_ = button(QStringLiteral("&Overdub"), "takeOverdub", &TakesWindow::overdub);
    QPushButton* rename =
        button(QStringLiteral("Re&name"), "takeRename", &TakesWindow::renameSelected);
    QPushButton* remove =
        button(QStringLiteral("&Delete"), "takeDelete", &TakesWindow::deleteSelected);
    QPushButton* exportLog = button(QStringLiteral("&Export as packet log..."), "takeExport",
                                    &TakesWindow::exportSelected);

    position_ = new QLabel(this);
    position_->setObjectName(QStringLiteral("takePosition"));
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("takeMessage"));
    message_->setWordWrap(true);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* transport = new QHBoxLayout;
    for (QPushButton* b : {recordButton_, playButton_, stopButton_, overdubButton_})
        transport->addWidget(b);
    transport->addStretch();
    auto* fileButtons = new QHBoxLayout;
    for (QPushButton* b : {rename, remove, exportLog}) fileButtons->addWidget(b);
    fileButtons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(transport);
    layout->addWidget(list_, 1);
    layout->addLayout(fileButtons);
    layout->addWidget(position_);
    layout->addWidget(message_);
    resize(640, 320);

    // Made here but started only in begin, and stopped in stop, so an idle window does no polling.
    ticker_ = new QTimer(this);
    ticker_->setInterval(kTickMs);
    connect(ticker_, &QTimer::timeout, this, &TakesWindow::tick);
    // Stopping the session ends the takes with it.
    connect(&controls_, &SessionControls::sessionStateChanged, this, [this] {
        // This also catches a take that begin has set up but whose session does not run yet: a
        // state change that leaves the session off ends it.
        if (!controls_.sessionRunning() && (recording() || playing()))
            stop();
    });
    showState();
}

// Defined here because the unique_ptr can delete the transport only where TakeTransport is a
// complete type.
TakesWindow::~TakesWindow() = default;

// Asked of the transport each time, as playing is, so there is no flag here that could fall out of
// step with it.
bool TakesWindow::recording() const {
    return transport_->recorder() != nullptr;
}

bool TakesWindow::playing() const {
    return transport_->player() != nullptr;
}

QString TakesWindow::message() const {
    return message_->text();
}

QString TakesWindow::position() const {
    return position_->text();
}

void TakesWindow::tell(const QString& text) {
    message_->setText(text);
}

// Empty while the setting has no path; refresh then lists nothing and newTakePath refuses. The
// path is asked for at each call, so a setting saved elsewhere leads to its own folder from the
// next refresh.
std::string TakesWindow::folder() const {
    const std::string setting = files_.settingPath();
    return setting.empty() ? std::string() : takesFolderOf(setting);
}

void TakesWindow::showBeside(QWidget& main) {
    // Only the first showing chooses a place; after that the window stays where the user has put
    // it.
    if (!placed_) {
        // Beside the main window where the screen has room, so that its rows and status bar
        // stay in sight; over its middle otherwise.
        const QRect frame = main.frameGeometry();
        const QScreen* screen = main.screen();
        // QRect::right is the last column inside the frame, hence the 1. A main window at x 100
        // and 800 wide has right 899, so this one starts at 900; being 640 wide it reaches 1539,
        // which fits a screen 1920 wide but not one 1366 wide.
        QRect place(QPoint(frame.right() + 1, frame.top()), size());
        if (screen == nullptr || !screen->availableGeometry().contains(place))
            place.moveCenter(frame.center());
        move(place.topLeft());
        placed_ = true;
    }
    show();
    raise();
    activateWindow();
}

// Reading the folder at each showing picks up files that changed while the window was hidden.
void TakesWindow::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

void TakesWindow::refresh() {
    // The take's number is remembered, not its item, because clear deletes the items. 0 means that
    // no row was current.
    const int selected = [this] {
        QTreeWidgetItem* item = list_->currentItem();
        return item ? item->data(kNumber, Qt::UserRole).toInt() : 0;
    }();
    filling_ = true;
    list_->clear();
    const std::string where = folder();
    if (!where.empty()) {
        for (const TakeEntry& entry : listTakes(where)) {
            auto* item = new QTreeWidgetItem(list_);
            // The number and the full path are stored as data beside the visible text. nameEdited
            // depends on this: once the user has changed the text, only the data still says which
            // file the row stands for.
            item->setData(kNumber, Qt::UserRole, entry.number);
            item->setData(kName, Qt::UserRole, QString::fromStdString(entry.path));
            item->setText(kNumber, QString::number(entry.number));
            item->setTextAlignment(kNumber, Qt::AlignRight | Qt::AlignVCenter);
            item->setText(kName, QString::fromStdString(entry.name));
            item->setFlags(item->flags() | Qt::ItemIsEditable);
            item->setText(kDate, QFileInfo(QString::fromStdString(entry.path))
                                     .lastModified()
                                     .toString(QStringLiteral("yyyy-MM-dd HH:mm")));
            // The take being recorded is not read, as its file is still growing; its parent comes
            // from the noted value instead. The paths are compared as text, and recordedPath_ is
            // empty when nothing records, so no row matches then.
            if (entry.path == recordedPath_) {
                item->setText(kLength, QStringLiteral("recording"));
                item->setText(kParent, QString::fromStdString(recordedParent_));
                continue;
            }
            std::string why;
            // Each refresh reads every other take file for its length, parts and parent, so its
            // cost grows with the folder. A file that does not read keeps its row, with the reason
            // in the parent column, and can still be renamed or deleted.
            const std::optional<Take> take = readTakeFile(entry.path, &why);
            if (!take) {
                item->setText(kParent,
                              QStringLiteral("unreadable: ") + QString::fromStdString(why));
                continue;
            }
            item->setText(kLength, seconds(take->lengthMicros()));
            item->setText(kParts, QString::number(take->header.parts.size()));
            item->setText(kParent, QString::fromStdString(take->header.parent));
            item->setText(kCutShort, take->cutShort ? QStringLiteral("cut short") : QString());
        }
    }
    filling_ = false;
    // If that take is gone, select finds no row and nothing becomes current.
    if (selected != 0)
        select(selected);
    setWindowTitle(where.empty() ? QStringLiteral("Takes")
                                 : QStringLiteral("Takes - ") + QString::fromStdString(where));
}

bool TakesWindow::select(int number) {
    for (int row = 0; row < list_->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = list_->topLevelItem(row);
        if (item->data(kNumber, Qt::UserRole).toInt() == number) {
            list_->setCurrentItem(item);
            return true;
        }
    }
    return false;
}

// An empty result means the user has been told already, so callers just return.
std::string TakesWindow::selectedPath() {
    QTreeWidgetItem* item = list_->currentItem();
    if (item == nullptr) {
        tell(QStringLiteral("Choose a take in the list first."));
        return {};
    }
    return item->data(kName, Qt::UserRole).toString().toStdString();
}

std::string TakesWindow::newTakePath(const std::string& name) {
    const std::string where = folder();
    if (where.empty()) {
        tell(QStringLiteral("Save the setting first: its takes are kept in a folder beside it."));
        return {};
    }
    std::error_code failed;
    // The folder is made when the first take needs it. One that exists already is no error.
    fs::create_directories(where, failed);
    if (failed) {
        tell(QStringLiteral("Cannot make the takes folder %1: %2")
                 .arg(QString::fromStdString(where), QString::fromStdString(failed.message())));
        return {};
    }
    return nextTakePath(where, name);
}

// Clears the parent, so overdubSelected has to set it after this call and not before.
void TakesWindow::noteRecording(const std::string& path) {
    recordedPath_ = path;
    recordedParent_.clear();
    recordedNumber_ = numberOf(path);
}

bool TakesWindow::recordNew(const std::string& name) {
    const std::string path = newTakePath(name);
    if (path.empty())
        return false;
    std::string why;
    if (!transport_->record(path, files_.settingPath(), files_.scenePath(), &why)) {
        tell(QStringLiteral("Cannot record the take %1: %2")
                 .arg(QString::fromStdString(path), QString::fromStdString(why)));
        return false;
    }
    // Noted only once the recording is accepted; a refused one leaves no number or path behind.
    noteRecording(path);
    return true;
}

// Sets path and returns the take, or tells why not and returns nothing. A take cut short is still
// returned, with a notice, so callers treat it like a whole one.
std::optional<Take> TakesWindow::readSelected(std::string& path) {
    path = selectedPath();
    if (path.empty())
        return std::nullopt;
    std::string why;
    std::optional<Take> take = readTakeFile(path, &why);
    if (!take)
        tell(QStringLiteral("Cannot read %1: %2").arg(fromPath(path), QString::fromStdString(why)));
    else if (take->cutShort)
        tell(fromPath(path) +
             QStringLiteral(" was cut short: it plays up to its last whole line."));
    return take;
}

bool TakesWindow::playSelected() {
    std::string path;
    std::optional<Take> take = readSelected(path);
    if (!take)
        return false;
    // The take is moved into the transport and must not be used after this; the number comes from
    // the path.
    transport_->play(std::move(*take), fs::path(path).filename().string());
    playedNumber_ = numberOf(path);
    return true;
}

bool TakesWindow::overdubSelected() {
    std::string base;
    // The base is read before a new path is asked for, so a missing or unreadable choice creates
    // no folder.
    std::optional<Take> take = readSelected(base);
    if (!take)
        return false;
    const std::string path = newTakePath("Overdub");
    if (path.empty())
        return false;
    std::string why;
    // The base is named by its file name without the folder, the same form that the Parent column
    // shows.
    if (!transport_->overdub(std::move(*take), fs::path(base).filename().string(), session_.arms(),
                             path, files_.settingPath(), files_.scenePath(), &why)) {
        tell(QStringLiteral("Cannot record the take %1: %2")
                 .arg(QString::fromStdString(path), QString::fromStdString(why)));
        return false;
    }
    playedNumber_ = numberOf(base);
    noteRecording(path);
    recordedParent_ = fs::path(base).filename().string();
    return true;
}

// setUp prepares the transport and returns false after telling the user why it could not. It runs
// before the session starts, so that the take is in place when the session begins.
void TakesWindow::begin(const std::function<bool()>& setUp) {
    // stop also clears the old take's numbers and paths, which has to happen before setUp notes
    // the new ones.
    if (recording() || playing())
        stop();
    // A session that runs already is kept, and the take joins it; toggleSession is then not called
    // at the end.
    const bool running = controls_.sessionRunning();
    // The Start button's own path: without a server it says to choose one and starts nothing, so
    // nothing is set up for a session that does not come.
    if (!running && !controls_.serverChosen()) {
        controls_.toggleSession();
        return;
    }
    // Cleared before setUp, not after, so that an error or the notice of a take cut short stays in
    // sight.
    tell({});
    if (!setUp()) {
        // Puts the transport and the notes back to idle, whichever step of the set-up failed. The
        // message setUp left is not touched.
        transport_->finish();
        playedNumber_ = recordedNumber_ = 0;
        recordedPath_.clear();
        recordedParent_.clear();
        showState();
        return;
    }
    ticker_->start();
    // Must follow setUp: by now recordedPath_ is set, and the new take's row says "recording"
    // instead of being read from an unfinished file.
    refresh();
    showState();
    // Last: Start's box waits for its OK, and the window says what records meanwhile.
    if (!running)
        controls_.toggleSession();
}

void TakesWindow::record() {
    begin([this] { return recordNew("Take"); });
}

void TakesWindow::play() {
    begin([this] { return playSelected(); });
}

void TakesWindow::overdub() {
    begin([this] { return overdubSelected(); });
}

bool TakesWindow::stop() {
    ticker_->stop();
    // Kept aside because the member is cleared below, while the message and the selection still
    // need the number. It is 0 after plain playing, which then ends without a message unless
    // finish fails.
    const int recorded = recordedNumber_;
    std::string why;
    const bool written = transport_->finish(&why);
    playedNumber_ = recordedNumber_ = 0;
    // Cleared before refresh, which would otherwise still show the finished take as recording and
    // not read its length.
    recordedPath_.clear();
    recordedParent_.clear();
    if (!written) {
        tell(QStringLiteral("Take %1 could not be written whole: %2")
                 .arg(recorded)
                 .arg(QString::fromStdString(why)));
    } else if (recorded != 0) {
        tell(QStringLiteral("Take %1 recorded.").arg(recorded));
    }
    refresh();
    if (recorded != 0)
        select(recorded);
    showState();
    return written;
}

void TakesWindow::tick() {
    const TakePlayer* player = transport_->player();
    // A take played to its end stops (its overdub with it); the session goes on.
    if (player != nullptr && player->finished()) {
        stop();
        // The transport has been finished, so player may no longer point to anything, and stop has
        // already shown the new state.
        return;
    }
    showState();
}

// Playing alone gives "Playing take 1" and "Position 1.2 s of 3.0 s". An overdub gives "Playing
// take 1, recording take 2" and keeps the base's position; the recorded length shows only when
// nothing plays. When idle, both texts become empty.
void TakesWindow::showState() {
    QStringList state;
    QString where;
    if (const TakePlayer* player = transport_->player()) {
        state << QStringLiteral("Playing take %1").arg(playedNumber_);
        where = QStringLiteral("Position %1 of %2")
                    .arg(seconds(player->position()), seconds(player->take().lengthMicros()));
    }
    if (const TakeRecorder* recorder = transport_->recorder()) {
        state << (state.isEmpty() ? QStringLiteral("Recording take %1")
                                  : QStringLiteral("recording take %1"))
                     .arg(recordedNumber_);
        if (where.isEmpty())
            where = QStringLiteral("Recorded %1").arg(seconds(recorder->lastMicros()));
    }
    stateLabel_.setText(state.join(QStringLiteral(", ")));
    position_->setText(where);
    const bool busy = recording() || playing();
    recordButton_->setEnabled(!busy);
    playButton_->setEnabled(!busy);
    overdubButton_->setEnabled(!busy);
    stopButton_->setEnabled(busy);
}

void TakesWindow::renameSelected() {
    // This only opens the editor. The new name arrives in nameEdited, as it does after a double
    // click or the edit key.
    if (QTreeWidgetItem* item = list_->currentItem())
        list_->editItem(item, kName);
    else
        tell(QStringLiteral("Choose a take in the list first."));
}

void TakesWindow::nameEdited(QTreeWidgetItem* item, int column) {
    if (filling_ || column != kName)
        return;
    const std::string from = item->data(kName, Qt::UserRole).toString().toStdString();
    const int number = item->data(kNumber, Qt::UserRole).toInt();
    // Blanks at both ends are dropped before the paths are compared, so adding some is no rename.
    // The number always stays the take's own.
    const std::string name = item->text(kName).trimmed().toStdString();
    const std::string to = (fs::path(from).parent_path() / takeFileName(number, name)).string();
    if (to == from)
        return;
    // Every branch below ends in the refresh, which rebuilds the rows from the files and so puts
    // the old name back after a refusal.
    std::error_code failed;
    // refresh and deleteSelected know the take being recorded by its path, so that path must not
    // change before stop. The next branch looks for an existing file because a rename can replace
    // one without asking. If that look itself fails, the file counts as absent and the rename
    // reports its own error.
    if (from == recordedPath_) {
        tell(QStringLiteral("Take %1 is being recorded: rename it after Stop.").arg(number));
    } else if (name.empty() || fs::exists(to, failed)) {
        tell(QStringLiteral("Cannot rename take %1 to \"%2\": %3")
                 .arg(number)
                 .arg(QString::fromStdString(name),
                      name.empty() ? QStringLiteral("a take needs a name")
                                   : QStringLiteral("a take of that name exists")));
    } else {
        fs::rename(from, to, failed);
        if (failed)
            tell(QStringLiteral("Cannot rename %1: %2")
                     .arg(fromPath(from), QString::fromStdString(failed.message())));
        else
            tell(QStringLiteral("Renamed to %1.").arg(fromPath(to)));
    }
    // Later, so that the editor that changed the row is gone before the row is.
    QTimer::singleShot(0, this, [this] { refresh(); });
}

void TakesWindow::deleteSelected() {
    const std::string path = selectedPath();
    if (path.empty())
        return;
    // Only the recording is held back. A take being played may go, since the transport plays the
    // copy read into memory.
    if (path == recordedPath_) {
        tell(QStringLiteral("Stop the recording before deleting its take."));
        return;
    }
    // The trash lies inside the takes folder, so moving a file there is a plain rename, which
    // would fail across file systems.
    const fs::path trash = fs::path(path).parent_path() / ".trash";
    std::error_code failed;
    fs::create_directories(trash, failed);
    // A take deleted before under the same name stays in the trash too.
    fs::path to = trash / fs::path(path).filename();
    // If the trash holds "004 Take" already, "004 Take (2)" is tried, then "004 Take (3)", until a
    // name is free. An error in making the folder skips both this loop and the move, and is
    // reported below.
    for (int again = 2; !failed && fs::exists(to); ++again) {
        to = trash / (fs::path(path).stem().string() + " (" + std::to_string(again) + ")" +
                      std::string(kTakeExtension));
    }
    if (!failed)
        fs::rename(path, to, failed);
    if (failed) {
        tell(QStringLiteral("Cannot move %1 to the trash: %2")
                 .arg(fromPath(path), QString::fromStdString(failed.message())));
        return;
    }
    tell(QStringLiteral("%1 moved to %2.")
             .arg(fromPath(path), QString::fromStdString(trash.string())));
    refresh();
}

void TakesWindow::exportSelected() {
    std::string path;
    const std::optional<Take> take = readSelected(path);
    if (!take)
        return;
    FileDialogRequest request;
    request.title = QStringLiteral("Export Take as Packet Log");
    request.filters = {{QStringLiteral("Packet logs"), QStringLiteral("*.log")}};
    request.defaultExtension = QStringLiteral("log");
    request.folder = QString::fromStdString(fs::path(files_.settingPath()).parent_path().string());
    const std::optional<QString> chosen = modals_.saveFileName(this, request);
    // Cancelling the dialog ends the export without a message.
    if (!chosen)
        return;
    const std::string text = takePacketLogText(*take);
    std::ofstream out(chosen->toStdString(), std::ios::binary | std::ios::trunc);
    out << text;
    // Closed before the check because buffered text may reach the disk only now, and a full disk
    // shows up only then. A file that could not be opened fails the same check.
    out.close();
    if (!out) {
        tell(QStringLiteral("Cannot write %1.").arg(*chosen));
        return;
    }
    tell(QStringLiteral("Take %1 exported to %2.").arg(numberOf(path)).arg(*chosen));
}

}  // namespace gantrix
