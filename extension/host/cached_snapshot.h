#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"

namespace tolvane {

// A value read from a slow source and held for reuse: read without waiting once it holds a value,
// refreshed in the background when older than `maxAge`, and emptied by invalidate() so that the
// next read loads afresh. The age is measured on the monotonic clock, so setting the wall clock
// neither freezes nor hurries the refresh.
template <class Value>
class CachedSnapshot {
  public:
    using Load = std::function<Value()>;

    // `load` reads the value from its source and cannot fail; background refreshes run on
    // `queue`.
    CachedSnapshot(std::shared_ptr<DispatchQueue> queue, double maxAge, Load load,
                   std::shared_ptr<Clock> clock)
        : state_(std::make_shared<State>()) {
        state_->queue = std::move(queue);
        state_->maxAge = secondsToMonotonic(maxAge);
        state_->load = std::move(load);
        state_->clock = std::move(clock);
    }

    // Called on the refresh queue, outside the lock, after a background refresh replaced a held
    // value by a different one.
    void setOnBackgroundChange(std::function<void()> onChange) {
        std::lock_guard lock(state_->mutex);
        state_->onBackgroundChange = std::move(onChange);
    }

    Value get() const { return get(state_->clock->monotonicNow()); }

    // Never absent: an empty snapshot loads on the calling thread.
    Value get(MonotonicTime now) const {
        std::unique_lock lock(state_->mutex);
        if (!state_->value) {
            uint64_t generation = state_->generation;
            lock.unlock();
            Value loaded = state_->load();
            MonotonicTime loadedAt = state_->clock->monotonicNow();
            lock.lock();
            // An invalidation during the load means it may have read outdated data: hand it to
            // this caller, but keep the snapshot empty so the next read loads again.
            if (state_->generation == generation) {
                state_->value = loaded;
                state_->loadedAt = loadedAt;
            }
            return loaded;
        }
        bool refresh = false;
        if (now - state_->loadedAt > state_->maxAge && !state_->refreshing) {
            state_->refreshing = true;
            refresh = true;
        }
        uint64_t generation = state_->generation;
        Value held = *state_->value;
        lock.unlock();
        if (refresh) {
            // The queue may be one the snapshot holds: a weak reference keeps that from being a
            // cycle, and a snapshot that is gone needs no refresh.
            state_->queue->async([weak = std::weak_ptr<State>(state_), generation] {
                if (auto state = weak.lock()) refreshState(state, generation);
            });
        }
        return held;
    }

    // Loads the value again now, on the calling thread, as a stale read's refresh does: a held
    // value is replaced and a change reported (onBackgroundChange); an empty snapshot stays
    // empty, as its next read loads anyway. For an owner that learns its source changed.
    void refresh() {
        uint64_t generation = 0;
        {
            std::lock_guard lock(state_->mutex);
            if (!state_->value) return;
            generation = state_->generation;
        }
        refreshState(state_, generation);
    }

    void invalidate() {
        std::lock_guard lock(state_->mutex);
        state_->value.reset();
        ++state_->generation;
        state_->refreshing = false;
    }

    // Whether a value is held (diagnostics and tests).
    bool holdsValue() const {
        std::lock_guard lock(state_->mutex);
        return state_->value.has_value();
    }

  private:
    struct State {
        mutable std::mutex mutex;
        std::optional<Value> value;
        MonotonicTime loadedAt{};
        uint64_t generation = 0;
        bool refreshing = false;
        MonotonicTime maxAge{};
        std::shared_ptr<DispatchQueue> queue;
        Load load;
        std::function<void()> onBackgroundChange;
        std::shared_ptr<Clock> clock;
    };

    static void refreshState(const std::shared_ptr<State>& state, uint64_t generation) {
        Value loaded = state->load();
        std::function<void()> report;
        {
            std::lock_guard lock(state->mutex);
            // An invalidation meanwhile already cleared `refreshing`; its result is outdated.
            if (state->generation != generation) return;
            bool changed = state->value.has_value() && !(*state->value == loaded);
            state->value = std::move(loaded);
            state->loadedAt = state->clock->monotonicNow();
            state->refreshing = false;
            if (changed) report = state->onBackgroundChange;
        }
        if (report) report();
    }

    std::shared_ptr<State> state_;
};

}  // namespace tolvane
