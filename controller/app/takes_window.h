#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "controller/takes/take_file.h"

class QLabel;
class QPushButton;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace gantrix {

class ModalInteraction;
class Session;
class SessionControls;
class TakeTransport;

// Session > Takes: the takes of the open setting (its "takes" folder), with Record, Play, Stop,
// Overdub (play the chosen take and record a new one, with the setting's armed parts), Rename
// (edit the name in the list), Delete (into "takes/.trash", never removed) and Export as a packet
// log. It owns the window's TakeTransport: Record, Play and Overdub with no session running set
// it up and then start the session as the Start button does; during a session the recorder and
// the player join it at once. Stop (or the session's end) finishes the take; a take that has
// played to its end stops by itself, the session goes on.
//
// `stateLabel` (the main window's status bar) says what is recorded and played ("Playing take 3,
// recording take 4"). Window thread only; destroyed before the session.
class TakesWindow : public QWidget {
    Q_OBJECT
public:
    struct Files {
        std::function<std::string()> settingPath;  // empty while the setting has no file
        std::function<std::string()> scenePath;
    };

    TakesWindow(Session& session, SessionControls& controls, ModalInteraction& modals, Files files,
                QLabel& stateLabel, QWidget* parent);
    ~TakesWindow() override;

    // Shows the window (beside `main` the first time) and brings it to the front.
    void showBeside(QWidget& main);
    // Reads the takes folder anew into the list.
    void refresh();

    void record();
    void play();
    void overdub();
    // Ends what plays and records; refreshes the list. False when the take was not written whole
    // (said in the window).
    bool stop();
    void renameSelected();
    void deleteSelected();
    void exportSelected();

    bool recording() const;
    bool playing() const;

    QTreeWidget& list() { return *list_; }
    // The window's last message (what it did, or why it could not).
    QString message() const;
    // "Position 1.2 s of 4.0 s" while playing, "Recorded 2.5 s" while recording; empty otherwise.
    QString position() const;
    // Selects the row of the take with this number; false when the list has none.
    bool select(int number);

    enum Column { kNumber, kName, kDate, kLength, kParts, kParent, kCutShort, kColumns };

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string folder() const;
    // The selected take's file; empty (and said) when none is selected.
    std::string selectedPath();
    // Sets up what `setUp` adds to the transport and starts the session unless it runs.
    void begin(const std::function<bool()>& setUp);
    // The selected take, read; nothing (and said) when none is selected or it does not read.
    std::optional<Take> readSelected(std::string& path);
    bool playSelected();
    bool overdubSelected();
    // The folder for a new take, made when missing, and the take's path in it; empty (and said)
    // when there is none.
    std::string newTakePath(const std::string& name);
    bool recordNew(const std::string& name);
    void noteRecording(const std::string& path);
    void nameEdited(QTreeWidgetItem* item, int column);
    void tick();
    void showState();
    void tell(const QString& text);

    Session& session_;
    SessionControls& controls_;
    ModalInteraction& modals_;
    Files files_;
    QLabel& stateLabel_;
    std::unique_ptr<TakeTransport> transport_;
    int playedNumber_ = 0;    // the take playing; 0 for none
    int recordedNumber_ = 0;  // the take being recorded; 0 for none
    std::string recordedPath_;
    std::string recordedParent_;  // the base of the overdub being recorded

    QTreeWidget* list_ = nullptr;
    QLabel* position_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* recordButton_ = nullptr;
    QPushButton* playButton_ = nullptr;
    QPushButton* stopButton_ = nullptr;
    QPushButton* overdubButton_ = nullptr;
    QTimer* ticker_ = nullptr;
    bool placed_ = false;
    bool filling_ = false;  // the list is being filled: its edits are not the user's
};

}  // namespace gantrix
