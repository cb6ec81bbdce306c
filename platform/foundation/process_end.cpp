#include "platform/foundation/process_end.h"

#include <unistd.h>

#include <cstdio>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/temporary_files.h"

// The leak check that a build with AddressSanitizer would run in exit(), which this process never
// calls; absent (null) in other builds.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace tolvane::ProcessEnd {

namespace {

const Logger& endLog() {
    static const Logger* logger = new Logger("app.tolvane.foundation", "ProcessEnd");
    return *logger;
}

// What the end of the process ends besides this copy's queues. Never destroyed: the end runs when
// nothing of the process may be destroyed any more.
struct Registry {
    std::mutex mutex;
    std::vector<WorkEnd> workEnds;
    std::vector<std::function<void()>> actions;

    static Registry& shared() {
        static auto* const registry = new Registry();
        return *registry;
    }
};

size_t endGuarded(const WorkEnd& end, double seconds) {
    try {
        return end(seconds);
    } catch (...) {
        endLog().fault("The end of a plug-in's work failed");
        return 0;
    }
}

}  // namespace

void addWorkEnd(WorkEnd end) {
    if (!end) return;
    Registry& registry = Registry::shared();
    std::lock_guard lock(registry.mutex);
    registry.workEnds.push_back(std::move(end));
}

void addEndAction(std::function<void()> action) {
    if (!action) return;
    Registry& registry = Registry::shared();
    std::lock_guard lock(registry.mutex);
    registry.actions.push_back(std::move(action));
}

size_t endWork(double seconds, std::shared_ptr<Clock> clock) {
    Registry& registry = Registry::shared();
    std::vector<WorkEnd> workEnds;
    std::vector<std::function<void()>> actions;
    {
        std::lock_guard lock(registry.mutex);
        workEnds = registry.workEnds;
        actions = std::exchange(registry.actions, {});
    }
    // Every copy's work ends from the same moment, each with the whole bound: one end, however
    // many plug-ins, never the sum of their bounds.
    std::vector<size_t> others(workEnds.size(), 0);
    std::vector<std::thread> enders;
    for (size_t i = 0; i < workEnds.size(); ++i) {
        try {
            enders.emplace_back([&, i] { others[i] = endGuarded(workEnds[i], seconds); });
        } catch (const std::system_error&) {
            // No thread to be had: this one ends that plug-in's work once its own has ended.
            enders.emplace_back();
        }
    }
    size_t underWay = DispatchQueue::endAllWork(seconds, std::move(clock));
    for (size_t i = 0; i < enders.size(); ++i) {
        if (enders[i].joinable()) {
            enders[i].join();
        } else {
            others[i] = endGuarded(workEnds[i], 0);
        }
        underWay += others[i];
    }
    if (const size_t removed = TemporaryFiles::ofProcess().end(); removed > 0) {
        endLog().notice("Removed the temporary files of %{public}lld writes still under way",
                        {static_cast<long long>(removed)});
    }
    for (auto& action : actions) {
        try {
            action();
        } catch (...) {
            endLog().fault("An end action failed");
        }
    }
    return underWay;
}

void finish(int status, double workBoundSeconds) {
    // Real time, whatever clock a test has made the shared one.
    const size_t underWay = endWork(workBoundSeconds, Clock::makeReal());
    if (underWay > 0) {
        endLog().notice("Ending with %{public}lld work items still under way or queued",
                        {static_cast<long long>(underWay)});
    } else if (__lsan_do_leak_check) {
        // With work still under way, what it holds would be reported as leaked.
        __lsan_do_leak_check();
    }
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace tolvane::ProcessEnd
