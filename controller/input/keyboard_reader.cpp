#include "controller/input/keyboard_reader.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <mutex>
#include <thread>

#include "controller/diag/log_folder.h"
#include "controller/diag/stream_writer.h"
#include "controller/input/device_status.h"
#include "controller/input/input_subsystem.h"
#include "controller/input/published_keys.h"

namespace gantrix {

namespace {
// X key codes start at 8; key code k of the table is X key code k + 8.
constexpr int kXKeyCodeOffset = 8;
// How long the follower sleeps without an event before it reads the whole table again; without
// XInput2 it reads the table this often instead.
constexpr int kRereadAfterMs = 1000;
constexpr int kRereadWithoutEventsMs = 2;

// Whether a starting reader may follow XInput2's events (tests turn it off).
std::atomic<bool> inputExtensionAllowed{true};

// Xlib's default I/O error handler ends the program itself before any display's exit handler
// runs. This one returns, so each display's exit handler decides: ours keeps the program, and a
// display without one still ends it through Xlib's default exit handler, as before.
int returnToExitHandler(Display*) {
    return 0;
}

void installIoErrorHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] { XSetIOErrorHandler(returnToExitHandler); });
}
}  // namespace

// The connection to the X server and the follower thread that reads it while started. When the
// server goes away, Xlib calls the display's exit handler (by default it ends the whole program,
// joysticks and MIDI with it). Ours jumps back to the function that was waiting on the server, as
// Xlib allows: returning from it would make Xlib unlock the display a second time.
//
// The display, `lost` and `followed` belong to the thread that starts the reader until the
// follower runs, then to the follower, then (after it has been joined) to the closing thread.
struct KeyboardReader::Connection {
    Display* display = nullptr;
    int wake = -1;         // eventfd: stop and catch-up requests for the follower
    std::jmp_buf lost;     // set around the Xlib calls of whichever thread owns the display
    int inputOpcode = -1;  // XInput2's major opcode; -1 when the follower reads the table
    KeyBits followed{};    // the key states as the follower knows them
    unsigned long staleBefore = 0;  // events with a lower serial are in the last table read
    PublishedKeys published;        // follower stores, reader loads (its own guard)
    KeyBits lastLoaded{};           // reader's thread only: kept when a load gives up
    std::atomic<bool> stopping{false};
    std::atomic<bool> gone{false};  // the server went away; the follower has ended
    std::atomic<uint64_t> catchUpsAsked{0};
    std::atomic<uint64_t> catchUpsDone{0};
    bool goneReported = false;  // reader's thread only
    std::thread follower;
    const WakeupLink* wakeup = nullptr;  // the reader's, set before the follower runs
    KeyBits lastStored{};                // follower only: the states published last

    // Publishes the states the follower holds and, when they changed, wakes the polling thread.
    void publish() {
        published.store(followed);
        if (followed == lastStored)
            return;
        lastStored = followed;
        if (wakeup != nullptr)
            wakeup->wake();
    }

    [[noreturn]] static void jumpBack(Display*, void* connection) {
        std::longjmp(static_cast<Connection*>(connection)->lost, 1);
    }

    // Selects the raw key events, reads the table once and publishes it. False when the server
    // went away meanwhile. Only trivially destroyed objects live between setjmp and the calls.
    bool begin() {
        if (setjmp(lost) != 0)
            return false;
        int firstEvent = 0, firstError = 0, opcode = 0;
        if (inputExtensionAllowed.load() &&
            XQueryExtension(display, "XInputExtension", &opcode, &firstEvent, &firstError)) {
            // 2.1: raw events reach the root window also while another client grabs the keyboard.
            int major = 2, minor = 1;
            if (XIQueryVersion(display, &major, &minor) == Success &&
                (major > 2 || (major == 2 && minor >= 1))) {
                unsigned char mask[XIMaskLen(XI_LASTEVENT)] = {};
                XISetMask(mask, XI_RawKeyPress);
                XISetMask(mask, XI_RawKeyRelease);
                XIEventMask selection{XIAllMasterDevices, static_cast<int>(sizeof(mask)), mask};
                XISelectEvents(display, DefaultRootWindow(display), &selection, 1);
                inputOpcode = opcode;
            }
        }
        rereadTable();
        takeEvents();
        published.store(followed);
        return true;
    }

    // The follower thread. Sleeps until an event, a request or the reread time comes.
    void follow() {
        if (setjmp(lost) != 0) {
            // Xlib still holds the display's lock for this thread: only this thread can close it.
            XCloseDisplay(display);
            display = nullptr;
            gone.store(true, std::memory_order_release);
            return;
        }
        pollfd waits[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake, POLLIN, 0}};
        const int sleepMs = inputOpcode >= 0 ? kRereadAfterMs : kRereadWithoutEventsMs;
        for (;;) {
            // Read before looking at `stopping`, so a server that ended before stop was called
            // is noticed and said.
            const uint64_t asked = catchUpsAsked.load(std::memory_order_acquire);
            if (asked != catchUpsDone.load(std::memory_order_relaxed))
                catchUp();
            takeEvents();
            publish();
            catchUpsDone.store(asked, std::memory_order_release);
            if (stopping.load(std::memory_order_acquire))
                return;
            waits[0].revents = waits[1].revents = 0;
            if (::poll(waits, 2, sleepMs) == 0)
                rereadTable();
            if (waits[1].revents & POLLIN) {
                uint64_t requests = 0;
                [[maybe_unused]] const ssize_t n = ::read(wake, &requests, sizeof(requests));
            }
        }
    }

    // A round trip, after which every event the server sent before is queued (following the
    // events) or in the table (reading it).
    void catchUp() {
        if (inputOpcode >= 0)
            XSync(display, False);
        else
            rereadTable();
    }

    // Applies the raw key events already sent, reading the connection without blocking.
    void takeEvents() {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            XGenericEventCookie& cookie = event.xcookie;
            if (cookie.serial < staleBefore || cookie.type != GenericEvent ||
                cookie.extension != inputOpcode || !XGetEventData(display, &cookie))
                continue;
            if (cookie.evtype == XI_RawKeyPress || cookie.evtype == XI_RawKeyRelease) {
                const int xKeyCode = static_cast<const XIRawEvent*>(cookie.data)->detail;
                if (xKeyCode >= 0 && xKeyCode < 256)
                    setKeyBit(followed, xKeyCode, cookie.evtype == XI_RawKeyPress);
            }
            XFreeEventData(display, &cookie);
        }
    }

    // Takes the server's whole key table. An event sent before the server answered carries a
    // lower serial than the request (it is in the table) and is skipped; a later one applies.
    void rereadTable() {
        char keys[32];
        staleBefore = NextRequest(display);
        XQueryKeymap(display, keys);
        for (int xKeyCode = 0; xKeyCode < 256; ++xKeyCode)
            setKeyBit(followed, xKeyCode, (keys[xKeyCode / 8] >> (xKeyCode % 8)) & 1);
    }

    void wakeFollower() const {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake, &one, sizeof(one));
    }

    // Ends the follower; it reads the connection once more first, so a server that ended before
    // this call is noticed (`gone`).
    void endFollower() {
        if (!follower.joinable())
            return;
        stopping.store(true, std::memory_order_release);
        wakeFollower();
        follower.join();
    }

    ~Connection() {
        endFollower();
        closeDisplay();
        if (wake >= 0)
            ::close(wake);
    }

    // A server that goes away during the close jumps back here; the display is left then.
    void closeDisplay() {
        if (display == nullptr)
            return;
        if (setjmp(lost) == 0)
            XCloseDisplay(display);
        display = nullptr;
    }
};

KeyboardReader::KeyboardReader(int deviceId, LogWriter& logWriter)
    : id_(deviceId), writer_(logWriter), logPath_(makeLogPath(logFilePath("kblog.txt"))) {
    // The previous run's log is what a crash needs: it stays as "kblog.txt.1".
    writer_.start(logPath_, LogStart::KeepPrevious, "keyboard log started\n\n");
}

KeyboardReader::~KeyboardReader() {
    device_.reset();
    writer_.close(logPath_);
}

int KeyboardReader::start() {
    device_.reset();  // a start without a stop in between begins afresh

    if (!InputSubsystem::acquireShared()) {
        log("ERROR: directinput object not initialized\n");
        return kDeviceFailure;
    }
    installIoErrorHandler();
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(nullptr);
    connection->wake = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (connection->display == nullptr || connection->wake < 0) {
        log("ERROR: directinput device not initialized\n");
        return kDeviceFailure;
    }
    XSetIOErrorExitHandler(connection->display, &Connection::jumpBack, connection.get());
    if (!connection->begin()) {
        log("ERROR: directinput device not initialized\n");
        return kDeviceFailure;
    }
    connection->lastLoaded = connection->followed;
    connection->lastStored = connection->followed;
    connection->wakeup = &wakeup_;
    connection->follower = std::thread([raw = connection.get()] { raw->follow(); });
    device_ = std::move(connection);
    if (logLife_)
        log("keyboard initialized!\n");
    return kKeyboardReady;
}

int KeyboardReader::stop() {
    if (device_) {
        device_->endFollower();
        if (device_->gone.load(std::memory_order_acquire))
            reportLost();  // the server ended after the last read: still said once
    }
    device_.reset();
    InputSubsystem::releaseShared();
    if (logLife_)
        log("keyboard released!\n");
    return kDeviceOk;
}

bool KeyboardReader::read(KeyTable& table) {
    if (!device_ || device_->goneReported)
        return false;
    if (device_->gone.load(std::memory_order_acquire)) {
        reportLost();
        return false;
    }
    // A load that meets the follower storing keeps the last states; the next poll has the new.
    device_->published.load(device_->lastLoaded);
    table.fill(0);
    for (int code = 0; code < static_cast<int>(table.size()); ++code) {
        const int xCode = code + kXKeyCodeOffset;
        if (xCode > 255)
            break;  // X key codes end at 255
        if (keyBit(device_->lastLoaded, xCode))
            table[code] = kKeyDownBit;
    }
    return true;
}

bool KeyboardReader::catchUp(std::chrono::milliseconds patience) {
    if (!device_ || !device_->follower.joinable())
        return false;
    const uint64_t ticket = device_->catchUpsAsked.fetch_add(1, std::memory_order_acq_rel) + 1;
    device_->wakeFollower();
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (device_->catchUpsDone.load(std::memory_order_acquire) < ticket) {
        if (device_->gone.load(std::memory_order_acquire) ||
            std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void KeyboardReader::reportLost() {
    if (device_->goneReported)
        return;
    // Said once: the keyboard stays off until the next session start.
    device_->goneReported = true;
    log("ERROR: keyboard lost, the X server has gone away\n");
    StreamWriter::shared().write(StandardStream::Error,
                                 "Keyboard: the X server has gone away; the keyboard is off for "
                                 "the rest of the session, joysticks and MIDI go on\n");
}

void KeyboardReader::useInputExtensionForTests(bool use) {
    inputExtensionAllowed.store(use);
}

void KeyboardReader::log(const char* line) {
    writer_.appendFixed(logPath_, line);
}

}  // namespace gantrix
