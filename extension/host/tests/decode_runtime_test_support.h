#pragma once

// Test doubles for the decode runtime: a fake clock that tests can wait on, queues that run their
// items inline, by hand or on real threads with a count, and a latch that holds work back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/testing/inline_queue.h"

namespace tolvane::decode_testing {

// Real time a test waits for another thread at most before it fails (never reached when the code
// is right; it only keeps a broken test from hanging).
inline constexpr auto kGenerousWait = std::chrono::seconds(30);

// A FakeClock whose test can wait until code on another thread has scheduled (or cancelled) a
// timer, e.g. until a caller has begun a timed wait.
class SteppingClock final : public Clock {
  public:
    Date now() const override { return fake_.now(); }
    MonotonicTime monotonicNow() const override { return fake_.monotonicNow(); }
    TimerId schedule(MonotonicTime deadline, std::function<void()> fire) override {
        {
            std::lock_guard lock(mutex_);
            ++scheduled_;
            lastDeadline_ = deadline;
            delays_.push_back(
                std::chrono::duration<double>(deadline - fake_.monotonicNow()).count());
        }
        TimerId id = fake_.schedule(deadline, std::move(fire));
        changed();
        return id;
    }
    bool cancel(TimerId id) override {
        bool cancelled = fake_.cancel(id);
        changed();
        return cancelled;
    }

    void advance(double seconds) { fake_.advance(seconds); }
    void setNow(Date date) { fake_.setNow(date); }
    size_t pendingTimers() const { return fake_.pendingTimers(); }
    size_t scheduledCount() const {
        std::lock_guard lock(mutex_);
        return scheduled_;
    }
    // Seconds from now to the deadline of the timer scheduled last.
    double lastDelay() const {
        std::lock_guard lock(mutex_);
        return std::chrono::duration<double>(lastDeadline_ - fake_.monotonicNow()).count();
    }

    // Waits until `ready` holds, re-checking whenever a timer is scheduled or cancelled, or
    // another thread calls wakeWaiters() (a condition that is not about timers changed).
    bool waitUntil(const std::function<bool()>& ready) {
        std::unique_lock lock(mutex_);
        return wake_.wait_for(lock, kGenerousWait, ready);
    }
    bool waitForScheduled(size_t count) {
        return waitUntil([&] { return scheduled_ >= count; });
    }
    void wakeWaiters() { changed(); }
    // Waits until a timer `seconds` from its scheduling has been scheduled: a timed wait of that
    // length has begun.
    bool waitForDelay(double seconds) {
        return waitUntil([&] {
            return std::any_of(delays_.begin(), delays_.end(),
                               [&](double delay) { return std::abs(delay - seconds) < 1e-9; });
        });
    }

  private:
    void changed() {
        { std::lock_guard lock(mutex_); }
        wake_.notify_all();
    }

    FakeClock fake_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    size_t scheduled_ = 0;
    MonotonicTime lastDeadline_{};
    std::vector<double> delays_;  // of every timer scheduled, in seconds
};

using test_support::InlineQueue;

// Holds items until the test runs them.
class ManualQueue final : public DispatchQueue {
  public:
    const std::string& label() const override { return label_; }
    QoS qos() const override { return QoS::utility; }
    void async(Work work) override {
        std::lock_guard lock(mutex_);
        items_.push_back(std::move(work));
    }
    void sync(Work work) override { work(); }
    size_t pending() const {
        std::lock_guard lock(mutex_);
        return items_.size();
    }
    // Runs the queued items, and those they queue, in order; returns how many ran.
    size_t runAll() {
        size_t ran = 0;
        while (true) {
            Work work;
            {
                std::lock_guard lock(mutex_);
                if (items_.empty()) return ran;
                work = std::move(items_.front());
                items_.pop_front();
            }
            work();
            ++ran;
        }
    }

  private:
    std::string label_ = "app.tolvane.test.manual";
    mutable std::mutex mutex_;
    std::deque<Work> items_;
};

// Runs items on the global queue of its class, counting them, so a test can wait until every
// item it started has returned; it also records each class it was asked for.
class TrackingQueue final : public DispatchQueue,
                            public std::enable_shared_from_this<TrackingQueue> {
  public:
    const std::string& label() const override { return label_; }
    QoS qos() const override { return QoS::userInitiated; }
    void async(Work work) override {
        {
            std::lock_guard lock(mutex_);
            ++submitted_;
        }
        DispatchQueue::global(QoS::userInitiated)->async([self = shared_from_this(), work] {
            work();
            {
                std::lock_guard lock(self->mutex_);
                ++self->completed_;
            }
            self->idle_.notify_all();
        });
    }
    void sync(Work work) override { work(); }

    std::shared_ptr<DispatchQueue> forClass(QoS qos) {
        std::lock_guard lock(mutex_);
        requested_.push_back(qos);
        return shared_from_this();
    }
    size_t submitted() const {
        std::lock_guard lock(mutex_);
        return submitted_;
    }
    std::vector<QoS> requested() const {
        std::lock_guard lock(mutex_);
        return requested_;
    }
    size_t completed() const {
        std::lock_guard lock(mutex_);
        return completed_;
    }
    bool waitUntilCompleted(size_t count) {
        std::unique_lock lock(mutex_);
        return idle_.wait_for(lock, kGenerousWait, [&] { return completed_ >= count; });
    }
    bool waitUntilIdle() {
        std::unique_lock lock(mutex_);
        return idle_.wait_for(lock, kGenerousWait, [&] { return completed_ == submitted_; });
    }

  private:
    std::string label_ = "app.tolvane.test.tracking";
    mutable std::mutex mutex_;
    std::condition_variable idle_;
    size_t submitted_ = 0;
    size_t completed_ = 0;
    std::vector<QoS> requested_;
};

// Holds work back until the test opens it.
class Latch {
  public:
    void open() {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        wake_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        wake_.wait(lock, [&] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool open_ = false;
};

}  // namespace tolvane::decode_testing
