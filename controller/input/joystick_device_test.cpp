/*
 * Drives JoystickDevice with virtual SDL controllers and compares the events of each poll with
 * exact lists. A typical test plugs in a pad, lets a first poll take the baseline, moves a control
 * and polls again. Expected lists follow the device's order: axes, then hats, then buttons, each
 * by rising index. The fixture holds SDL up for its tests; the last test does without the fixture
 * to check who keeps SDL alive.
 */
#include "controller/input/joystick_device.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "controller/input/device_status.h"
#include "controller/input/input_subsystem.h"
#include "controller/input/testing/virtual_joystick.h"

namespace gantrix {
namespace {

using testing::VirtualJoystick;

// The value is compared exactly as a float, so this suits full and half deflections; values near
// the centre are computed with scaleAxis or compared with a tolerance.
InputEvent stick(int16_t id, int16_t channel, float value) {
    return {kJoystickDevice, id, channel, value};
}

// Starts from an empty list, so the result holds only what this one poll added.
EventList poll(JoystickDevice& device) {
    EventList events;
    device.poll(events);
    return events;
}

// The test keeps SDL's joystick subsystem up itself, so its virtual controllers outlive the
// devices' starts and stops.
class JoystickDeviceTest : public ::testing::Test {
protected:
    // Both checks are fatal and keep the test body from running: a real controller attached to the
    // machine would take an index and shift the virtual ones.
    void SetUp() override {
        ASSERT_TRUE(subsystem.ready()) << "SDL joystick subsystem: " << subsystem.error();
        ASSERT_EQ(SDL_NumJoysticks(), 0) << "the test expects only its own controllers";
    }

    // A started device whose first (baseline) poll is done.
    std::unique_ptr<JoystickDevice> startedDevice(int index) {
        // Controls moved before this call become part of the baseline; a button held by then is
        // still reported by the poll after it. The checks are non-fatal because the function
        // returns a value, so the device is handed back even when one fails.
        auto device = std::make_unique<JoystickDevice>(index);
        EXPECT_EQ(device->start(), kDeviceOk);
        EXPECT_TRUE(poll(*device).empty());
        return device;
    }

    // Destroyed after the test body's local pads and devices, so they are still closed with SDL
    // up.
    InputSubsystem subsystem;
};

// The controls are moved far from rest before the first read, so a baseline that leaked events
// would show up as three of them.
TEST_F(JoystickDeviceTest, FirstSuccessfulPollIsTheBaseline) {
    VirtualJoystick pad;
    ASSERT_TRUE(pad.ready()) << SDL_GetError();
    pad.setAxis(0, -32768);
    pad.setAxis(6, 32767);
    pad.setHat(SDL_HAT_RIGHT);

    JoystickDevice device(0);
    ASSERT_EQ(device.start(), kDeviceOk);
    EXPECT_TRUE(poll(device).empty()) << "the first read only takes the baseline";
    EXPECT_TRUE(poll(device).empty()) << "nothing changed since the baseline";

    pad.setAxis(2, 32767);
    EXPECT_EQ(poll(device), EventList{stick(0, 2, 100.0f)}) << "only what changed";
    device.stop();
}

// The first poll stores the state but not the latch, so the second finds the button down against a
// latch that says released and reports it, though nothing moved in between.
TEST_F(JoystickDeviceTest, ButtonHeldAtTheBaselineIsReportedByTheNextPoll) {
    // Buttons go by their latches, not by the stored state.
    VirtualJoystick pad;
    ASSERT_TRUE(pad.ready()) << SDL_GetError();
    pad.setButton(0, true);
    JoystickDevice device(0);
    ASSERT_EQ(device.start(), kDeviceOk);
    EXPECT_TRUE(poll(device).empty());
    EXPECT_EQ(poll(device), EventList{stick(0, 20, 100.0f)});
    device.stop();
}

// Each case first moves the axis to its starting value and drops that poll's events, then checks
// the single event of the move to the end value.
TEST_F(JoystickDeviceTest, AxesAreScaledWithYAndSliderReversed) {
    struct Case {
        int axis;
        Sint16 from, to;  // SDL values; raw = value + 32768
        int16_t channel;
        double expected;
    };
    // The two cases around the centre start at 500, because the axis may already rest at 0 and a
    // move from 0 to 0 reports nothing. For Y at SDL value 0, raw 32768 scales to 0.0015259 and is
    // then negated; at -1, raw 32767 scales to -0.0015259 and comes out positive.
    const std::vector<Case> cases = {
        {0, 0, -32768, 0, -100.0},   // X fully left
        {0, 0, 32767, 0, 100.0},     // X fully right
        {1, 0, -32768, 1, 100.0},    // Y fully forward (raw 0)
        {1, 0, 32767, 1, -100.0},    // Y fully back
        {1, 500, 0, 1, -0.0015259},  // Y raw 32768
        {1, 500, -1, 1, 0.0015259},  // Y raw 32767
        {2, 0, 32767, 2, 100.0},     // Z
        {3, 0, -32768, 3, -100.0},   // X rotation
        {4, 0, 32767, 4, 100.0},     // Y rotation
        {5, 0, -32768, 5, -100.0},   // Z rotation
        {6, 0, -32768, 10, 100.0},   // slider 0, reversed like Y
        {6, 0, 32767, 10, -100.0},
    };
    VirtualJoystick pad;
    ASSERT_TRUE(pad.ready()) << SDL_GetError();
    auto device = startedDevice(0);
    for (const Case& c : cases) {
        SCOPED_TRACE("SDL axis " + std::to_string(c.axis) + " to " + std::to_string(c.to));
        pad.setAxis(c.axis, c.from);
        // Whether this reports anything depends on where the case before left the axis, so the
        // result is ignored.
        poll(*device);
        pad.setAxis(c.axis, c.to);
        const EventList events = poll(*device);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].type, kJoystickDevice);
        EXPECT_EQ(events[0].channel, c.channel);
        EXPECT_NEAR(events[0].value, c.expected, 1e-6);
        // Picks out the two cases next to the centre; the tolerance above is fine enough to tell
        // their signs apart.
        if (c.expected > -1 && c.expected < 1) {
            EXPECT_NE(events[0].value, 0.0f) << "no raw value gives exactly 0";
        }
    }
    device->stop();
}

// Walks the eight directions, going back to the centre between them so that each starts from the
// same state.
TEST_F(JoystickDeviceTest, HatDirectionsBecomeHatXAndHatY) {
    struct Case {
        Uint8 bits;
        EventList fromCentred;  // what moving there from the centre reports
    };
    const std::vector<Case> cases = {
        {SDL_HAT_UP, {stick(0, 7, 100.0f)}},
        {SDL_HAT_RIGHTUP, {stick(0, 6, 50.0f), stick(0, 7, 50.0f)}},
        {SDL_HAT_RIGHT, {stick(0, 6, 100.0f)}},
        {SDL_HAT_RIGHTDOWN, {stick(0, 6, 50.0f), stick(0, 7, -50.0f)}},
        {SDL_HAT_DOWN, {stick(0, 7, -100.0f)}},
        {SDL_HAT_LEFTDOWN, {stick(0, 6, -50.0f), stick(0, 7, -50.0f)}},
        {SDL_HAT_LEFT, {stick(0, 6, -100.0f)}},
        {SDL_HAT_LEFTUP, {stick(0, 6, -50.0f), stick(0, 7, 50.0f)}},
    };
    VirtualJoystick pad;
    ASSERT_TRUE(pad.ready()) << SDL_GetError();
    auto device = startedDevice(0);
    for (const Case& c : cases) {
        SCOPED_TRACE("hat bits " + std::to_string(c.bits));
        pad.setHat(c.bits);
        EXPECT_EQ(poll(*device), c.fromCentred);
        pad.setHat(SDL_HAT_CENTERED);
        // Both axes are sent on centring, also after a straight direction that moved only one of
        // them.
        EXPECT_EQ(poll(*device), (EventList{stick(0, 6, 0.0f), stick(0, 7, 0.0f)}));
    }

    // A straight direction sends only its own axis, leaving the other where it was.
    pad.setHat(SDL_HAT_RIGHTUP);
    // Reports 50 on both axes. The move to straight up then sends channel 7 alone, so 50 stays the
    // last value sent for channel 6.
    poll(*device);
    pad.setHat(SDL_HAT_UP);
    EXPECT_EQ(poll(*device), EventList{stick(0, 7, 100.0f)});
    device->stop();
}

// A press is one event however many polls it lasts, because the latch already says pressed; the
// release is the next change.
TEST_F(JoystickDeviceTest, ButtonsAreReportedOncePerPressAndRelease) {
    VirtualJoystick pad;
    ASSERT_TRUE(pad.ready()) << SDL_GetError();
    auto device = startedDevice(0);

    pad.setButton(0, true);
    EXPECT_EQ(poll(*device), EventList{stick(0, 20, 100.0f)});
    EXPECT_TRUE(poll(*device).empty()) << "held, not reported again";
    EXPECT_TRUE(poll(*device).empty());
    pad.setButton(0, false);
    EXPECT_EQ(poll(*device), EventList{stick(0, 20, 0.0f)});
    EXPECT_TRUE(poll(*device).empty());

    // Two presses between polls come out of one poll in button order. Button index 8 is channel
    // 28, the last of the fixed rows, and index 9 runs on to 29.
    pad.setButton(8, true);  // button 9
    pad.setButton(9, true);  // button 10
    EXPECT_EQ(poll(*device), (EventList{stick(0, 28, 100.0f), stick(0, 29, 100.0f)}));
    pad.setButton(8, false);
    pad.setButton(9, false);
    EXPECT_EQ(poll(*device), (EventList{stick(0, 28, 0.0f), stick(0, 29, 0.0f)}));
    device->stop();
}

// Every control of a big pad reaches its own channel: the controls beyond the fixed rows fill
// the channels those leave free (axes 7-15 as 11-19, hat 1 as 8 and 9, hats 2 and 3 as 120-123,
// buttons 9-99 as 29-119).
TEST_F(JoystickDeviceTest, EveryControlOfABigPadHasItsChannel) {
    // 16 axes, 100 buttons and 4 hats are the limits in joystick_channels, so this pad fills each
    // array of the snapshot to its end.
    VirtualJoystick pad("Big Pad", 0x0B16, 16, 100, 4);
    ASSERT_TRUE(pad.ready()) << SDL_GetError();
    auto device = startedDevice(0);
    struct Case {
        const char* what;
        std::function<void(bool)> move;  // true: moved, false: back at rest
        EventList moved;
    };
    // The cases sit at the edges of the channel mapping: axis 7 is the first after the slider (7 +
    // 4 = 11), axis 15 the last (19), and button 99 the last (20 + 99 = 119), just below hat 2 at
    // 120.
    const std::vector<Case> cases = {
        {"axis 2 (Z)", [&](bool on) { pad.setAxis(2, on ? 32767 : 0); }, {stick(0, 2, 100.0f)}},
        {"axis 4", [&](bool on) { pad.setAxis(4, on ? 32767 : 0); }, {stick(0, 4, 100.0f)}},
        {"axis 7", [&](bool on) { pad.setAxis(7, on ? 32767 : 0); }, {stick(0, 11, 100.0f)}},
        {"axis 15", [&](bool on) { pad.setAxis(15, on ? -32768 : 0); }, {stick(0, 19, -100.0f)}},
        {"hat 1",
         [&](bool on) { pad.setHat(on ? SDL_HAT_RIGHTUP : SDL_HAT_CENTERED, 1); },
         {stick(0, 8, 50.0f), stick(0, 9, 50.0f)}},
        {"hat 2",
         [&](bool on) { pad.setHat(on ? SDL_HAT_LEFT : SDL_HAT_CENTERED, 2); },
         {stick(0, 120, -100.0f)}},
        {"hat 3",
         [&](bool on) { pad.setHat(on ? SDL_HAT_DOWN : SDL_HAT_CENTERED, 3); },
         {stick(0, 123, -100.0f)}},
        {"button 12", [&](bool on) { pad.setButton(12, on); }, {stick(0, 32, 100.0f)}},
        {"button 99", [&](bool on) { pad.setButton(99, on); }, {stick(0, 119, 100.0f)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.move(true);
        EXPECT_EQ(poll(*device), c.moved);
        c.move(false);
        // Hats 2 and 3 move straight, which is one event, but centring sends two. Hat 1 moves
        // diagonally and gives two both ways, and axes and buttons give one.
        EXPECT_EQ(poll(*device).size(), c.moved.front().channel >= 120 ? 2u : c.moved.size());
    }
    EventList values;
    device->currentValues(values);
    const auto has = [&](int16_t channel) {
        return std::any_of(values.begin(), values.end(),
                           [&](const InputEvent& e) { return e.channel == channel; });
    };
    // Looks at the highest axis, hat and button channels, which are listed only when the counts
    // read from the pad reach their limits.
    EXPECT_TRUE(has(19) && has(123) && has(119)) << "every control the pad has is read";
    device->stop();

    // A small pad reads its own controls and the fixed rows' only.
    VirtualJoystick small("Small Pad", 0x0B17, 2, 4, 0);
    ASSERT_TRUE(small.ready()) << SDL_GetError();
    // The big pad is still plugged in at index 0, so the small one is index 1.
    auto other = startedDevice(1);
    values.clear();
    other->currentValues(values);
    // Four buttons take channels 20 to 23, so 24 and above would be a button or hat this pad
    // lacks. Channels 0 to 7 and 10 belong to the fixed rows and are allowed.
    EXPECT_TRUE(std::none_of(values.begin(), values.end(), [](const InputEvent& e) {
        return (e.channel >= 11 && e.channel <= 19) || e.channel == 8 || e.channel >= 24;
    }));
    EXPECT_EQ(std::count_if(values.begin(), values.end(),
                            [](const InputEvent& e) { return e.channel >= 20; }),
              4);
    other->stop();
}

// The same device object is stopped and started again; neither call touches its stored state, its
// latches or the mark that the baseline was taken.
TEST_F(JoystickDeviceTest, NextSessionGoesOnFromTheStateAndLatchesLeft) {
    VirtualJoystick pad;
    ASSERT_TRUE(pad.ready()) << SDL_GetError();
    auto device = startedDevice(0);
    pad.setButton(0, true);
    pad.setAxis(0, 32767);
    EXPECT_EQ(poll(*device), (EventList{stick(0, 0, 100.0f), stick(0, 20, 100.0f)}));
    EXPECT_EQ(device->stop(), kDeviceOk);

    ASSERT_EQ(device->start(), kDeviceOk);
    EXPECT_TRUE(poll(*device).empty()) << "no new baseline, and the press was reported already";
    device->stop();

    // Released while no session runs: the latch still says pressed, so the first poll of the next
    // session sends the release.
    pad.setButton(0, false);
    ASSERT_EQ(device->start(), kDeviceOk);
    EXPECT_EQ(poll(*device), EventList{stick(0, 20, 0.0f)});
    device->stop();
}

// Moves one controller at a time and expects the other device to stay silent, then does it all
// again after a restart to show that the indexes still pick the same controllers.
TEST_F(JoystickDeviceTest, IndexPicksTheControllerInLibraryOrderInEverySession) {
    VirtualJoystick first;
    VirtualJoystick second(2, 4, 0);  // a plain two-axis stick without hat or slider
    ASSERT_TRUE(first.ready() && second.ready()) << SDL_GetError();
    auto zero = startedDevice(0);
    auto one = startedDevice(1);

    for (int session = 0; session < 2; ++session) {
        SCOPED_TRACE("session " + std::to_string(session));
        second.setButton(0, true);
        second.setAxis(1, -32768);
        EXPECT_EQ(poll(*one), (EventList{stick(1, 1, 100.0f), stick(1, 20, 100.0f)}));
        EXPECT_TRUE(poll(*zero).empty());
        second.setButton(0, false);
        second.setAxis(1, 0);
        // The button release and the Y axis. The axis comes back to about -0.0015 rather than 0,
        // so only the number of events is checked.
        EXPECT_EQ(poll(*one).size(), 2u);

        first.setAxis(0, 32767);
        EXPECT_EQ(poll(*zero), EventList{stick(0, 0, 100.0f)});
        EXPECT_TRUE(poll(*one).empty());
        first.setAxis(0, 0);
        poll(*zero);

        // Both devices stop before either starts again. No baseline poll is needed in the second
        // round, as the controls are back at rest and the stored state says so.
        zero->stop();
        one->stop();
        ASSERT_EQ(zero->start(), kDeviceOk);
        ASSERT_EQ(one->start(), kDeviceOk);
    }
    zero->stop();
    one->stop();
}

TEST_F(JoystickDeviceTest, TooFewControllersFailWithEFail) {
    JoystickDevice none(0);
    // Written as a number, so the check also pins the value a caller gets, not just the constant's
    // name.
    EXPECT_EQ(none.start(), static_cast<int>(0x80004005u));
    EXPECT_TRUE(poll(none).empty());
    none.stop();

    VirtualJoystick first;
    VirtualJoystick second;
    ASSERT_TRUE(first.ready() && second.ready()) << SDL_GetError();
    // Index 2 needs a third controller, so the start fails although two are attached.
    JoystickDevice third(2);
    EXPECT_EQ(third.start(), kDeviceFailure);
    first.setAxis(0, 32767);
    second.setAxis(0, 32767);
    // The list already holds one event, which tells the list's size apart from the number of
    // events added: poll returns 1 although it adds none. Neither controller is held by a reader,
    // so the first poll picks one up and takes its moved axis as the baseline, and the second
    // finds no change.
    EventList events{stick(0, 0, 1.0f)};
    EXPECT_EQ(third.poll(events), 1) << "poll returns the size of the list, unchanged";
    EXPECT_EQ(third.poll(events), 1);
    EXPECT_EQ(third.stop(), kDeviceOk);
}

// With the default setting an unplugging sends nothing and leaves the stored state and latches as
// they were, so the return of a controller shows up as ordinary changes against them.
TEST_F(JoystickDeviceTest, UnpluggedControllerIsSilentUntilItIsBack) {
    auto first = std::make_unique<VirtualJoystick>();
    VirtualJoystick second;  // the same kind, held by the other device
    ASSERT_TRUE(first->ready() && second.ready()) << SDL_GetError();
    auto zero = startedDevice(0);
    auto one = startedDevice(1);
    first->setAxis(0, 16384);
    first->setButton(0, true);
    EXPECT_EQ(poll(*zero).size(), 2u);

    first->unplug();
    first.reset();
    for (int cycle = 0; cycle < 3; ++cycle) EXPECT_TRUE(poll(*zero).empty());
    // This controller is held by the second device's reader, so the first device's search passes
    // over it, even though it is of the same kind.
    second.setAxis(2, 32767);
    EXPECT_TRUE(poll(*zero).empty()) << "the other device's controller is not taken over";
    EXPECT_EQ(poll(*one), EventList{stick(1, 2, 100.0f)});

    VirtualJoystick back;  // plugged in again: at rest, button up
    ASSERT_TRUE(back.ready()) << SDL_GetError();
    back.setAxis(3, 32767);
    // Axis 0 was left at 16384 and the button pressed, so the pad's rest position counts as two
    // changes next to the moved axis 3. Raw 32768 gives 0.0015, hence scaleAxis for the expected
    // value rather than 0.
    EXPECT_EQ(poll(*zero),
              (EventList{stick(0, 0, static_cast<float>(JoystickDevice::scaleAxis(32768))),
                         stick(0, 3, 100.0f), stick(0, 20, 0.0f)}))
        << "changes against the state stored before the unplugging";
    back.setAxis(3, 0);
    EXPECT_EQ(poll(*zero).size(), 1u);
    EXPECT_TRUE(poll(*one).empty());
    zero->stop();
    one->stop();
}

// Unplugged during a session: by default the parts hold (nothing is sent); set to centre, every
// control away from its centre is sent there once, and a controller plugged back in is compared
// with the centre.
TEST_F(JoystickDeviceTest, UnpluggingSendsTheCentreOnceWhenSetTo) {
    // The same steps run under both settings, with a new pad and a new device each time, so no
    // state carries over.
    for (const bool centre : {false, true}) {
        SCOPED_TRACE(centre ? "centre" : "hold");
        auto pad = std::make_unique<VirtualJoystick>("Stage Pad", 0x0001, 8, 16, 2);
        ASSERT_TRUE(pad->ready()) << SDL_GetError();
        auto device = startedDevice(0);
        device->setCentreWhenUnplugged(centre);
        pad->setAxis(7, 32767);
        pad->setButton(12, true);
        pad->setHat(SDL_HAT_UP, 1);
        // Axis 7 is channel 11, button 12 is channel 32, and hat 1 straight up sends channel 9
        // alone.
        EXPECT_EQ(poll(*device).size(), 3u);

        pad->unplug();
        pad.reset();
        // The triggers (axes 4 and 5 of SDL's virtual pad) rest at one end: centred too.
        const EventList centred{stick(0, 4, 0.0f), stick(0, 5, 0.0f), stick(0, 11, 0.0f),
                                stick(0, 8, 0.0f), stick(0, 9, 0.0f), stick(0, 32, 0.0f)};
        // Hat 1 sends both its channels although only Y had moved. The order is axes, hats,
        // buttons, so channel 11 comes before 8.
        EXPECT_EQ(poll(*device), centre ? centred : EventList{});
        // The controller is already marked absent before this poll, so the centring does not run
        // again.
        EXPECT_TRUE(poll(*device).empty()) << "once";

        VirtualJoystick back("Stage Pad", 0x0001, 8, 16, 2);
        ASSERT_TRUE(back.ready()) << SDL_GetError();
        const EventList again = poll(*device);
        // The list need not be empty: the triggers rest at one end and differ from the centre that
        // was stored. So only the controls moved above are checked.
        if (centre) {
            EXPECT_TRUE(std::none_of(again.begin(), again.end(), [](const InputEvent& e) {
                return e.channel == 11 || e.channel == 32 || e.channel == 8 || e.channel == 9;
            })) << "back at rest, as it was sent";
        } else {
            // The latch stayed pressed while the pad was away, so the new pad's released button
            // counts as a change.
            EXPECT_TRUE(std::any_of(again.begin(), again.end(), [](const InputEvent& e) {
                return e.channel == 32 && e.value == 0.0f;
            })) << "the release held over the unplugging";
        }
        device->stop();
    }
}

// A present controller has a name and no reason; an absent one has a reason, and a name only if it
// was once open.
DevicePresence there(int index, const std::string& name) {
    return {"Joystick " + std::to_string(index), true, name, ""};
}
DevicePresence away(int index, const std::string& reason, const std::string& name = "") {
    return {"Joystick " + std::to_string(index), false, name, reason};
}

// A device without a controller at start takes the first one plugged in later, first as its
// baseline; an unplugged one says so, keeping the name, until a controller is back.
TEST_F(JoystickDeviceTest, ControllersPluggedInDuringASessionAreTakenUp) {
    JoystickDevice device(0);
    // The failed start still keeps SDL up for this device, which lets later polls look for a
    // controller.
    EXPECT_EQ(device.start(), kDeviceFailure) << "none attached at start";
    EXPECT_EQ(device.presence(), away(0, kNotConnected));
    EXPECT_TRUE(poll(device).empty());

    auto pad = std::make_unique<VirtualJoystick>("Stage Pad", 0x0001);
    ASSERT_TRUE(pad->ready()) << SDL_GetError();
    // Moved before the device's first successful read, so the position goes into the baseline and
    // is not reported.
    pad->setAxis(0, 32767);
    EXPECT_TRUE(poll(device).empty()) << "the first read of the new controller is the baseline";
    EXPECT_EQ(device.presence(), there(0, "Stage Pad"));
    pad->setButton(1, true);
    EXPECT_EQ(poll(device), EventList{stick(0, 21, 100.0f)});

    pad->unplug();
    pad.reset();
    EXPECT_TRUE(poll(device).empty());
    EXPECT_EQ(device.presence(), away(0, kUnplugged, "Stage Pad"));

    VirtualJoystick back("Stage Pad", 0x0001);
    ASSERT_TRUE(back.ready()) << SDL_GetError();
    // Only what had changed before the unplugging is sent: axis 0 was at its end and button 1
    // (channel 21) was pressed; the rest is as it was.
    EXPECT_EQ(poll(device),
              (EventList{stick(0, 0, static_cast<float>(JoystickDevice::scaleAxis(32768))),
                         stick(0, 21, 0.0f)}))
        << "changes against the state before the unplugging";
    EXPECT_EQ(device.presence(), there(0, "Stage Pad"));
    device.stop();
}

// Two controllers plugged in at once: the device whose controller was unplugged takes the one
// of its own kind, although another comes first in SDL's order; the device that never had one
// takes the other.
TEST_F(JoystickDeviceTest, AnUnpluggedDeviceTakesBackItsOwnKind) {
    auto mine = std::make_unique<VirtualJoystick>("Pad A", 0x000A);
    ASSERT_TRUE(mine->ready()) << SDL_GetError();
    auto zero = startedDevice(0);
    // Never opens a controller at start, so it has no kind to look for and will take the first one
    // free.
    JoystickDevice one(1);
    EXPECT_EQ(one.start(), kDeviceFailure);
    mine->unplug();
    mine.reset();
    // These polls let the first device notice the loss and remember the controller's kind before
    // the new pads arrive.
    poll(*zero);
    poll(one);
    EXPECT_EQ(zero->presence(), away(0, kUnplugged, "Pad A"));

    // Plugged in first, so it stands at index 0, the very index the first device wants; the kind
    // must win over the index.
    VirtualJoystick other("Pad B", 0x000B);
    VirtualJoystick same("Pad A", 0x000A);
    ASSERT_TRUE(other.ready() && same.ready()) << SDL_GetError();
    poll(*zero);
    poll(one);
    EXPECT_EQ(zero->presence(), there(0, "Pad A"));
    EXPECT_EQ(one.presence(), there(1, "Pad B"));
    // Moving one control on each pad shows which one a device really reads, beyond the name it
    // gives.
    other.setAxis(2, 32767);
    same.setAxis(3, 32767);
    EXPECT_EQ(poll(*zero), EventList{stick(0, 3, 100.0f)});
    EXPECT_EQ(poll(one), EventList{stick(1, 2, 100.0f)});
    zero->stop();
    one.stop();
}

// A look between sessions names the controller a device of that index would open.
TEST_F(JoystickDeviceTest, ProbeNamesTheControllerOfAnIndex) {
    VirtualJoystick first("First Pad", 0x0001);
    VirtualJoystick second("Second Pad", 0x0002);
    ASSERT_TRUE(first.ready() && second.ready()) << SDL_GetError();
    EXPECT_EQ(probeJoystick(0), there(0, "First Pad"));
    EXPECT_EQ(probeJoystick(1), there(1, "Second Pad"));
    // Two controllers have indexes 0 and 1, so 2 is the first index past the end.
    EXPECT_EQ(probeJoystick(2), away(2, kNotConnected));
    EXPECT_EQ(presenceText(probeJoystick(1)), "Joystick 1: connected (Second Pad)");
    EXPECT_EQ(presenceText(away(2, kUnplugged, "Pad")), "Joystick 2: unplugged (Pad)");
    InputSubsystem::releaseShared();  // the probe's hold
}

// Without the test's own hold on SDL: the joystick's open controller must keep SDL up after
// another device's stop has forgotten the shared subsystem, and SDL must go down with the last
// holder.
TEST(JoystickSubsystemTest, AnOpenControllerOutlivesTheSharedSlot) {
    // Fails at once if an earlier test left SDL up, since the check for the shutdown at the end
    // would then mean nothing.
    ASSERT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
    // SDL must be up before a virtual pad can be attached, and this test has no fixture to see to
    // it.
    ASSERT_NE(InputSubsystem::acquireShared(), nullptr) << SDL_GetError();
    auto pad = std::make_unique<VirtualJoystick>();
    ASSERT_TRUE(pad->ready()) << SDL_GetError();

    JoystickDevice device(0);
    ASSERT_EQ(device.start(), kDeviceOk);
    EXPECT_TRUE(poll(device).empty());

    // Empties the shared slot only; the device's reader has its own hold from its start, which
    // keeps SDL up for the poll below.
    EXPECT_TRUE(InputSubsystem::releaseShared()) << "as a keyboard or joystick stop does";
    EXPECT_FALSE(InputSubsystem::sharedExists());
    EXPECT_NE(SDL_WasInit(SDL_INIT_JOYSTICK), 0u);
    pad->setAxis(0, -32768);
    EXPECT_EQ(poll(device), EventList{stick(0, 0, -100.0f)});

    // The pad goes while SDL is still up, because the stop below drops the last hold.
    pad->unplug();
    pad.reset();
    EXPECT_EQ(device.stop(), kDeviceOk);
    EXPECT_EQ(SDL_WasInit(SDL_INIT_JOYSTICK), 0u) << "the last holder shuts SDL down";
    // The slot was emptied above and nothing has filled it since, so there is nothing to release.
    EXPECT_FALSE(InputSubsystem::releaseShared());
}

}  // namespace
}  // namespace gantrix
