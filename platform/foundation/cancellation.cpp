/*
 * Keeps a one-way cancelled flag and the pending handlers in a state that copies of a token share.
 * The mutex orders registration against cancel(): a handler is either stored before the flag is
 * set and then taken by cancel(), or run at once by onCancel() on the calling thread.
 */
#include "platform/foundation/cancellation.h"

#include <map>
#include <utility>

namespace tolvane {

struct CancellationToken::State {
    std::mutex mutex;
    std::atomic<bool> cancelled{false};
    std::map<size_t, std::function<void()>> handlers;
    size_t nextId = 1;
};

CancellationToken::CancellationToken() : state_(std::make_shared<State>()) {}

void CancellationToken::cancel() {
    std::map<size_t, std::function<void()>> handlers;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->cancelled.exchange(true)) return;
        handlers = std::move(state_->handlers);
        state_->handlers.clear();
    }
    // Outside the lock: a handler may add or remove handlers of this token.
    for (auto& [id, handler] : handlers) {
        if (handler) handler();
    }
}

bool CancellationToken::isCancelled() const {
    return state_->cancelled.load();
}

size_t CancellationToken::onCancel(std::function<void()> handler) {
    size_t id;
    {
        std::lock_guard lock(state_->mutex);
        id = state_->nextId++;
        if (!state_->cancelled.load()) {
            state_->handlers.emplace(id, std::move(handler));
            return id;
        }
    }
    if (handler) handler();
    return id;
}

void CancellationToken::removeHandler(size_t id) {
    // Declared before the lock so that it is destroyed after the unlock: destroying a handler's
    // captures may run code that uses this token.
    std::function<void()> removed;
    std::lock_guard lock(state_->mutex);
    auto it = state_->handlers.find(id);
    if (it == state_->handlers.end()) return;
    removed = std::move(it->second);
    state_->handlers.erase(it);
}

}  // namespace tolvane
