#pragma once

#include <netinet/in.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "controller/engine/host_lookup.h"
#include "controller/engine/host_resolver.h"

namespace gantrix {

// The address a destination sends to, as the polling thread sees it. A dotted address (or
// "localhost") is fixed; a host name is looked up on a lookup thread (HostResolver) and its
// latest answer taken at each refresh(), so a name that does not resolve at a session's start
// or stops resolving later is retried without the polling thread ever waiting. A name that stops
// resolving keeps its last address (the machine is most likely still there: a name service that
// fails must not silence a show), and a new address is taken as soon as the name gives one.
class DestinationAddress {
public:
    // How often a name is looked up again, resolving or not.
    static constexpr std::chrono::milliseconds kLookUpEvery{3000};

    explicit DestinationAddress(std::string host, HostLookup lookUp = lookUpHost,
                                std::chrono::milliseconds every = kLookUpEvery);

    // What one refresh() found for the sink to act on; each failure and its end are told once.
    struct News {
        bool moved = false;          // a (new) address to send to: reconnect to address()
        bool failed = false;         // the name does not resolve: say so (once)
        bool resolvesAgain = false;  // it resolves after a failure that was said: say so (once)
    };

    // Polling thread: a new session begins, so a failure that goes on is said again.
    void startSession() { failureSaid_ = false; }
    // Polling thread: takes the lookup thread's latest answer, without waiting.
    News refresh();

    // Never on the polling thread: waits for the first answer of the name's lookup (returns at
    // once for a fixed address), so that the next refresh() has it.
    void waitForFirstAnswer();

    bool known() const { return known_; }
    const in_addr& address() const { return address_; }
    // The address as dotted text, and the name to print for it.
    std::string addressText() const;
    const std::string& addressName() const { return addressName_; }
    // Why the name did not resolve at its last lookup (the code and its text).
    int error() const { return answer_.lookup.error; }
    const std::string& why() const { return answer_.lookup.why; }
    const std::string& host() const { return host_; }
    int lookUpEverySeconds() const;

private:
    std::string host_;
    std::chrono::milliseconds every_;
    std::unique_ptr<HostResolver> resolver_;  // null for a fixed address

    // The thread that sends (the polling thread during a session) only.
    HostResolver::Answer answer_;  // the latest answer taken
    bool known_ = false;           // address_ holds an address to send to
    in_addr address_{};
    std::string addressName_;
    bool failureSaid_ = false;  // a failure was said and its end not yet
};

}  // namespace gantrix
