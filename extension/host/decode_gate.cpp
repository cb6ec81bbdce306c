#include "extension/host/decode_gate.h"

#include <chrono>
#include <exception>
#include <map>
#include <mutex>
#include <vector>

#include "extension/host/reload_request.h"
#include "platform/foundation/logger.h"

namespace tolvane {

namespace {

double secondsBetween(MonotonicTime from, MonotonicTime to) {
    return std::chrono::duration<double>(to - from).count();
}

std::string joined(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (const auto& item : items) {
        if (!text.empty()) text += separator;
        text += item;
    }
    return text;
}

}  // namespace

// Everything the gate's work items and its reload timer share with it; they may outlive the gate.
struct DecodeGate::State {
    Config config;
    Reload reload;
    WorkQueues workQueues;
    std::shared_ptr<DispatchQueue> reloadQueue;
    std::shared_ptr<Clock> clock;
    const Logger logger{"app.tolvane.mac.extension", "DecodeGate"};

    // Guards everything below and the fields of every Box.
    mutable std::mutex mutex;
    long overdue = 0;
    // When the last probe was let through, or the current overdue episode began; none is the
    // distant past.
    std::optional<MonotonicTime> lastProbe;
    long skippedSinceRecovery = 0;
    std::map<std::string, MonotonicTime> lateReloads;
    std::vector<std::string> pendingReloadReasons;
    long reloadsBeingSent = 0;  // firings between taking the reasons and the request's return
    bool stuckReported = false;
};

// One per started decode, shared by the waiting caller and the work item.
struct DecodeGate::Box {
    bool finished = false;
    bool abandoned = false;
};

DecodeGate::Reload DecodeGate::defaultReload() {
    return [](const std::string& reason) { ReloadRequest::requestReload(reason, false); };
}

DecodeGate::DecodeGate(std::shared_ptr<Clock> clock, Config config, Reload reload,
                       WorkQueues workQueues, std::shared_ptr<DispatchQueue> reloadQueue)
    : state_(std::make_shared<State>()) {
    state_->config = config;
    state_->reload = std::move(reload);
    state_->workQueues = workQueues ? std::move(workQueues) : WorkQueues(DispatchQueue::global);
    state_->reloadQueue = std::move(reloadQueue);
    state_->clock = std::move(clock);
}

DecodeGate::~DecodeGate() = default;

const DecodeGate::Config& DecodeGate::config() const {
    return state_->config;
}

long DecodeGate::overdue() const {
    std::lock_guard lock(state_->mutex);
    return state_->overdue;
}

long DecodeGate::unsettled() const {
    std::lock_guard lock(state_->mutex);
    const bool reloadOnItsWay =
        !state_->pendingReloadReasons.empty() || state_->reloadsBeingSent > 0;
    return state_->overdue + (reloadOnItsWay ? 1 : 0);
}

// Gathers reload reasons for `reloadCoalesce`, then sends them as one request. The reasons are
// added under the gate's lock by the caller (`first`: none was waiting), in the same step that
// settles what they are about, so the gate never looks settled while a reload is still to come.
void DecodeGate::scheduleReload(const std::shared_ptr<State>& state, bool first) {
    if (!first) return;  // a firing is already scheduled
    // The timer lives in the clock, which the state holds: a weak reference keeps that from being
    // a cycle. A gate that is gone has no mail client left to ask.
    state->reloadQueue->after(
        state->config.reloadCoalesce,
        [weak = std::weak_ptr<State>(state)] {
            if (auto alive = weak.lock()) firePendingReloads(alive);
        },
        state->clock);
}

void DecodeGate::firePendingReloads(const std::shared_ptr<State>& state) {
    std::vector<std::string> reasons;
    {
        std::lock_guard lock(state->mutex);
        reasons.swap(state->pendingReloadReasons);
        if (!reasons.empty()) ++state->reloadsBeingSent;
    }
    if (reasons.empty()) return;
    if (state->reload) state->reload("decode_gate:" + joined(reasons, "+"));
    std::lock_guard lock(state->mutex);
    --state->reloadsBeingSent;
}

// Run by a work item whose caller had given up, after its work returned.
void DecodeGate::lateResultFinished(const std::shared_ptr<State>& state, const std::string& key,
                                    bool changesEmail, MonotonicTime start) {
    MonotonicTime now = state->clock->monotonicNow();
    std::vector<std::string> reasons;
    long overdue;
    bool firstReason = false;
    {
        std::lock_guard lock(state->mutex);
        long previous = state->overdue;
        state->overdue = previous - 1;
        if (previous == 1) {
            state->stuckReported = false;
            if (state->skippedSinceRecovery >= 1) {
                reasons.push_back("recovered_after_" + std::to_string(state->skippedSinceRecovery) +
                                  "_skipped");
            }
            state->skippedSinceRecovery = 0;
        }
        if (changesEmail) {
            auto cooldown = secondsToMonotonic(state->config.lateReloadCooldown);
            std::erase_if(state->lateReloads,
                          [&](const auto& entry) { return now - entry.second >= cooldown; });
            if (!state->lateReloads.contains(key)) {
                state->lateReloads[key] = now;
                reasons.push_back("late_result");
            }
        }
        overdue = state->overdue;
        if (!reasons.empty()) {
            firstReason = state->pendingReloadReasons.empty();
            state->pendingReloadReasons.insert(state->pendingReloadReasons.end(), reasons.begin(),
                                               reasons.end());
        }
    }
    long ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
    state->logger.notice(
        "Late decode finished ms=%{public}ld changesEmail=%{bool,public}d overdue=%{public}ld "
        "refresh=%{public}s",
        {ms, changesEmail, overdue, joined(reasons, "+")});
    if (!reasons.empty()) scheduleReload(state, firstReason);
}

DecodeGate::Erased DecodeGate::runErased(const std::string& key,
                                         std::function<bool()> processingStarted,
                                         std::function<void()> work, std::function<void()> fallback,
                                         std::function<bool()> changesEmail,
                                         std::optional<MonotonicTime> calledAt) {
    auto& state = *state_;
    const Config& config = state.config;
    MonotonicTime start = state.clock->monotonicNow();
    if (calledAt && *calledAt < start) start = *calledAt;

    // Raise the calling thread before the skip test, so a skipped decode raises it too; the raise
    // stays after the call.
    QoS current = ThreadQoS::current();
    QoS target = static_cast<int>(current) >= static_cast<int>(config.minimumQoS)
                     ? current
                     : config.minimumQoS;
    if (target != current) ThreadQoS::set(target);

    {
        std::lock_guard lock(state.mutex);
        if (state.overdue > 0) {
            bool probe = state.overdue < config.maxOverdue &&
                         (!state.lastProbe ||
                          start - *state.lastProbe >= secondsToMonotonic(config.probeInterval));
            if (!probe) {
                ++state.skippedSinceRecovery;
                return {OutcomeKind::skipped, state.overdue};
            }
            state.lastProbe = start;
        }
    }

    auto box = std::make_shared<Box>();
    auto semaphore = std::make_shared<DispatchSemaphore>(0, state.clock);
    state.workQueues(target)->async([state = state_, box, semaphore, key, start,
                                     work = std::move(work), fallback = std::move(fallback),
                                     changesEmail = std::move(changesEmail)]() mutable {
        try {
            work();
        } catch (const std::exception& error) {
            state->logger.fault("Decode work threw: %{public}s", {error.what()});
            fallback();
        } catch (...) {
            state->logger.fault("Decode work threw");
            fallback();
        }
        work = nullptr;
        bool abandoned;
        {
            std::lock_guard lock(state->mutex);
            box->finished = true;
            abandoned = box->abandoned;
        }
        semaphore->signal();
        if (!abandoned) return;
        bool changes = false;
        try {
            changes = changesEmail();
        } catch (...) {
            changes = false;
        }
        lateResultFinished(state, key, changes, start);
    });

    // The caller's wait.
    const double firstWait = config.budget - secondsBetween(start, state.clock->monotonicNow());
    if (firstWait > 0 && semaphore->wait(firstWait)) return {OutcomeKind::finished};
    if (processingStarted && processingStarted()) {
        double remaining =
            config.processingBudget - secondsBetween(start, state.clock->monotonicNow());
        if (remaining > 0 && semaphore->wait(remaining)) return {OutcomeKind::finished};
    }
    long stuck = 0;
    {
        std::lock_guard lock(state.mutex);
        // The work ended between the time-out and the lock: an answer, not an overdue decode.
        if (box->finished) return {OutcomeKind::finished};
        box->abandoned = true;
        if (state.overdue == 0) state.lastProbe = state.clock->monotonicNow();
        ++state.overdue;
        if (state.overdue >= config.maxOverdue && !state.stuckReported) {
            state.stuckReported = true;
            stuck = state.overdue;
        }
    }
    if (stuck > 0) {
        state.logger.fault(
            "%{public}ld decodes are stuck: Tolvane passes emails through untouched until one "
            "finishes",
            {stuck});
    }
    return {OutcomeKind::timedOut};
}

}  // namespace tolvane
