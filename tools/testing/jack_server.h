#pragma once

#include <memory>
#include <string>
#include <vector>

namespace gantrix::test_services {

class ChildProcess;

// JACK keeps state that every JACK server and client of a user shares in /dev/shm: a registry
// with room for eight servers, and a metadata database that each server deletes when it shuts
// down, under the feet of clients opening it in other processes. JACK tests running in parallel
// would break each other, so they take turns: a JackLock is an exclusive lock on one lock file,
// held by this process while any JackLock object lives (JackServer holds one). A test that opens
// JACK clients without a JackServer (to see how code copes with no server) holds one itself.
class JackLock {
public:
    // Waits up to a minute for other processes' JACK tests to finish.
    JackLock();
    ~JackLock();
    JackLock(const JackLock&) = delete;
    JackLock& operator=(const JackLock&) = delete;

    bool held() const { return held_; }
    // The lock file's descriptor while held: a child that inherits it holds the lock until it
    // exits too (JackServer gives it to jackd, so the next test never meets a server that is
    // still shutting down).
    int descriptor() const;
    // Why the lock could not be taken; empty when held.
    const std::string& error() const { return error_; }

private:
    bool held_ = false;
    std::string error_;
};

// A private JACK server for one test: `jackd --no-realtime -n <name> -d dummy` under a name of its
// own, started and used under a JackLock. The constructor returns once a client can connect (or
// the server has failed); the destructor ends and reaps it.
//
// JACK clients find their server through JACK_DEFAULT_SERVER; makeDefault() sets it for this
// process (call it before any other thread starts, as setenv is not thread-safe).
//
//     JackServer jack;
//     ASSERT_TRUE(jack.running()) << jack.error();
//     jack.makeDefault();
class JackServer {
public:
    // `serverOptions` go to jackd before its driver (e.g. {"--sync"}).
    explicit JackServer(std::vector<std::string> serverOptions = {});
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
    // Starts the server again under the same name after stop(), as a JACK server restarted by
    // its user; true once a client can connect (else error() says why).
    bool restart();

private:
    bool spawnServer();
    bool waitUntilReady();

    JackLock lock_;  // released only after the server has ended
    std::unique_ptr<ChildProcess> process_;
    std::vector<std::string> options_;  // jackd's options before its driver
    std::string name_;
    std::string error_;
};

}  // namespace gantrix::test_services
