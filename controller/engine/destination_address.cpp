/*
 * Keeps one destination's address current. A host that is already an address is settled in the
 * constructor and gets no resolver; a name gets a HostResolver, whose answers refresh() collects.
 * refresh() replaces the address only with a different one that was found, and failureSaid_ makes
 * each failure and its end news once.
 */
#include "controller/engine/destination_address.h"

#include <arpa/inet.h>

namespace gantrix {

DestinationAddress::DestinationAddress(std::string host, HostLookup lookUp,
                                       std::chrono::milliseconds every)
    : host_(std::move(host)), every_(every) {
    if (fixedHostAddress(host_, address_)) {
        known_ = true;
        addressName_ = host_;
        answer_.state = HostResolver::State::found;
        return;
    }
    resolver_ = std::make_unique<HostResolver>(host_, std::move(lookUp), every);
}

DestinationAddress::News DestinationAddress::refresh() {
    News news;
    if (resolver_ != nullptr && resolver_->takeChange(answer_)) {
        if (answer_.state == HostResolver::State::found &&
            (!known_ || answer_.lookup.address.s_addr != address_.s_addr)) {
            address_ = answer_.lookup.address;
            addressName_ = answer_.lookup.canonicalName;
            known_ = true;
            news.moved = true;
        }
    }
    // Tested even without a new answer: after startSession() clears failureSaid_, a failure that
    // still lasts is reported again.
    if (answer_.state == HostResolver::State::failed && !failureSaid_) {
        failureSaid_ = true;
        news.failed = true;
    } else if (answer_.state == HostResolver::State::found && failureSaid_) {
        failureSaid_ = false;
        news.resolvesAgain = true;
    }
    return news;
}

void DestinationAddress::waitForFirstAnswer() {
    if (resolver_ != nullptr)
        resolver_->waitForFirstAnswer();
}

std::string DestinationAddress::addressText() const {
    char text[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &address_, text, sizeof text);
    return text;
}

int DestinationAddress::lookUpEverySeconds() const {
    // Rounded up to whole seconds: 3000 ms gives 3, 20 ms gives 1 rather than 0.
    return static_cast<int>((every_.count() + 999) / 1000);
}

}  // namespace gantrix
