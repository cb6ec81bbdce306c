#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/foundation/clock.h"

namespace tolvane {

// The wait before quitting after the last window closed while a language pack downloads: every
// 3 s while downloads run, for at most the stall interval (300 s), then 2 s more; it quits unless
// a window was opened again or the activation policy changed meanwhile. Steps run on the main
// queue; the waits are timers on the given clock. A cancelled task never quits.
class QuitAfterDownloadsTask : public std::enable_shared_from_this<QuitAfterDownloadsTask> {
  public:
    static constexpr double checkInterval = 3.0;
    static constexpr double tailInterval = 2.0;

    enum class Outcome { waiting, quit, windowOpened, policyChanged, cancelled };

    struct Hooks {
        std::function<bool()> anyDownloading;
        std::function<bool()> hasVisibleMainWindow;
        std::function<bool()> isRegularPolicy;
        std::function<void()> terminate;
    };

    static std::shared_ptr<QuitAfterDownloadsTask> start(std::shared_ptr<Clock> clock,
                                                         double stallInterval, Hooks hooks);
    ~QuitAfterDownloadsTask();

    void cancel();
    Outcome outcome() const { return outcome_; }

  private:
    QuitAfterDownloadsTask(std::shared_ptr<Clock> clock, double stallInterval, Hooks hooks);
    void check();
    void finish();
    void after(double seconds, void (QuitAfterDownloadsTask::*step)());

    std::shared_ptr<Clock> clock_;
    MonotonicTime deadline_{};
    double stallInterval_;
    Hooks hooks_;
    std::optional<Clock::TimerId> timer_;
    Outcome outcome_ = Outcome::waiting;
};

}  // namespace tolvane
