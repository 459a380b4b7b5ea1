#include "tools/testing/jack_server.h"

#include <jack/jack.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tools/testing/child_process.h"

namespace gantrix::test_services {
namespace {

constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr auto kProbePause = std::chrono::milliseconds(20);

std::string uniqueName() {
    static std::atomic<int> counter{0};
    return "gantrix-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

// libjack reports every refused connection on standard error; while the server is still coming
// up those refusals are expected, so the probe keeps them quiet.
void quietJackError(const char*) {}
void printJackError(const char* text) { std::fprintf(stderr, "%s\n", text); }

}  // namespace

JackServer::JackServer() : process_(std::make_unique<ChildProcess>("jackd")), name_(uniqueName()) {
    // A short period keeps MIDI latency in the tests to a few milliseconds.
    if (!process_->spawn({"jackd", "--no-realtime", "-n", name_, "-d", "dummy", "-r", "48000",
                          "-p", "256"})) {
        error_ = process_->error();
        return;
    }
    if (!waitUntilReady()) {
        process_->terminate();
        error_ += " (jackd " +
                  (process_->exitDescription().empty() ? std::string("was stopped")
                                                       : process_->exitDescription()) +
                  "; its output: " + process_->outputTail() + ")";
    }
}

JackServer::~JackServer() = default;

bool JackServer::waitUntilReady() {
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    jack_set_error_function(quietJackError);
    bool ready = false;
    while (!ready) {
        if (!process_->alive()) {
            error_ = "jackd ended before a client could connect";
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            error_ = "no client could connect to jackd within " +
                     std::to_string(kStartTimeout.count()) + " s";
            break;
        }
        jack_status_t status{};
        jack_client_t* probe =
            jack_client_open("gantrix-probe", static_cast<jack_options_t>(
                                                  JackNoStartServer | JackServerName),
                             &status, name_.c_str());
        if (probe != nullptr) {
            jack_client_close(probe);
            ready = true;
        } else {
            std::this_thread::sleep_for(kProbePause);
        }
    }
    jack_set_error_function(printJackError);
    return ready;
}

bool JackServer::running() const { return error_.empty() && process_->alive(); }

void JackServer::makeDefault() const { setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1); }

void JackServer::stop() { process_->terminate(); }

}  // namespace gantrix::test_services
