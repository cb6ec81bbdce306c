#include "platform/foundation/process_end.h"

#include <unistd.h>

#include <cstdio>

#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/logger.h"

// The leak check that a build with AddressSanitizer would run in exit(), which this process never
// calls; absent (null) in other builds.
extern "C" void __lsan_do_leak_check() __attribute__((weak));

namespace tolvane::ProcessEnd {

void finish(int status, double workBoundSeconds) {
    // Real time, whatever clock a test has made the shared one.
    const size_t underWay = DispatchQueue::endAllWork(workBoundSeconds, Clock::makeReal());
    if (underWay > 0) {
        static const Logger logger("app.tolvane.foundation", "ProcessEnd");
        logger.notice("Ending with %{public}lld work items still under way",
                      {static_cast<long long>(underWay)});
    } else if (__lsan_do_leak_check) {
        // With work still under way, what it holds would be reported as leaked.
        __lsan_do_leak_check();
    }
    std::fflush(nullptr);
    _exit(status);
}

}  // namespace tolvane::ProcessEnd
