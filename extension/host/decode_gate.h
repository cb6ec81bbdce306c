#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"

namespace tolvane {

// The gate's time budgets and thresholds (DecodeGate::Config).
struct DecodeGateConfig {
    double budget = 1.0;  // first wait for the result
    // Total wait from the start once the work has begun to process the message: the
    // pipeline's 3.0 s translation budget and 0.5 s more.
    double processingBudget = 3.5;
    double probeInterval = 30.0;  // least time between two probes while decodes are overdue
    long maxOverdue = 3;          // from this many overdue decodes on, every decode is skipped
    double lateReloadCooldown = 600.0;    // one late-result reload per key in this time
    double reloadCoalesce = 0.5;          // reload requests within this delay are sent as one
    QoS minimumQoS = QoS::userInitiated;  // least priority of the caller and of the work
};

// Bounds how long the mail client waits for a decode. The work runs on a global queue; the caller
// waits a short, fixed time and returns what it has: the result, or word that the decode was
// skipped or timed out (the mail client then shows the message as it arrived). Started work is
// never cancelled: a late result that would have changed the message asks the mail client to
// reload. While earlier decodes are overdue, new ones are skipped without starting their work,
// apart from one probe now and then.
//
// Every wait, the probe interval and the reload cooldown are measured on the monotonic clock, so
// a wall clock set back or forward never lengthens a wait or stops the probes. The plug-in's
// entry makes one gate for the process.
class DecodeGate {
  public:
    using Config = DecodeGateConfig;

    using Reload = std::function<void(const std::string& reason)>;
    // The global queue of a QoS class (DispatchQueue::global unless a test says otherwise).
    using WorkQueues = std::function<std::shared_ptr<DispatchQueue>(QoS)>;

    enum class OutcomeKind { finished, skipped, timedOut };

    template <class Result>
    struct Outcome {
        OutcomeKind kind = OutcomeKind::timedOut;
        std::optional<Result> result;  // with `finished`
        long overdue = 0;              // with `skipped`: overdue decodes at the moment of the skip
    };

    // Asks the mail client to reload through the process's reload request, keeping the settings
    // snapshot.
    static Reload defaultReload();

    explicit DecodeGate(
        std::shared_ptr<Clock> clock, Config config = {}, Reload reload = defaultReload(),
        WorkQueues workQueues = DispatchQueue::global,
        std::shared_ptr<DispatchQueue> reloadQueue = DispatchQueue::global(QoS::utility));
    ~DecodeGate();
    DecodeGate(const DecodeGate&) = delete;
    DecodeGate& operator=(const DecodeGate&) = delete;

    const Config& config() const;

    // Runs `work` within the budget. `key` names the message for the late-reload cooldown;
    // `processingStarted` is asked at most once, on the calling thread, when the first wait ends
    // without a result; `changesEmail` is asked only about a late result, on the worker thread.
    // A work item that throws counts as finished with an empty result (Result{}).
    // `calledAt`: when the mail client called, if that was before this call (the budgets count
    // from it, so the time spent handing over a large message is not waited a second time).
    template <class Result>
    Outcome<Result> run(const std::string& key, std::function<bool()> processingStarted,
                        std::function<bool(const Result&)> changesEmail,
                        std::function<Result()> work,
                        std::optional<MonotonicTime> calledAt = std::nullopt) {
        // Written by the worker before it marks the box finished (under the gate's lock) and
        // signals, read by the caller only after seeing either.
        auto result = std::make_shared<std::optional<Result>>();
        auto erasedWork = [result, work = std::move(work)]() mutable {
            *result = work();
            work = nullptr;
        };
        auto erasedFallback = [result] { *result = Result{}; };
        auto erasedChanges = [result, changesEmail = std::move(changesEmail)] {
            return changesEmail && result->has_value() && changesEmail(**result);
        };
        Erased outcome = runErased(key, std::move(processingStarted), std::move(erasedWork),
                                   std::move(erasedFallback), std::move(erasedChanges), calledAt);
        Outcome<Result> answer;
        answer.kind = outcome.kind;
        answer.overdue = outcome.overdue;
        if (outcome.kind == OutcomeKind::finished) answer.result = std::move(*result);
        return answer;
    }

    // Decodes given up whose work has not finished yet.
    long overdue() const;
    // What may still ask the mail client to reload: the overdue decodes, and one more while a
    // reload is gathered or being sent. 0 once nothing the gate gave up on can change a message.
    long unsettled() const;

  private:
    struct State;
    struct Box;
    struct Erased {
        OutcomeKind kind;
        long overdue = 0;
    };

    Erased runErased(const std::string& key, std::function<bool()> processingStarted,
                     std::function<void()> work, std::function<void()> fallback,
                     std::function<bool()> changesEmail, std::optional<MonotonicTime> calledAt);
    static void lateResultFinished(const std::shared_ptr<State>& state, const std::string& key,
                                   bool changesEmail, MonotonicTime start);
    static void scheduleReload(const std::shared_ptr<State>& state, bool first);
    static void firePendingReloads(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

}  // namespace tolvane
