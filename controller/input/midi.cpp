#include "controller/input/midi.h"

#include <jack/jack.h>
#include <rtmidi/RtMidi.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace gantrix {
namespace {

constexpr const char* kClientName = "Gantrix";
constexpr const char* kThroughPrefix = "Midi Through";

bool makeRecord(const std::vector<unsigned char>& message, MidiEvent& record) {
    if (message.empty())
        return false;
    const uint8_t status = message[0];
    const auto data = [&](size_t i) -> uint8_t {
        return i < message.size() ? static_cast<uint8_t>(message[i] & 0x7F) : 0;
    };
    record = MidiEvent{};
    record.status = status;
    record.channel = static_cast<int16_t>((status & 0x0F) + 1);
    switch (status & 0xF0) {
        case 0xB0:  // control change
        case 0x90:  // note on
            if (message.size() < 3)
                return false;
            record.number = data(1);
            record.value = data(2);
            return true;
        case 0x80:  // note off
            if (message.size() < 3)
                return false;
            record.number = data(1);
            record.value = 0;
            return true;
        case 0xE0:  // pitch bend: the upper seven of its fourteen bits
            if (message.size() < 3)
                return false;
            record.value = data(2);
            record.bend14 = static_cast<int16_t>(data(2) << 7 | data(1));
            return true;
        case 0xD0:  // channel pressure
            if (message.size() < 2)
                return false;
            record.value = data(1);
            return true;
        default:
            return false;
    }
}

// Making a JACK input opens a JACK client at once. When that fails, RtMidi keeps no client and
// tries again at every later call (listing the ports, opening one), each time with libjack's
// block of complaints on standard error. libjack tells a missing server through its error
// function just before the open gives up; while the input is made, that function notes the
// report for the making thread and keeps libjack's lines to itself, so a missing server costs
// one attempt, RtMidi's one warning and one line of our own. Reports from other threads go on to
// the function that was set before.
std::mutex jackWatchLock;  // one watched making at a time, so the saved function is restored
std::atomic<void (*)(const char*)> jackErrorBefore{nullptr};  // read by any thread's reports
thread_local bool jackWatching = false;
thread_local bool jackServerMissing = false;

void watchJackError(const char* text) {
    if (jackWatching) {
        if (text != nullptr && std::strstr(text, "server is not running") != nullptr)
            jackServerMissing = true;
        return;
    }
    if (auto before = jackErrorBefore.load())
        before(text);
}

// Makes the input; `serverMissing` tells whether JACK reported that no server runs.
std::unique_ptr<RtMidiIn> makeInput(RtMidi::Api api, bool& serverMissing) {
    serverMissing = false;
    if (api != RtMidi::UNIX_JACK)
        return std::make_unique<RtMidiIn>(api, kClientName);
    std::lock_guard lock(jackWatchLock);
    jackErrorBefore = jack_error_callback;
    jack_set_error_function(watchJackError);
    jackWatching = true;
    jackServerMissing = false;
    const auto restore = [] {
        jackWatching = false;
        jack_set_error_function(jackErrorBefore.load());
    };
    std::unique_ptr<RtMidiIn> made;
    try {
        made = std::make_unique<RtMidiIn>(api, kClientName);
    } catch (...) {
        restore();
        throw;
    }
    restore();
    serverMissing = jackServerMissing;
    return made;
}

RtMidi::Api apiOf(MidiBackend backend) {
    if (backend == MidiBackend::automatic)
        backend = chooseMidiBackend();
    return backend == MidiBackend::alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
}

// A MIDI input client and the library's number of input port `port` on it, with the port's name;
// without a client, why.
struct PortLookup {
    std::unique_ptr<RtMidiIn> input;
    unsigned int libraryPort = 0;
    std::string name;
    bool serverMissing = false;
    size_t portsFound = 0;
    std::string failure;  // why there is no input, for the user
};

PortLookup lookUpPort(RtMidi::Api api, unsigned int port) {
    PortLookup found;
    std::unique_ptr<RtMidiIn> made = makeInput(api, found.serverMissing);
    if (found.serverMissing) {
        found.failure = "no JACK server running";
        return found;
    }
    std::vector<std::string> names;
    for (unsigned int i = 0, n = made->getPortCount(); i < n; ++i)
        names.push_back(made->getPortName(i));
    const int libraryPort = selectInputPort(names, port, api == RtMidi::LINUX_ALSA);
    found.portsFound = names.size();
    if (libraryPort < 0) {
        found.failure = "no MIDI input port " + std::to_string(port) + " (" +
                        std::to_string(names.size()) + " ports found)";
        return found;
    }
    found.input = std::move(made);
    found.libraryPort = static_cast<unsigned int>(libraryPort);
    found.name = names[libraryPort];
    return found;
}

}  // namespace

DevicePresence probeMidiInput(unsigned int port, MidiBackend backend) {
    DevicePresence presence;
    presence.device = "MIDI " + std::to_string(port);
    presence.present = false;
    const RtMidi::Api api = apiOf(backend);
    try {
        const PortLookup found = lookUpPort(api, port);
        presence.present = found.input != nullptr;
        presence.name = found.name;
        presence.reason = found.failure;
    } catch (const RtMidiError& error) {
        presence.reason = "not available: " + error.getMessage();
    }
    return presence;
}

MidiBackend chooseMidiBackend(const char* sequencerPath) {
    struct stat info {};
    return stat(sequencerPath, &info) == 0 ? MidiBackend::alsa : MidiBackend::jack;
}

int selectInputPort(const std::vector<std::string>& portNames, unsigned int index,
                    bool skipThrough) {
    unsigned int seen = 0;
    for (size_t i = 0; i < portNames.size(); ++i) {
        if (skipThrough && portNames[i].rfind(kThroughPrefix, 0) == 0)
            continue;
        if (seen == index)
            return static_cast<int>(i);
        ++seen;
    }
    return -1;
}

Midi::Midi(unsigned int portIndex, MidiBackend chosen) : port(portIndex), backend(chosen) {
    presence_.device = "MIDI " + std::to_string(port);
    presence_.present = false;
    presence_.reason = kNotConnected;
}

Midi::~Midi() {
    threadEnd();
}

void Midi::threadBegin() {
    threadEnd();
    {
        std::lock_guard lock(queueLock);
        queue.clear();
    }
    presence_.present = false;
    const RtMidi::Api api = apiOf(backend);
    const std::string apiName = RtMidi::getApiDisplayName(api);
    try {
        PortLookup found = lookUpPort(api, port);
        presence_.reason = found.failure;
        if (found.serverMissing) {
            std::fprintf(stderr,
                         "MIDI: input port %u on %s not available: no JACK server running\n", port,
                         apiName.c_str());
            return;
        }
        if (!found.input) {
            std::fprintf(stderr, "MIDI: no input port %u on %s (%zu ports found)\n", port,
                         apiName.c_str(), found.portsFound);
            return;
        }
        std::unique_ptr<RtMidiIn> opened = std::move(found.input);
        opened->ignoreTypes(true, true, true);  // no system exclusive, timing or active sensing
        opened->setCallback(&Midi::onMessage, this);
        opened->openPort(found.libraryPort, "MIDI in " + std::to_string(port));
        if (!opened->isPortOpen()) {
            std::fprintf(stderr, "MIDI: input port %u (%s) could not be opened\n", port,
                         found.name.c_str());
            presence_.reason = "could not be opened";
            return;
        }
        input = std::move(opened);
        presence_.present = true;
        presence_.name = found.name;
        presence_.reason.clear();
    } catch (const RtMidiError& error) {
        std::fprintf(stderr, "MIDI: input port %u on %s not available: %s\n", port, apiName.c_str(),
                     error.getMessage().c_str());
        presence_.reason = "not available: " + error.getMessage();
    }
}

void Midi::threadEnd() {
    if (!input)
        return;
    // Closing waits for RtMidi's reception thread, so no callback runs after this.
    input->closePort();
    input.reset();
}

unsigned int Midi::poll(MidiEvent* buffer) {
    std::lock_guard lock(queueLock);
    const size_t count = std::min<size_t>(queue.size(), kMaxRecords);
    std::copy_n(queue.begin(), count, buffer);
    queue.erase(queue.begin(), queue.begin() + static_cast<std::ptrdiff_t>(count));
    return static_cast<unsigned int>(count);
}

void Midi::receive(const std::vector<unsigned char>& message) {
    MidiEvent record;
    if (!makeRecord(message, record))
        return;
    std::lock_guard lock(queueLock);
    queue.push_back(record);
}

size_t Midi::pending() const {
    std::lock_guard lock(queueLock);
    return queue.size();
}

void Midi::onMessage(double, std::vector<unsigned char>* message, void* self) {
    if (message != nullptr)
        static_cast<Midi*>(self)->receive(*message);
}

}  // namespace gantrix
