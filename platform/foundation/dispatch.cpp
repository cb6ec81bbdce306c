#include "platform/foundation/dispatch.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/foundation/enum_table.h"
#include "platform/foundation/logger.h"

namespace tolvane {

namespace {

constexpr auto qosWords = makeEnumTable<QoS>({
    {QoS::unspecified, "unspecified"},
    {QoS::background, "background"},
    {QoS::utility, "utility"},
    {QoS::defaultClass, "default"},
    {QoS::userInitiated, "userInitiated"},
    {QoS::userInteractive, "userInteractive"},
});

}  // namespace

const char* qosName(QoS qos) {
    return qosWords.textOr(qos, "unspecified");
}

namespace {

thread_local QoS currentQoS = QoS::unspecified;

int niceValue(QoS qos) {
    switch (qos) {
        case QoS::background:
            return 10;
        case QoS::utility:
            return 5;
        default:
            return 0;
    }
}

void nameThread(const std::string& label) {
    // Thread names are at most 15 bytes; the end of a reverse-DNS label says the most.
    std::string name = label.size() > 15 ? label.substr(label.size() - 15) : label;
    pthread_setname_np(pthread_self(), name.c_str());
}

const Logger& dispatchLog() {
    static const Logger logger("app.tolvane.foundation", "Dispatch");
    return logger;
}

// Every item of every queue is admitted and starts here, so the process's end can let the items
// given before it run within its bound, and refuse the others. Never destroyed: worker threads
// reach it for as long as the process exists, also while exit() destroys the other statics.
//
// The work goes through three phases, in this order only: `working` (every item is admitted and
// runs); `draining`, from the end's start (the items queued before it run, in their queues'
// order; none is admitted any more, whoever gives it: a timer that fires, a thread of another
// program part, an item that runs, whose continuation would start work (a translation, engine
// processes) that nobody waits for any more); `cut`, once the bound has passed or all is done (no
// item starts any more: what is still queued is dropped as its queue takes it).
class WorkLedger {
  public:
    static WorkLedger& shared() {
        static auto* const ledger = new WorkLedger();
        return *ledger;
    }

    // False when an item given now must not be queued (it is dropped); true counts it as queued.
    bool admit() {
        std::lock_guard lock(mutex_);
        if (phase_ != Phase::working) return false;
        ++queued_;
        return true;
    }

    // A queue takes an admitted item: false when it must not run (the end's bound has passed).
    bool begin() {
        std::lock_guard lock(mutex_);
        --queued_;
        if (phase_ == Phase::cut) return false;
        ++underWay_;
        return true;
    }

    void finished() {
        std::lock_guard lock(mutex_);
        --underWay_;
        if (underWay_ == 0 && queued_ == 0) changed_.notify_all();
    }

    size_t end(double seconds, const std::shared_ptr<Clock>& clock) {
        {
            std::lock_guard lock(mutex_);
            if (phase_ == Phase::working) phase_ = Phase::draining;
            if (phase_ == Phase::cut || unfinished() == 0 || !(seconds > 0)) {
                phase_ = Phase::cut;
                return unfinished();
            }
        }
        // The timer only ends this wait; it is set up outside the lock because a fake clock in
        // auto-advance mode fires it at once.
        auto expired = std::make_shared<bool>(false);
        auto timer = clock->schedule(
            clock->monotonicNow() + secondsToMonotonic(std::min(seconds, 1e9)), [this, expired] {
                {
                    std::lock_guard lock(mutex_);
                    *expired = true;
                }
                changed_.notify_all();
            });
        size_t left = 0;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return unfinished() == 0 || *expired; });
            phase_ = Phase::cut;
            left = unfinished();
        }
        clock->cancel(timer);
        return left;
    }

  private:
    enum class Phase { working, draining, cut };

    size_t unfinished() const { return underWay_ + queued_; }

    std::mutex mutex_;
    std::condition_variable changed_;
    Phase phase_ = Phase::working;
    size_t queued_ = 0;
    size_t underWay_ = 0;
};

// Runs an item taken from a queue, unless the process's work has been cut: then it is only
// destroyed. A work item that throws must not take the process down with it.
void runGuarded(DispatchQueue::Work& work, const std::string& label) {
    WorkLedger& ledger = WorkLedger::shared();
    if (!ledger.begin()) {
        work = nullptr;
        return;
    }
    try {
        work();
    } catch (const std::exception& error) {
        dispatchLog().fault("Work item on %{public}s threw: %{public}s", {label, error.what()});
    } catch (...) {
        dispatchLog().fault("Work item on %{public}s threw", {label});
    }
    // What the item holds is let go while it still counts as under way.
    work = nullptr;
    ledger.finished();
}

// Runs `work` through the queue's async path and waits for it, passing an exception back. An item
// dropped at the process's end, not run, ends the wait as it is destroyed, so the item that called
// `sync` can still finish.
void runAndWait(DispatchQueue& queue, DispatchQueue::Work work) {
    struct Wait {
        std::mutex mutex;
        std::condition_variable done;
        bool finished = false;
        std::exception_ptr error;
    };
    auto wait = std::make_shared<Wait>();
    std::shared_ptr<void> endsWait(nullptr, [wait](void*) {
        std::lock_guard lock(wait->mutex);
        wait->finished = true;
        wait->done.notify_all();
    });
    queue.async([&work, wait, endsWait = std::move(endsWait)]() mutable {
        try {
            work();
        } catch (...) {
            wait->error = std::current_exception();
        }
        endsWait.reset();
    });
    std::unique_lock lock(wait->mutex);
    wait->done.wait(lock, [&] { return wait->finished; });
    if (wait->error) std::rethrow_exception(wait->error);
}

class OwnedQueue : public DispatchQueue, public std::enable_shared_from_this<OwnedQueue> {};

thread_local const DispatchQueue* currentSerialQueue = nullptr;

// MARK: - Serial queue

class SerialQueue final : public OwnedQueue {
  public:
    SerialQueue(std::string label, QoS qos) : core_(std::make_shared<Core>()) {
        core_->label = std::move(label);
        core_->qos = qos;
        core_->owner = this;
        core_->thread = std::thread([core = core_] { run(core); });
    }

    // Work already queued still runs; then the thread ends. When the last reference goes away on
    // the queue's own thread, that thread finishes its queue on its own.
    ~SerialQueue() override {
        {
            std::lock_guard lock(core_->mutex);
            core_->closing = true;
        }
        core_->wake.notify_all();
        if (core_->thread.get_id() == std::this_thread::get_id()) {
            core_->thread.detach();
        } else {
            core_->thread.join();
        }
    }

    const std::string& label() const override { return core_->label; }
    QoS qos() const override { return core_->qos; }

    void async(Work work) override {
        if (!WorkLedger::shared().admit()) return;
        {
            std::lock_guard lock(core_->mutex);
            core_->items.push_back(std::move(work));
        }
        core_->wake.notify_one();
    }

    void sync(Work work) override {
        // Waiting for itself would never end; the work runs in place instead.
        if (currentSerialQueue == this) {
            work();
            return;
        }
        runAndWait(*this, std::move(work));
    }

  private:
    struct Core {
        std::string label;
        QoS qos = QoS::defaultClass;
        const DispatchQueue* owner = nullptr;
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Work> items;
        bool closing = false;
        std::thread thread;
    };

    static void run(std::shared_ptr<Core> core) {
        nameThread(core->label);
        ThreadQoS::set(core->qos);
        currentSerialQueue = core->owner;
        std::unique_lock lock(core->mutex);
        while (true) {
            core->wake.wait(lock, [&] { return !core->items.empty() || core->closing; });
            if (core->items.empty()) break;
            Work work = std::move(core->items.front());
            core->items.pop_front();
            lock.unlock();
            runGuarded(work, core->label);
            lock.lock();
        }
        currentSerialQueue = nullptr;
    }

    std::shared_ptr<Core> core_;
};

// MARK: - Global queues

// A concurrent pool that adds a thread whenever no idle thread is left for a new item, so an item
// that hangs never holds up the others. Threads that stay idle for a while end.
class GlobalQueue final : public OwnedQueue {
  public:
    explicit GlobalQueue(QoS qos)
        : qos_(qos), label_(std::string("app.tolvane.global.") + qosName(qos)) {}

    const std::string& label() const override { return label_; }
    QoS qos() const override { return qos_; }

    void async(Work work) override {
        if (!WorkLedger::shared().admit()) return;
        bool spawn = false;
        {
            std::lock_guard lock(mutex_);
            items_.push_back(std::move(work));
            if (items_.size() > idle_ && threads_ < kMaxThreads) {
                ++threads_;
                spawn = true;
            }
        }
        if (spawn) {
            try {
                std::thread([this] { run(); }).detach();
                return;
            } catch (const std::system_error&) {
                // No thread to be had: the item waits for one of the threads there are.
                std::lock_guard lock(mutex_);
                --threads_;
            }
        }
        wake_.notify_one();
    }

    void sync(Work work) override { runAndWait(*this, std::move(work)); }

  private:
    static constexpr size_t kMaxThreads = 256;
    static constexpr auto kIdleExit = std::chrono::seconds(30);

    void run() {
        nameThread(label_);
        ThreadQoS::set(qos_);
        std::unique_lock lock(mutex_);
        while (true) {
            ++idle_;
            bool woke = wake_.wait_for(lock, kIdleExit, [&] { return !items_.empty(); });
            --idle_;
            if (!woke) {
                --threads_;
                return;
            }
            Work work = std::move(items_.front());
            items_.pop_front();
            lock.unlock();
            runGuarded(work, label_);
            lock.lock();
        }
    }

    const QoS qos_;
    const std::string label_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Work> items_;
    size_t idle_ = 0;
    size_t threads_ = 0;
};

}  // namespace

namespace ThreadQoS {

QoS current() {
    return currentQoS;
}

void set(QoS qos) {
    currentQoS = qos;
    // Best effort: an unprivileged thread may raise its nice value but never lower it again.
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), niceValue(qos));
}

}  // namespace ThreadQoS

std::shared_ptr<DispatchQueue> DispatchQueue::makeSerial(std::string label, QoS qos) {
    return std::make_shared<SerialQueue>(std::move(label), qos);
}

std::shared_ptr<DispatchQueue> DispatchQueue::global(QoS qos) {
    // One per class for the whole life of the process.
    static auto* queues = new std::array<std::shared_ptr<DispatchQueue>, 6>{
        std::make_shared<GlobalQueue>(QoS::unspecified),
        std::make_shared<GlobalQueue>(QoS::background),
        std::make_shared<GlobalQueue>(QoS::utility),
        std::make_shared<GlobalQueue>(QoS::defaultClass),
        std::make_shared<GlobalQueue>(QoS::userInitiated),
        std::make_shared<GlobalQueue>(QoS::userInteractive)};
    auto index = static_cast<size_t>(qos);
    if (index >= queues->size()) index = static_cast<size_t>(QoS::defaultClass);
    return (*queues)[index];
}

void DispatchQueue::after(double seconds, Work work, std::shared_ptr<Clock> clock) {
    // The timer keeps the queue alive until it fires, as a pending item would. A queue made
    // elsewhere (a test double) must outlive its timers itself.
    std::shared_ptr<DispatchQueue> self;
    if (auto* owned = dynamic_cast<OwnedQueue*>(this)) self = owned->shared_from_this();
    DispatchQueue* target = self ? self.get() : this;
    if (!(seconds > 0)) {
        target->async(std::move(work));
        return;
    }
    if (!clock) clock = Clock::shared();
    auto deadline = clock->monotonicNow() + secondsToMonotonic(std::min(seconds, 1e9));
    clock->schedule(deadline, [self = std::move(self), target, work = std::move(work)]() mutable {
        target->async(std::move(work));
    });
}

size_t DispatchQueue::endAllWork(double seconds, std::shared_ptr<Clock> clock) {
    if (!clock) clock = Clock::shared();
    return WorkLedger::shared().end(seconds, clock);
}

// MARK: - Semaphore

struct DispatchSemaphore::State {
    std::mutex mutex;
    std::condition_variable changed;
    long value = 0;
    std::shared_ptr<Clock> clock;
};

DispatchSemaphore::DispatchSemaphore(long value, std::shared_ptr<Clock> clock)
    : state_(std::make_shared<State>()) {
    state_->value = value;
    state_->clock = std::move(clock);
}

DispatchSemaphore::~DispatchSemaphore() = default;

// Both hold their own reference to the state: a waiter that returns may destroy the semaphore
// while the signalling thread is still notifying.
void DispatchSemaphore::signal() {
    auto state = state_;
    {
        std::lock_guard lock(state->mutex);
        ++state->value;
    }
    state->changed.notify_one();
}

void DispatchSemaphore::wait() {
    auto state = state_;
    std::unique_lock lock(state->mutex);
    state->changed.wait(lock, [&] { return state->value > 0; });
    --state->value;
}

bool DispatchSemaphore::wait(double seconds, const CancellationToken* cancel) {
    auto state = state_;
    {
        std::lock_guard lock(state->mutex);
        if (state->value > 0) {
            --state->value;
            return true;
        }
    }
    if (!(seconds > 0) || (cancel && cancel->isCancelled())) return false;

    // Each wait has its own flag: the timer and the cancellation only end this wait. Neither is
    // set up under the semaphore's lock, because a fake clock in auto-advance mode (or a token
    // already cancelled) runs its callback at once.
    auto ended = std::make_shared<bool>(false);
    auto end = [state, ended] {
        {
            std::lock_guard lock(state->mutex);
            *ended = true;
        }
        state->changed.notify_all();
    };
    std::shared_ptr<Clock> clock = state->clock ? state->clock : Clock::shared();
    std::optional<Clock::TimerId> timer;
    if (seconds < 1e9) {
        timer = clock->schedule(clock->monotonicNow() + secondsToMonotonic(seconds), end);
    }
    // A copy shares the token's state, so handlers can be added through a const token.
    std::optional<CancellationToken> token;
    std::optional<size_t> handler;
    if (cancel) {
        token = *cancel;
        handler = token->onCancel(end);
    }

    bool signalled = false;
    {
        std::unique_lock lock(state->mutex);
        state->changed.wait(lock, [&] { return state->value > 0 || *ended; });
        if (state->value > 0) {
            --state->value;
            signalled = true;
        }
    }
    if (timer) clock->cancel(*timer);
    if (handler) token->removeHandler(*handler);
    return signalled;
}

bool sleepFor(double seconds, const CancellationToken* cancel, std::shared_ptr<Clock> clock) {
    if (cancel && cancel->isCancelled()) return false;
    DispatchSemaphore never(0, std::move(clock));
    never.wait(seconds, cancel);
    return !(cancel && cancel->isCancelled());
}

}  // namespace tolvane
