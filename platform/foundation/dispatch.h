#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/cancellation.h"
#include "platform/foundation/clock.h"

namespace tolvane {

// Quality-of-service classes in the platform's order; `unspecified` ranks lowest.
enum class QoS {
    unspecified = 0,
    background,
    utility,
    defaultClass,
    userInitiated,
    userInteractive
};

const char* qosName(QoS qos);

// The QoS of the calling thread (thread-local). Setting it also applies a matching nice value,
// best effort.
namespace ThreadQoS {
QoS current();
void set(QoS qos);
}  // namespace ThreadQoS

// A queue of work items. Serial queues run one item at a time, in order, on a thread of their
// own; global queues (one per QoS class) run items concurrently and add a thread whenever every
// thread is busy, so a hung item never starves the others.
class DispatchQueue {
  public:
    using Work = std::function<void()>;

    // A serial queue. Its thread runs at `qos`; the label names the thread in logs.
    static std::shared_ptr<DispatchQueue> makeSerial(std::string label,
                                                     QoS qos = QoS::defaultClass);
    static std::shared_ptr<DispatchQueue> global(QoS qos);

    virtual ~DispatchQueue() = default;
    virtual const std::string& label() const = 0;
    virtual QoS qos() const = 0;
    virtual void async(Work work) = 0;
    // Runs `work` on the queue and waits for it. Never call it from the same serial queue.
    virtual void sync(Work work) = 0;
    // Runs `work` on the queue `seconds` from now on `clock`'s monotonic time (the shared clock
    // when none is given).
    void after(double seconds, Work work, std::shared_ptr<Clock> clock = nullptr);

    // Ends the work of every queue of the process, for good, within `seconds` on `clock` (the
    // shared clock when none is given). Nothing queued before the end is lost for it: the items
    // under way go on, and those queued run in their queue's order. Items given once the end has
    // begun are dropped as they come, whoever gives them (timers that fire later, other threads,
    // the items that run). Once all is done, or the bound has passed, no item starts any more:
    // what is still queued then is dropped as its queue takes it. Returns how many items were
    // left unfinished then (under way or queued). A `sync` whose item is dropped returns without
    // having run it. Only the process's end calls it (`ProcessEnd::finish`).
    static size_t endAllWork(double seconds, std::shared_ptr<Clock> clock = nullptr);
};

// A counting semaphore whose waits end at a deadline on a clock (fake in tests), or when a
// cancellation token fires.
class DispatchSemaphore {
  public:
    explicit DispatchSemaphore(long value = 0, std::shared_ptr<Clock> clock = nullptr);
    ~DispatchSemaphore();
    DispatchSemaphore(const DispatchSemaphore&) = delete;
    DispatchSemaphore& operator=(const DispatchSemaphore&) = delete;

    void signal();
    void wait();
    // Waits at most `seconds`; true when signalled, false on time-out or cancellation.
    bool wait(double seconds, const CancellationToken* cancel = nullptr);

  private:
    struct State;
    std::shared_ptr<State> state_;
};

// Waits `seconds` on the clock; returns early (false) when the token is cancelled.
bool sleepFor(double seconds, const CancellationToken* cancel = nullptr,
              std::shared_ptr<Clock> clock = nullptr);

}  // namespace tolvane
