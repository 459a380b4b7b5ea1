#include "controller/input/keyboard_reader.h"

#include <X11/Xlib.h>

#include "controller/diag/log_folder.h"
#include "controller/input/device_status.h"
#include "controller/input/input_subsystem.h"

namespace gantrix {

namespace {
// X key codes start at 8; key code k of the table is X key code k + 8.
constexpr int kXKeyCodeOffset = 8;
}  // namespace

struct KeyboardReader::Connection {
    Display* display = nullptr;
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
    auto connection = std::make_unique<Connection>();
    connection->display = XOpenDisplay(nullptr);
    if (connection->display == nullptr) {
        log("ERROR: directinput device not initialized\n");
        return kDeviceFailure;
    }
    // The key table needs no data format and no acquiring on X: the connection reads it as is.
    device = std::move(connection);
    log("keyboard initialized!\n");
    return kKeyboardReady;
}

int KeyboardReader::stop() {
    device.reset();
    InputSubsystem::releaseShared();
    log("keyboard released!\n");
    return kDeviceOk;
}

bool KeyboardReader::read(KeyTable& table) {
    if (!device)
        return false;
    char keys[32];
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
