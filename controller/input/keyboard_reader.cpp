#include "controller/input/keyboard_reader.h"

#include <X11/Xlib.h>

#include <csetjmp>
#include <cstdio>
#include <mutex>

#include "controller/diag/log_folder.h"
#include "controller/input/device_status.h"
#include "controller/input/input_subsystem.h"

namespace gantrix {

namespace {
// X key codes start at 8; key code k of the table is X key code k + 8.
constexpr int kXKeyCodeOffset = 8;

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

// The connection to the X server while started. When the server goes away, Xlib calls the
// display's exit handler (by default it ends the whole program, joysticks and MIDI with it). Ours
// jumps back to the read that was waiting on the server, as Xlib allows: returning from it would
// make Xlib unlock the display a second time. Only the polling thread touches it.
struct KeyboardReader::Connection {
    Display* display = nullptr;
    std::jmp_buf lost;  // set by each read around its Xlib call
    [[noreturn]] static void jumpBack(Display*, void* connection) {
        std::longjmp(static_cast<Connection*>(connection)->lost, 1);
    }
    ~Connection() {
        if (display != nullptr)
            XCloseDisplay(display);
    }
};

KeyboardReader::KeyboardReader(int deviceId, LogWriter& logWriter)
    : id(deviceId), writer(logWriter), logPath(makeLogPath(logFilePath("kblog.txt"))) {
    writer.start(logPath, LogStart::Truncate, "keyboard log started\n\n");
}

KeyboardReader::~KeyboardReader() {
    device.reset();
    writer.close(logPath);
}

int KeyboardReader::start() {
    device.reset();  // a start without a stop in between begins afresh

    if (!InputSubsystem::acquireShared()) {
        log("ERROR: directinput object not initialized\n");
        return kDeviceFailure;
    }
    installIoErrorHandler();
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(nullptr);
    if (connection->display == nullptr) {
        log("ERROR: directinput device not initialized\n");
        return kDeviceFailure;
    }
    XSetIOErrorExitHandler(connection->display, &Connection::jumpBack, connection.get());
    // The key table needs no data format and no acquiring on X: the connection reads it as is.
    device = std::move(connection);
    if (logLife)
        log("keyboard initialized!\n");
    return kKeyboardReady;
}

int KeyboardReader::stop() {
    device.reset();
    InputSubsystem::releaseShared();
    if (logLife)
        log("keyboard released!\n");
    return kDeviceOk;
}

bool KeyboardReader::read(KeyTable& table) {
    if (!device)
        return false;
    char keys[32];
    // Only the Xlib call lies between the jump's start and its end: no object to destroy.
    if (setjmp(device->lost) != 0) {
        // Said once: the keyboard stays off until the next session start.
        device.reset();
        log("ERROR: keyboard lost, the X server has gone away\n");
        std::fputs(
            "Keyboard: the X server has gone away; the keyboard is off for the rest of the "
            "session, joysticks and MIDI go on\n",
            stderr);
        return false;
    }
    XQueryKeymap(device->display, keys);
    table.fill(0);
    for (int code = 0; code < static_cast<int>(table.size()); ++code) {
        const int xCode = code + kXKeyCodeOffset;
        if (xCode > 255)
            break;  // X key codes end at 255
        if ((keys[xCode / 8] >> (xCode % 8)) & 1)
            table[code] = kKeyDownBit;
    }
    return true;
}

void KeyboardReader::log(const char* line) {
    writer.appendFixed(logPath, line);
}

}  // namespace gantrix
