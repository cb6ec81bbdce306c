/*
 * Keeps equal batches from running side by side: enter() blocks while its key is in a shared
 * multiset, then inserts it, and destroying the returned Place takes it out and wakes the waiters.
 * One mutex and one condition variable serve waiters, cancellation and waitForWaiting(). A Place
 * shares ownership of the state, so it may outlive its BatchesInFlight.
 */
#include "platform/translation/batches_in_flight.h"

#include <functional>
#include <string_view>

namespace tolvane {

struct BatchesInFlight::Place::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::multiset<std::size_t> running;
    std::size_t waiting = 0;
};

BatchesInFlight::Place::Place(std::shared_ptr<State> state, std::size_t key)
    : state_(std::move(state)), key_(key) {}

BatchesInFlight::Place::Place(Place&& other) noexcept
    : state_(std::move(other.state_)), key_(other.key_) {}

BatchesInFlight::Place::~Place() {
    if (!state_) return;
    {
        std::lock_guard lock(state_->mutex);
        // Erasing by iterator takes out a single entry; erasing by value would drop every equal
        // key.
        state_->running.erase(state_->running.find(key_));
    }
    state_->changed.notify_all();
}

BatchesInFlight::BatchesInFlight() : state_(std::make_shared<Place::State>()) {}

std::size_t BatchesInFlight::key(const std::string& source, const std::string& target,
                                 const std::vector<TranslationSession::Request>& requests) {
    const std::hash<std::string_view> hash;
    // The factor keeps the direction in the key: a plain XOR would start es→en and en→es from the
    // same value.
    std::size_t key = hash(source) ^ (hash(target) * 31);
    for (const auto& request : requests) {
        key = (key * 1000003) ^ hash(request.sourceText) ^ request.sourceText.size();
    }
    return key;
}

std::optional<BatchesInFlight::Place> BatchesInFlight::enter(std::size_t key,
                                                             const CancellationToken* cancel) {
    std::shared_ptr<Place::State> state = state_;
    std::optional<CancellationToken> token;
    std::size_t handler = 0;
    if (cancel) {
        token = *cancel;
        // Taking the mutex before notifying keeps a cancellation from falling between a waiter's
        // check and its sleep, where the wake-up would be lost.
        handler = token->onCancel([state] {
            { std::lock_guard lock(state->mutex); }
            state->changed.notify_all();
        });
    }
    std::optional<Place> place;
    {
        std::unique_lock lock(state->mutex);
        ++state->waiting;
        state->changed.notify_all();
        state->changed.wait(lock, [&] {
            return state->running.count(key) == 0 || (cancel && cancel->isCancelled());
        });
        --state->waiting;
        if (!(cancel && cancel->isCancelled())) {
            state->running.insert(key);
            // The temporary's state is moved out, so its destructor returns early instead of
            // locking the mutex already held here.
            place.emplace(Place(state, key));
        }
    }
    if (token) token->removeHandler(handler);
    return place;
}

bool BatchesInFlight::waitForWaiting(std::size_t count, std::chrono::milliseconds limit) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, limit, [&] { return state_->waiting >= count; });
}

}  // namespace tolvane
