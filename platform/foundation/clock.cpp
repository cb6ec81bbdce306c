#include "platform/foundation/clock.h"

#include <time.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tolvane {

namespace {

// The kernel's boot-time clock keeps counting while the machine sleeps, like the platform's
// monotonic clock; steady_clock is the fallback where it is missing.
MonotonicTime bootTimeNow() {
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) == 0) {
        return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
    }
    return std::chrono::duration_cast<MonotonicTime>(
        std::chrono::steady_clock::now().time_since_epoch());
}

// Timers ordered by deadline, then by the order they were scheduled in.
struct TimerKey {
    MonotonicTime deadline;
    uint64_t sequence;
    bool operator<(const TimerKey& other) const {
        return deadline != other.deadline ? deadline < other.deadline : sequence < other.sequence;
    }
};

struct TimerTable {
    std::map<TimerKey, std::pair<Clock::TimerId, std::function<void()>>> byDeadline;
    std::map<Clock::TimerId, TimerKey> byId;
    uint64_t nextId = 1;

    Clock::TimerId add(MonotonicTime deadline, std::function<void()> fire) {
        Clock::TimerId id = nextId++;
        TimerKey key{deadline, id};
        byDeadline.emplace(key, std::make_pair(id, std::move(fire)));
        byId.emplace(id, key);
        return id;
    }
    // The removed callback goes to `removed`, so that the caller can release it outside its lock.
    bool remove(Clock::TimerId id, std::function<void()>& removed) {
        auto it = byId.find(id);
        if (it == byId.end()) return false;
        auto timer = byDeadline.find(it->second);
        removed = std::move(timer->second.second);
        byDeadline.erase(timer);
        byId.erase(it);
        return true;
    }
    // Takes the earliest timer when it is due at `now`.
    bool popDue(MonotonicTime now, MonotonicTime& deadline, std::function<void()>& fire) {
        if (byDeadline.empty()) return false;
        auto first = byDeadline.begin();
        if (first->first.deadline > now) return false;
        deadline = first->first.deadline;
        fire = std::move(first->second.second);
        byId.erase(first->second.first);
        byDeadline.erase(first);
        return true;
    }
};

// The real clock: one timer thread, started with the first timer. The thread holds the state, so
// a clock released from inside one of its own timers does not wait for itself.
class RealClock final : public Clock {
  public:
    RealClock() : state_(std::make_shared<State>()) {}
    ~RealClock() override {
        TimerTable dropped;
        {
            std::lock_guard lock(state_->mutex);
            state_->stopping = true;
            dropped = std::move(state_->timers);
            state_->timers = TimerTable{};
        }
        state_->wake.notify_all();
        if (thread_.joinable()) {
            if (thread_.get_id() == std::this_thread::get_id()) {
                thread_.detach();
            } else {
                thread_.join();
            }
        }
    }

    Date now() const override {
        auto since = std::chrono::system_clock::now().time_since_epoch();
        return Date::fromTimeIntervalSince1970(std::chrono::duration<double>(since).count());
    }
    MonotonicTime monotonicNow() const override { return bootTimeNow(); }

    TimerId schedule(MonotonicTime deadline, std::function<void()> fire) override {
        TimerId id;
        {
            std::lock_guard lock(state_->mutex);
            id = state_->timers.add(deadline, std::move(fire));
            if (!thread_.joinable()) {
                thread_ = std::thread([state = state_] { run(state); });
            }
        }
        state_->wake.notify_all();
        return id;
    }

    bool cancel(TimerId id) override {
        std::function<void()> removed;
        std::lock_guard lock(state_->mutex);
        return state_->timers.remove(id, removed);
    }

  private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        TimerTable timers;
        bool stopping = false;
    };

    static void run(std::shared_ptr<State> state) {
        std::unique_lock lock(state->mutex);
        while (!state->stopping) {
            MonotonicTime deadline;
            std::function<void()> fire;
            if (state->timers.popDue(bootTimeNow(), deadline, fire)) {
                lock.unlock();
                fire();
                fire = nullptr;
                lock.lock();
                continue;
            }
            if (state->timers.byDeadline.empty()) {
                state->wake.wait(lock);
            } else {
                // The condition variable counts on a clock that stops in suspend; waking at least
                // once a second keeps deadlines on boot time close after a resume.
                auto remaining = state->timers.byDeadline.begin()->first.deadline - bootTimeNow();
                auto step = std::min<MonotonicTime>(remaining, std::chrono::seconds(1));
                if (step.count() > 0) state->wake.wait_for(lock, step);
            }
        }
    }

    std::shared_ptr<State> state_;
    std::thread thread_;
};

std::mutex& sharedClockMutex() {
    static std::mutex mutex;
    return mutex;
}

// Lives for the whole process: timers of the shared clock may outlive every other object.
const std::shared_ptr<Clock>& processRealClock() {
    static auto* clock = new std::shared_ptr<Clock>(std::make_shared<RealClock>());
    return *clock;
}

std::shared_ptr<Clock>& sharedClockSlot() {
    static auto* slot = new std::shared_ptr<Clock>();
    return *slot;
}

}  // namespace

std::shared_ptr<Clock> Clock::shared() {
    std::lock_guard lock(sharedClockMutex());
    auto& slot = sharedClockSlot();
    if (!slot) slot = processRealClock();
    return slot;
}

void Clock::setShared(std::shared_ptr<Clock> clock) {
    std::shared_ptr<Clock> previous;
    {
        std::lock_guard lock(sharedClockMutex());
        previous = std::exchange(sharedClockSlot(), clock ? std::move(clock) : processRealClock());
    }
    // `previous` is released here, outside the lock, in case it was the last reference.
}

std::shared_ptr<Clock> Clock::makeReal() {
    return std::make_shared<RealClock>();
}

// MARK: - FakeClock

struct FakeClock::State {
    mutable std::mutex mutex;
    Date wall;
    MonotonicTime monotonic;
    TimerTable timers;
    bool autoAdvance = false;
};

FakeClock::FakeClock(Date start, MonotonicTime monotonicStart) : state_(std::make_unique<State>()) {
    state_->wall = start;
    state_->monotonic = monotonicStart;
}

FakeClock::~FakeClock() {
    TimerTable dropped;
    {
        std::lock_guard lock(state_->mutex);
        dropped = std::move(state_->timers);
    }
    // Timers are released outside the lock: they may hold the last reference to objects whose
    // destructors come back to this clock.
}

Date FakeClock::now() const {
    std::lock_guard lock(state_->mutex);
    return state_->wall;
}

MonotonicTime FakeClock::monotonicNow() const {
    std::lock_guard lock(state_->mutex);
    return state_->monotonic;
}

namespace {

// Moves the fake time to `target`, firing every due timer in deadline order; while a timer fires,
// the clock reads its deadline. Never holds the lock while firing, so timers may schedule, cancel
// or read the clock.
void advanceFakeTo(std::mutex& mutex, Date& wall, MonotonicTime& monotonic, TimerTable& timers,
                   MonotonicTime target) {
    auto moveTo = [&](MonotonicTime to) {
        if (to <= monotonic) return;
        wall = wall.addingTimeInterval(std::chrono::duration<double>(to - monotonic).count());
        monotonic = to;
    };
    while (true) {
        MonotonicTime deadline;
        std::function<void()> fire;
        {
            std::lock_guard lock(mutex);
            MonotonicTime limit = std::max(target, monotonic);
            if (!timers.popDue(limit, deadline, fire)) {
                moveTo(target);
                return;
            }
            moveTo(deadline);
        }
        fire();
    }
}

}  // namespace

Clock::TimerId FakeClock::schedule(MonotonicTime deadline, std::function<void()> fire) {
    TimerId id;
    MonotonicTime target;
    {
        std::lock_guard lock(state_->mutex);
        id = state_->timers.add(deadline, std::move(fire));
        target = state_->autoAdvance ? std::max(deadline, state_->monotonic) : state_->monotonic;
        // A timer that is already due fires at once, as on a real clock.
        if (deadline > target) return id;
    }
    advanceFakeTo(state_->mutex, state_->wall, state_->monotonic, state_->timers, target);
    return id;
}

bool FakeClock::cancel(TimerId id) {
    std::function<void()> removed;
    std::lock_guard lock(state_->mutex);
    return state_->timers.remove(id, removed);
}

void FakeClock::advance(double seconds) {
    MonotonicTime target;
    {
        std::lock_guard lock(state_->mutex);
        target = state_->monotonic + (seconds > 0 ? secondsToMonotonic(seconds) : MonotonicTime(0));
    }
    advanceFakeTo(state_->mutex, state_->wall, state_->monotonic, state_->timers, target);
}

void FakeClock::setNow(Date date) {
    std::lock_guard lock(state_->mutex);
    state_->wall = date;
}

void FakeClock::setAutoAdvance(bool on) {
    MonotonicTime target;
    {
        std::lock_guard lock(state_->mutex);
        state_->autoAdvance = on;
        if (!on || state_->timers.byDeadline.empty()) return;
        // Timers already waiting when the mode is switched on fall due at once as well.
        target = std::prev(state_->timers.byDeadline.end())->first.deadline;
    }
    advanceFakeTo(state_->mutex, state_->wall, state_->monotonic, state_->timers, target);
}

size_t FakeClock::pendingTimers() const {
    std::lock_guard lock(state_->mutex);
    return state_->timers.byId.size();
}

}  // namespace tolvane
