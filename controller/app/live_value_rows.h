#pragma once

#include <QObject>
#include <QTimer>
#include <optional>
#include <vector>

#include "controller/engine/live_values.h"
#include "controller/input/controller_kind.h"

class QAbstractItemDelegate;
class QLabel;
class QListWidgetItem;
class QWidget;

namespace gantrix {

class LiveValueDelegate;
class MainWindow;

// The live reading of every controller row while the devices are polled (a session, the "Test
// controllers" mode or learning), drawn in the controller list by a LiveValueDelegate, and the
// selected part's link input and shaped output in the "Link Shaping" group. Reads what the polling
// thread publishes in the input manager's live values at the display's pace, and only while the
// list is on screen; it never waits for the polling thread. Without polling no row shows a
// reading. Window thread only.
class LiveValueRows : public QObject {
    Q_OBJECT
public:
    static constexpr int kRefreshMs = 40;
    // A move of this share of a control's range (a twentieth) brings its row into view.
    static constexpr float kFollowShare = 0.05f;

    // Draws into the window's controller list and adds the link's reading to `shapingArea` (the
    // group laid out by the shaping panel).
    LiveValueRows(MainWindow& window, QWidget& shapingArea);
    ~LiveValueRows() override;

    // Reads the published values and shows them (the timer's work).
    void refresh();

    // Whether a control that moves brings its row into view (testing a rig: the list may be off
    // while no part is selected, so it cannot be scrolled by hand then).
    void followMovedControls(bool follow) { follow_ = follow; }

    // The selected link's reading and what it sends: "42.0 → 17.6" ("– → –" before the control
    // was read); empty without polling or without a link.
    QLabel& linkValue() { return *linkValue_; }
    static QString linkText(std::optional<double> input, double output);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows one row's reading (`runStart`: from the first table of a polling run seen); true
    // when it moved enough to follow.
    bool showReading(int row, std::optional<float> value, const ReadingScale& scale, bool runStart);
    void showLinkReading();
    void clear();

    MainWindow& window_;
    LiveValueDelegate* delegate_ = nullptr;          // the list's, a child of this
    QAbstractItemDelegate* listDelegate_ = nullptr;  // the list's own, given back at the end
    QLabel* linkValue_ = nullptr;                    // a child of the shaping area
    QTimer timer_;
    LiveValues::Table table_;  // the copy read last, kept for its capacity
    bool showing_ = false;     // some row may show a reading
    bool follow_ = false;
    std::vector<std::optional<float>> shares_;  // each row's meter share as shown last
    uint64_t runShown_ = 0;  // the polling run whose table was read last (runs count from 1)
};

}  // namespace gantrix
