#pragma once

#include <memory>
#include <string>

namespace gantrix::test_services {

class ChildProcess;

// A private JACK server for one test: `jackd --no-realtime -n <name> -d dummy` under a name no
// other test uses, so MIDI tests running in parallel never meet. The constructor returns once a
// client can connect (or the server has failed); the destructor ends and reaps it.
//
// JACK clients find their server through JACK_DEFAULT_SERVER; makeDefault() sets it for this
// process (call it before any other thread starts, as setenv is not thread-safe).
//
//     JackServer jack;
//     ASSERT_TRUE(jack.running()) << jack.error();
//     jack.makeDefault();
class JackServer {
public:
    JackServer();
    ~JackServer();
    JackServer(const JackServer&) = delete;
    JackServer& operator=(const JackServer&) = delete;

    // True when the server started and has not exited since.
    bool running() const;
    // The server's name, unique on this machine.
    const std::string& name() const { return name_; }
    // Why the server could not start (with the end of its output); empty when it started.
    const std::string& error() const { return error_; }

    // Points JACK_DEFAULT_SERVER of this process at this server.
    void makeDefault() const;
    // Ends the server now, e.g. to test a client whose server goes away.
    void stop();

private:
    bool waitUntilReady();

    std::unique_ptr<ChildProcess> process_;
    std::string name_;
    std::string error_;
};

}  // namespace gantrix::test_services
