/*
 * Queues work from any thread and runs it in order on the thread that calls drain(). async()
 * appends an item and calls the waker, which is meant to bring about a drain; sync() also waits
 * until its item has run. The items and the waker share one mutex, which is never held while
 * outside code runs, so work items and wakers may call back into the queue.
 */
#include "platform/foundation/main_queue.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "platform/foundation/logger.h"

namespace tolvane {

namespace {

// True only on a thread that is inside drain() at this moment. isMainThread() and sync() both
// decide by it.
thread_local bool drainingHere = false;

const Logger& mainQueueLog() {
    static const Logger logger("app.tolvane.foundation", "MainQueue");
    return logger;
}

class MainDispatchQueue final : public DispatchQueue {
  public:
    const std::string& label() const override { return label_; }
    QoS qos() const override { return QoS::userInteractive; }

    void async(Work work) override {
        std::function<void()> waker;
        {
            std::lock_guard lock(mutex_);
            const bool wasEmpty = items_.empty();
            items_.push_back(std::move(work));
            // Only the step from empty to non-empty wakes: three posts to an idle queue call the
            // waker once, and the drain that follows takes all three.
            if (wasEmpty) waker = waker_;
        }
        if (waker) waker();
    }

    // On the main thread the item runs at once, as a serial queue's own thread would deadlock
    // otherwise; elsewhere the caller waits until a drain has run it.
    void sync(Work work) override {
        if (drainingHere) {
            run(work);
            return;
        }
        std::mutex doneMutex;
        std::condition_variable doneSignal;
        bool done = false;
        // Capturing by reference works because this frame stays alive until `done` is set.
        async([&] {
            run(work);
            std::lock_guard lock(doneMutex);
            done = true;
            // Notified with the lock held, so the waiter cannot return and destroy the condition
            // variable while it is still in use here.
            doneSignal.notify_all();
        });
        std::unique_lock lock(doneMutex);
        doneSignal.wait(lock, [&] { return done; });
    }

    size_t drain() {
        // A work item that calls drain() gets 0, which keeps items from running inside one
        // another.
        if (drainingHere) return 0;
        drainingHere = true;
        size_t count = 0;
        for (;;) {
            Work next;
            {
                std::lock_guard lock(mutex_);
                if (items_.empty()) break;
                next = std::move(items_.front());
                items_.pop_front();
            }
            // Runs unlocked; whatever the item posts is picked up by this same loop and counted.
            run(next);
            ++count;
        }
        drainingHere = false;
        return count;
    }

    void setWaker(std::function<void()> waker) {
        std::function<void()> wakeNow;
        {
            std::lock_guard lock(mutex_);
            waker_ = std::move(waker);
            // Work posted before a waker existed had nobody to announce it, so the new waker is
            // called at once.
            if (!items_.empty()) wakeNow = waker_;
        }
        if (wakeNow) wakeNow();
    }

  private:
    // Exceptions end here. One that escaped would leave `drainingHere` set and a sync() caller
    // waiting forever.
    static void run(const Work& work) {
        try {
            work();
        } catch (const std::exception& error) {
            mainQueueLog().fault("Work item on the main queue threw: %{public}s", {error.what()});
        } catch (...) {
            mainQueueLog().fault("Work item on the main queue threw", {});
        }
    }

    const std::string label_ = "app.tolvane.main";
    std::mutex mutex_;
    std::deque<Work> items_;
    std::function<void()> waker_;
};

std::shared_ptr<MainDispatchQueue> mainQueue() {
    static const auto queue = std::make_shared<MainDispatchQueue>();
    return queue;
}

}  // namespace

namespace MainQueue {

std::shared_ptr<DispatchQueue> queue() {
    return mainQueue();
}
size_t drain() {
    return mainQueue()->drain();
}
void setWaker(std::function<void()> waker) {
    mainQueue()->setWaker(std::move(waker));
}
bool isMainThread() {
    return drainingHere;
}

}  // namespace MainQueue

}  // namespace tolvane
