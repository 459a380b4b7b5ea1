#include "controller/input/midi.h"

#include <jack/jack.h>
#include <pthread.h>
#include <rtmidi/RtMidi.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>

#include "controller/diag/stream_writer.h"
#include "controller/diag/trace.h"

namespace gantrix {
namespace {

constexpr const char* kClientName = "Gantrix";
// The client that only watches for the JACK server's end (RtMidi keeps its own client to itself).
constexpr const char* kWatchClientName = "Gantrix watch";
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
//
// The same lock also lets only one thread at a time open or close a JACK client of this process:
// libjack crashed when a helper thread closed a client of an ended server while another opened a
// new one.
std::mutex jackClientsLock;  // one client made (watched) or closed at a time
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

// Runs `make` (which makes JACK clients) with libjack's error reports watched as said above;
// `serverMissing` tells whether JACK reported that no server runs.
template <typename Make>
auto watchingJackErrors(Make make, bool& serverMissing) {
    std::lock_guard lock(jackClientsLock);
    jackErrorBefore = jack_error_callback;
    jack_set_error_function(watchJackError);
    jackWatching = true;
    jackServerMissing = false;
    const auto restore = [] {
        jackWatching = false;
        jack_set_error_function(jackErrorBefore.load());
    };
    try {
        auto made = make();
        restore();
        serverMissing = jackServerMissing;
        return made;
    } catch (...) {
        restore();
        throw;
    }
}

// Makes the input; `serverMissing` tells whether JACK reported that no server runs.
std::unique_ptr<RtMidiIn> makeInput(RtMidi::Api api, bool& serverMissing) {
    serverMissing = false;
    if (api != RtMidi::UNIX_JACK)
        return std::make_unique<RtMidiIn>(api, kClientName);
    return watchingJackErrors([&] { return std::make_unique<RtMidiIn>(api, kClientName); },
                              serverMissing);
}

// A JACK client of our own, never activated: libjack calls its shutdown function when the server
// ends. Null when no server can be reached.
jack_client_t* openWatchClient() {
    bool serverMissing = false;
    return watchingJackErrors(
        [] {
            jack_status_t status{};
            return jack_client_open(kWatchClientName, JackNoStartServer, &status);
        },
        serverMissing);
}

// The ports ALSA lists end in " <client>:<port>"; the length without that ending.
size_t withoutAlsaNumbers(const std::string& name) {
    size_t end = name.size();
    const auto digitsBefore = [&](size_t at) {
        size_t first = at;
        while (first > 0 && std::isdigit(static_cast<unsigned char>(name[first - 1]))) --first;
        return first;
    };
    const size_t portDigits = digitsBefore(end);
    if (portDigits == end || portDigits == 0 || name[portDigits - 1] != ':')
        return end;
    const size_t clientDigits = digitsBefore(portDigits - 1);
    if (clientDigits == portDigits - 1 || clientDigits == 0 || name[clientDigits - 1] != ' ')
        return end;
    return clientDigits - 1;
}

RtMidi::Api apiOf(MidiBackend backend) {
    if (backend == MidiBackend::automatic)
        backend = chooseMidiBackend();
    return backend == MidiBackend::alsa ? RtMidi::LINUX_ALSA : RtMidi::UNIX_JACK;
}

}  // namespace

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

bool samePortName(const std::string& stored, const std::string& present) {
    const size_t storedLength = withoutAlsaNumbers(stored);
    return storedLength > 0 && storedLength == withoutAlsaNumbers(present) &&
           stored.compare(0, storedLength, present, 0, storedLength) == 0;
}

int findInputPort(const std::vector<std::string>& portNames, const std::string& name) {
    for (size_t i = 0; i < portNames.size(); ++i) {
        if (portNames[i].rfind(kThroughPrefix, 0) != 0 && samePortName(name, portNames[i]))
            return static_cast<int>(i);
    }
    return -1;
}

std::optional<std::vector<std::string>> listMidiInputPorts(MidiBackend backend) {
    const RtMidi::Api api = apiOf(backend);
    std::vector<std::string> names;
    if (api == RtMidi::UNIX_JACK) {
        // RtMidi numbers JACK's MIDI output ports in the order jack_get_ports gives them; asking
        // libjack directly spares RtMidi's warning when no server runs.
        jack_client_t* client = openWatchClient();
        if (client == nullptr)
            return std::nullopt;
        if (const char** ports =
                jack_get_ports(client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput)) {
            for (const char** name = ports; *name != nullptr; ++name) names.emplace_back(*name);
            jack_free(ports);
        }
        std::lock_guard lock(jackClientsLock);
        jack_client_close(client);
        return names;
    }
    try {
        RtMidiIn input(api, kClientName);
        for (unsigned int i = 0, n = input.getPortCount(); i < n; ++i) {
            std::string name = input.getPortName(i);
            if (name.rfind(kThroughPrefix, 0) != 0)
                names.push_back(std::move(name));
        }
    } catch (const RtMidiError&) {
        return std::nullopt;
    }
    return names;
}

DevicePresence probeMidiInput(unsigned int port, const std::string& name, MidiBackend backend) {
    DevicePresence presence;
    presence.device = "MIDI " + std::to_string(port);
    presence.present = false;
    const std::optional<std::vector<std::string>> names = listMidiInputPorts(backend);
    if (!names) {
        presence.reason = apiOf(backend) == RtMidi::UNIX_JACK ? "no JACK server running"
                                                              : "the MIDI system cannot be reached";
        return presence;
    }
    // The list leaves ALSA's Midi Through ports out already.
    const int found =
        name.empty() ? selectInputPort(*names, port, false) : findInputPort(*names, name);
    if (found < 0) {
        presence.reason = (name.empty() ? "no MIDI input port " + std::to_string(port)
                                        : "no MIDI input port named \"" + name + "\"") +
                          " (" + std::to_string(names->size()) + " ports found)";
        return presence;
    }
    presence.present = true;
    presence.name = (*names)[static_cast<size_t>(found)];
    return presence;
}

// The clients of a JACK server that has ended are never closed: libjack crashed closing them (in
// jack_port_unregister and jack_client_close, while its own thread was taking the dead client
// apart). They are kept here for good, reachable, a few hundred bytes per port and restart.
void keepEndedClients(std::unique_ptr<RtMidiIn> input, jack_client_t* watch) {
    static std::mutex guard;  // guards kept
    static auto* kept = new std::vector<std::pair<std::unique_ptr<RtMidiIn>, jack_client_t*>>();
    std::lock_guard lock(guard);
    kept->emplace_back(std::move(input), watch);
}

// One open port: RtMidi's input and, on JACK, the client that watches for the server's end.
struct Midi::Connection {
    std::unique_ptr<RtMidiIn> input;
    jack_client_t* watch = nullptr;
    std::string portName;                  // as the MIDI system names it
    std::atomic<bool> serverEnded{false};  // set by libjack's thread, read by poll

    static void onServerEnd(void* self) {
        static_cast<Connection*>(self)->serverEnded.store(true, std::memory_order_release);
    }
    ~Connection() {
        if (serverEnded.load(std::memory_order_acquire)) {
            keepEndedClients(std::move(input), watch);
            return;
        }
        // Closing waits for RtMidi's reception, so no callback runs after this.
        std::lock_guard lock(jackClientsLock);
        if (input) {
            input->closePort();
            input.reset();
        }
        if (watch != nullptr)
            jack_client_close(watch);
    }
};

Midi::Midi(unsigned int portIndex, MidiBackend chosen, std::string portName)
    : port_(portIndex), backend_(chosen), wantedName_(std::move(portName)) {
    presence_.device = "MIDI " + std::to_string(port_);
    presence_.present = false;
    presence_.reason = kNotConnected;
}

Midi::~Midi() {
    threadEnd();
}

std::string Midi::portText() const {
    const std::string& name = openedName_.empty() ? wantedName_ : openedName_;
    return std::to_string(port_) + (name.empty() ? std::string() : " (" + name + ")");
}

std::unique_ptr<Midi::Connection> Midi::connect(std::unique_ptr<Connection> kept,
                                                std::string& problem, std::string& reason) {
    const RtMidi::Api api = apiOf(backend_);
    const std::string system = RtMidi::getApiDisplayName(api);
    const auto noPort = [&](size_t found) {
        const std::string count = " (" + std::to_string(found) + " ports found)";
        problem = wantedName_.empty()
                      ? "no input port " + std::to_string(port_) + " on " + system + count
                      : "no input port named \"" + wantedName_ + "\" on " + system + count;
        reason = (wantedName_.empty() ? "no MIDI input port " + std::to_string(port_)
                                      : "no MIDI input port named \"" + wantedName_ + "\"") +
                 count;
    };
    const auto noServer = [&] {
        problem = "input port " + std::to_string(port_) + " on " + system +
                  " not available: no JACK server running";
        reason = "no JACK server running";
    };
    std::unique_ptr<Connection> made;
    if (kept && kept->watch != nullptr && !kept->serverEnded.load(std::memory_order_acquire))
        made = std::move(kept);
    else
        made = std::make_unique<Connection>();
    kept.reset();  // a kept client of an ended server is kept for good (see keepEndedClients)
    try {
        if (api == RtMidi::UNIX_JACK) {
            // The watch first: without a server it fails quietly, where RtMidi would warn.
            if (made->watch == nullptr) {
                made->watch = openWatchClient();
                if (made->watch == nullptr) {
                    noServer();
                    return nullptr;
                }
                jack_on_shutdown(made->watch, &Connection::onServerEnd, made.get());
            }
            // The watch lists the ports (in RtMidi's numbering) without a client coming and
            // going; RtMidi's input is made only for a port that is there.
            std::vector<std::string> listed;
            if (const char** ports = jack_get_ports(made->watch, nullptr, JACK_DEFAULT_MIDI_TYPE,
                                                    JackPortIsOutput)) {
                for (const char** name = ports; *name != nullptr; ++name)
                    listed.emplace_back(*name);
                jack_free(ports);
            }
            const int listedPort = wantedName_.empty() ? selectInputPort(listed, port_, false)
                                                       : findInputPort(listed, wantedName_);
            if (listedPort < 0) {
                noPort(listed.size());
                return made;  // its client waits for the port
            }
        }
        bool serverMissing = false;
        std::unique_ptr<RtMidiIn> opened = makeInput(api, serverMissing);
        if (serverMissing) {
            noServer();
            return nullptr;
        }
        std::vector<std::string> names;
        for (unsigned int i = 0, n = opened->getPortCount(); i < n; ++i) {
            names.push_back(opened->getPortName(i));
        }
        const int libraryPort = wantedName_.empty()
                                    ? selectInputPort(names, port_, api == RtMidi::LINUX_ALSA)
                                    : findInputPort(names, wantedName_);
        if (libraryPort < 0) {
            noPort(names.size());
            return api == RtMidi::UNIX_JACK ? std::move(made) : nullptr;
        }
        opened->ignoreTypes(true, true, true);  // no system exclusive, timing or active sensing
        opened->setCallback(&Midi::onMessage, this);
        opened->openPort(static_cast<unsigned int>(libraryPort),
                         "MIDI in " + std::to_string(port_));
        if (!opened->isPortOpen()) {
            problem = "input port " + std::to_string(port_) + " (" + names[libraryPort] +
                      ") could not be opened";
            reason = "could not be opened";
            return nullptr;
        }
        made->input = std::move(opened);
        made->portName = names[libraryPort];
    } catch (const RtMidiError& error) {
        problem = "input port " + std::to_string(port_) + " on " + system +
                  " not available: " + error.getMessage();
        reason = "not available: " + error.getMessage();
        return nullptr;
    }
    return made;
}

std::chrono::milliseconds Midi::retryPause() const {
    return apiOf(backend_) == RtMidi::UNIX_JACK ? kRetryPause : kAlsaRetryPause;
}

void Midi::threadBegin() {
    threadEnd();
    {
        std::lock_guard lock(queueLock_);
        queue_.clear();
    }
    std::string problem;
    std::string reason;
    std::unique_ptr<Connection> made = connect(nullptr, problem, reason);
    if (!made || !made->input) {
        standby_ = std::move(made);
        waiting_ = true;
        nextAttempt_ = std::chrono::steady_clock::now() + retryPause();
        presence_.present = false;
        presence_.reason = reason;
        printToStandardError("MIDI: %s; reception starts when it is there\n", problem.c_str());
        return;
    }
    connection_ = std::move(made);
    presence_.present = true;
    openedName_ = connection_->portName;
    presence_.name = openedName_;
    presence_.reason.clear();
}

void Midi::threadEnd() {
    endAttempt();
    waiting_ = false;
    lost_ = false;
    standby_.reset();
    connection_.reset();
}

void Midi::endAttempt() {
    if (attempt_.joinable())
        attempt_.join();
    attemptResult_.reset();
    attemptDone_.store(false, std::memory_order_relaxed);
}

// Said once per loss and once per return, in the debug log and on standard error.
void Midi::loseConnection() {
    connection_.reset();  // its clients are kept, not closed (see keepEndedClients)
    waiting_ = true;
    lost_ = true;
    presence_.present = false;
    presence_.reason = "the JACK server has ended";
    nextAttempt_ = std::chrono::steady_clock::now() + retryPause();
    const std::string text = "input port " + portText() +
                             " lost: the JACK server has ended; MIDI resumes when it is back";
    traceToFile("- MIDI: %s", text.c_str());
    printToStandardError("MIDI: %s\n", text.c_str());
}

void Midi::takeAttempt() {
    attempt_.join();  // it has finished: returns at once
    std::unique_ptr<Connection> made = std::move(attemptResult_);
    const std::string reason = std::move(attemptReason_);
    attemptDone_.store(false, std::memory_order_relaxed);
    if (!made || !made->input) {
        standby_ = std::move(made);
        nextAttempt_ = std::chrono::steady_clock::now() + retryPause();
        // A lost server that is still away keeps saying that it ended.
        if (!(lost_ && standby_ == nullptr))
            presence_.reason = reason;
        return;
    }
    connection_ = std::move(made);
    openedName_ = connection_->portName;
    presence_.present = true;
    presence_.name = openedName_;
    presence_.reason.clear();
    const std::string text =
        "input port " + portText() + (lost_ ? " receiving again" : " receiving");
    waiting_ = false;
    lost_ = false;
    traceToFile("- MIDI: %s", text.c_str());
    printToStandardError("MIDI: %s\n", text.c_str());
}

void Midi::tryToReconnect() {
    if (attempt_.joinable()) {
        if (attemptDone_.load(std::memory_order_acquire))
            takeAttempt();
        return;
    }
    if (std::chrono::steady_clock::now() < nextAttempt_)
        return;
    try {
        startAttempt();
    } catch (const std::system_error&) {
        nextAttempt_ = std::chrono::steady_clock::now() + retryPause();  // no thread now: later
    }
}

void Midi::startAttempt() {
    // The kept client goes with the attempt, and comes back in its result while the port is
    // still missing.
    attempt_ = std::thread([this, kept = std::move(standby_)]() mutable {
        // The polling thread may run under SCHED_FIFO, which a new thread inherits; opening
        // clients is ordinary work and must not compete with the cycle.
        const sched_param ordinary{};
        pthread_setschedparam(pthread_self(), SCHED_OTHER, &ordinary);
        std::string problem;
        attemptResult_ = connect(std::move(kept), problem, attemptReason_);
        attemptDone_.store(true, std::memory_order_release);
    });
}

unsigned int Midi::poll(MidiEvent* buffer) {
    if (connection_ && connection_->serverEnded.load(std::memory_order_acquire))
        loseConnection();
    if (waiting_)
        tryToReconnect();
    std::lock_guard lock(queueLock_);
    const size_t count = std::min<size_t>(queue_.size(), kMaxRecords);
    std::copy_n(queue_.begin(), count, buffer);
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(count));
    return static_cast<unsigned int>(count);
}

void Midi::receive(const std::vector<unsigned char>& message) {
    MidiEvent record;
    if (!makeRecord(message, record))
        return;
    {
        std::lock_guard lock(queueLock_);
        queue_.push_back(record);
    }
    wakeup_.wake();  // after the record is there to take
}

size_t Midi::pending() const {
    std::lock_guard lock(queueLock_);
    return queue_.size();
}

void Midi::onMessage(double, std::vector<unsigned char>* message, void* self) {
    if (message != nullptr)
        static_cast<Midi*>(self)->receive(*message);
}

}  // namespace gantrix
