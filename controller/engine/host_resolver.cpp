#include "controller/engine/host_resolver.h"

#include <pthread.h>
#include <signal.h>

#include <mutex>
#include <system_error>

namespace gantrix {

// What the lookup thread and its owner share; the thread keeps it alive after the owner is gone.
struct HostResolver::Shared {
    Shared(std::string h, HostLookup l, std::chrono::milliseconds e)
        : host(std::move(h)), lookUp(std::move(l)), every(e) {}

    const std::string host;
    const HostLookup lookUp;
    const std::chrono::milliseconds every;

    // Guards answer and ended. Held only to copy an answer, never during a lookup; it inherits
    // priority, so the real-time polling thread never waits for the lookup thread's time slice.
    InheritingMutex guard;
    std::condition_variable_any changed;  // with guard: an answer came in, or the end was asked
    Answer answer;
    bool ended = false;
    // answer.number, readable without the guard: the polling thread's check for news
    std::atomic<uint32_t> number{0};
};

namespace {

bool sameAnswer(const HostResolver::Answer& before, HostResolver::State state,
                const HostLookupResult& lookup) {
    if (before.state != state)
        return false;
    return state != HostResolver::State::found ||
           before.lookup.address.s_addr == lookup.address.s_addr;
}

}  // namespace

HostResolver::HostResolver(std::string host, HostLookup lookUp, std::chrono::milliseconds every)
    : shared_(std::make_shared<Shared>(std::move(host), std::move(lookUp), every)) {
    // The lookup thread takes no signal: the headless start's check makes one before the end
    // signals are blocked, and a session's end signal must reach the thread that waits for it.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    try {
        std::thread(&HostResolver::run, shared_).detach();
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    } catch (const std::system_error& error) {
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        // No thread, no lookups: the destination says so as a name that does not resolve.
        shared_->answer.state = State::failed;
        shared_->answer.lookup.error = error.code().value();
        shared_->answer.lookup.why = "no thread for the name lookup";
        shared_->answer.number = 1;
        shared_->number.store(1, std::memory_order_release);
    }
}

HostResolver::~HostResolver() {
    {
        std::lock_guard lock(shared_->guard);
        shared_->ended = true;
    }
    shared_->changed.notify_all();
}

void HostResolver::run(std::shared_ptr<Shared> shared) {
    for (;;) {
        HostLookupResult lookup = shared->lookUp(shared->host);  // no lock held: may take long
        const State state = lookup.found ? State::found : State::failed;
        std::unique_lock lock(shared->guard);
        if (shared->ended)
            return;
        if (!sameAnswer(shared->answer, state, lookup)) {
            shared->answer.state = state;
            shared->answer.lookup = std::move(lookup);
            shared->answer.number += 1;
            shared->number.store(shared->answer.number, std::memory_order_release);
            shared->changed.notify_all();
        }
        if (shared->changed.wait_for(lock, shared->every, [&] { return shared->ended; }))
            return;
    }
}

bool HostResolver::takeChange(Answer& answer) {
    if (shared_->number.load(std::memory_order_acquire) == answer.number)
        return false;
    std::lock_guard lock(shared_->guard);
    answer = shared_->answer;
    return true;
}

HostResolver::Answer HostResolver::waitForFirstAnswer() {
    std::unique_lock lock(shared_->guard);
    shared_->changed.wait(lock, [&] { return shared_->answer.state != State::pending; });
    return shared_->answer;
}

}  // namespace gantrix
