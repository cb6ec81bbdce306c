#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/foundation/clock.h"
#include "platform/foundation/liveness.h"
#include "shared/extension_status.h"

namespace tolvane {

// Proves end to end that the extension works in the mail client: opens the sample message in one
// language and then watches the extension's status record, once a second, until the extension
// reports a translated sample or 25 s have passed since the start. The status record is the only
// channel; the test never talks to the extension. Lives on the main queue.
class SetupTest {
  public:
    enum class State { notRun, running, passed, failed };
    static constexpr double timeout = 25.0;
    static constexpr double checkInterval = 1.0;
    // A sample translated this long before the start still counts (the clocks of two processes).
    static constexpr double startTolerance = 1.0;

    struct Services {
        std::shared_ptr<Clock> clock;
        // Writes the sample for the language and hands it to the mail client; calls `done` once,
        // on the main queue, with true when the mail client took it.
        std::function<void(const std::string& language, std::function<void(bool)> done)> openSample;
        // The status record read afresh from the shared suite.
        std::function<ExtensionStatus()> loadStatus;
        std::function<void(const std::string& event, const std::map<std::string, std::string>&)>
            track;
    };

    explicit SetupTest(Services services);
    ~SetupTest();
    SetupTest(const SetupTest&) = delete;
    SetupTest& operator=(const SetupTest&) = delete;

    State state() const { return state_; }
    // Called whenever `state` changes.
    void setObserver(std::function<void(State)> observer) { observer_ = std::move(observer); }
    bool isChecking() const { return timer_.has_value(); }

    // Begins a run; a run still opening its sample or checking is left behind for good.
    void start(const std::string& language);

  private:
    void scheduleTick(uint64_t run, Date startTime);
    void check(uint64_t run, Date startTime);
    void finish(State state);
    void stopTimer();
    void setState(State state);

    Services services_;
    State state_ = State::notRun;
    std::function<void(State)> observer_;
    std::optional<Clock::TimerId> timer_;
    uint64_t run_ = 0;   // the newest run; callbacks of older runs do nothing
    Liveness liveness_;  // ticks and completions do nothing once the test is gone
};

}  // namespace tolvane
