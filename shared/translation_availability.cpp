#include "shared/translation_availability.h"

#include <atomic>
#include <mutex>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/required.h"
#include "platform/translation/translation_service.h"

namespace tolvane {
namespace TranslationAvailability {

namespace {

std::string minimalIdentifier(const std::string& identifier) {
    auto minimal = Locale::language(identifier).minimalIdentifier;
    return minimal.empty() ? identifier : minimal;
}

std::string changeEntry(const LanguagePair& pair, Status status) {
    return minimalIdentifier(pair.source) + "->" + minimalIdentifier(pair.target) + ":" +
           statusLabel(status);
}

}  // namespace

const std::vector<double>& defaultRecheckDelays() {
    static const std::vector<double> delays = {1.0, 3.0};
    return delays;
}

const StatusProvider& defaultStatusProvider() {
    // The one way below the entry points to the installed service, kept for the callers that are
    // not handed a service yet; it is looked up at each ask, so the service the program's entry
    // installs after this provider was made is the one asked.
    static const StatusProvider provider = [](const std::string& source,
                                              const std::string& target) {
        return LanguageAvailability(preferredStrategy(), TranslationService::shared())
            .status(source, target);
    };
    return provider;
}

StatusProvider statusProvider(std::shared_ptr<TranslationService> service) {
    service = required(std::move(service), "TranslationAvailability::statusProvider service");
    return [service = std::move(service)](const std::string& source, const std::string& target) {
        // Every ask makes a new availability object, as the platform's answers may change.
        return LanguageAvailability(preferredStrategy(), service).status(source, target);
    };
}

const char* statusLabel(Status status) {
    // Log text names the not-downloaded state as such; every other label is the status's name.
    if (status == Status::supported) return "notDownloaded";
    return LanguageAvailability::name(status);
}

const Logger& logger() {
    static const Logger instance("app.tolvane.mac.Shared", "TranslationAvailability");
    return instance;
}

Status statusOnce(const std::string& source, const std::string& target,
                  const StatusProvider& provider) {
    return provider(source, target);
}

namespace detail {

namespace {

// One call's progress. Every step runs as a work item on the background executor; between the
// passes only a timer (and the cancellation handler) holds the run.
struct Run : std::enable_shared_from_this<Run> {
    std::vector<LanguagePair> pairs;
    std::vector<double> delays;
    StatusProvider provider;
    std::shared_ptr<DispatchQueue> queue;
    std::function<void(std::vector<Status>)> completion;
    CancellationToken cancel;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<DispatchQueue> background = DispatchQueue::global(QoS::utility);

    std::vector<Status> answers;
    std::vector<size_t> pending;
    std::vector<std::string> changes;
    size_t nextDelay = 0;
    size_t cancelHandler = 0;

    // The wait under way: the first of its timer and a cancellation to fire it moves the run on.
    std::mutex lock;
    std::shared_ptr<std::atomic<bool>> wait;

    void start() {
        auto self = shared_from_this();
        cancelHandler = cancel.onCancel([weak = weak_from_this()] {
            if (auto run = weak.lock()) run->endWait();
        });
        background->async([self] { self->firstPass(); });
    }

    void firstPass() {
        // The first pass asks every pair, whatever the caller's state.
        answers.reserve(pairs.size());
        for (const auto& pair : pairs) answers.push_back(provider(pair.source, pair.target));
        for (size_t i = 0; i < pairs.size(); ++i) {
            if (answers[i] == Status::supported) pending.push_back(i);
        }
        waitOrFinish();
    }

    void waitOrFinish() {
        if (pending.empty() || nextDelay == delays.size() || cancel.isCancelled()) {
            finish();
            return;
        }
        auto fired = std::make_shared<std::atomic<bool>>(false);
        {
            std::lock_guard guard(lock);
            wait = fired;
        }
        auto self = shared_from_this();
        background->after(
            delays[nextDelay++],
            [self, fired] {
                if (!fired->exchange(true)) self->recheck();
            },
            clock);
        if (cancel.isCancelled()) endWait();  // cancelled while the timer was being set
    }

    // A wait cut short counts as elapsed; the re-check that follows sees the cancellation.
    void endWait() {
        std::shared_ptr<std::atomic<bool>> fired;
        {
            std::lock_guard guard(lock);
            fired = std::move(wait);
        }
        if (fired && !fired->exchange(true)) {
            background->async([self = shared_from_this()] { self->recheck(); });
        }
    }

    void recheck() {
        if (cancel.isCancelled()) {
            finish();
            return;
        }
        std::vector<size_t> stillPending;
        for (size_t index : pending) {
            const auto& pair = pairs[index];
            Status answer = provider(pair.source, pair.target);
            if (answer == Status::supported) {
                stillPending.push_back(index);
                continue;
            }
            answers[index] = answer;
            changes.push_back(changeEntry(pair, answer));
        }
        pending = std::move(stillPending);
        waitOrFinish();
    }

    void finish() {
        cancel.removeHandler(cancelHandler);
        // A timer that never fires (its wait was cut short) still holds the run; the run must
        // not hold the clock that holds that timer.
        clock.reset();
        provider = nullptr;
        if (!changes.empty()) {
            std::string joined;
            for (const auto& entry : changes) {
                if (!joined.empty()) joined.push_back(',');
                joined.append(entry);
            }
            logger().notice(
                "Availability flickered: first reported not downloaded, then %{public}s", {joined});
        }
        queue->async([completion = std::move(completion), answers = std::move(answers)]() mutable {
            completion(std::move(answers));
        });
    }
};

}  // namespace

void settleAsync(std::vector<LanguagePair> pairs, std::vector<double> recheckDelays,
                 StatusProvider provider, std::shared_ptr<DispatchQueue> queue,
                 std::function<void(std::vector<Status>)> completion, CancellationToken cancel,
                 std::shared_ptr<Clock> clock) {
    auto run = std::make_shared<Run>();
    run->pairs = std::move(pairs);
    run->delays = std::move(recheckDelays);
    run->provider = std::move(provider);
    run->queue = std::move(queue);
    run->completion = std::move(completion);
    run->cancel = std::move(cancel);
    run->clock = std::move(clock);
    run->start();
}

std::vector<Status> settle(const std::vector<const LanguagePair*>& pairs,
                           const std::vector<double>& recheckDelays, const StatusProvider& provider,
                           const CancellationToken* cancel, std::shared_ptr<Clock> clock) {
    std::vector<LanguagePair> copies;
    copies.reserve(pairs.size());
    for (const auto* pair : pairs) copies.push_back(*pair);
    struct Answer {
        DispatchSemaphore arrived;
        std::vector<Status> answers;
    };
    auto answer = std::make_shared<Answer>();
    settleAsync(
        std::move(copies), recheckDelays, provider, DispatchQueue::global(QoS::utility),
        [answer](std::vector<Status> answers) {
            answer->answers = std::move(answers);
            answer->arrived.signal();
        },
        cancel ? *cancel : CancellationToken(), std::move(clock));
    answer->arrived.wait();
    return std::move(answer->answers);
}

}  // namespace detail

void status(const std::string& source, const std::string& target,
            const std::vector<double>& recheckDelays, const StatusProvider& provider,
            std::shared_ptr<DispatchQueue> queue, std::function<void(Status)> completion,
            CancellationToken cancel, std::shared_ptr<Clock> clock) {
    std::unordered_map<std::string, LanguagePair> pairs;
    pairs.emplace(singlePairKey, LanguagePair{source, target});
    statuses<std::string>(
        pairs, recheckDelays, provider, std::move(queue),
        [completion = std::move(completion)](std::unordered_map<std::string, Status> result) {
            auto it = result.find(singlePairKey);
            completion(it == result.end() ? Status::supported : it->second);
        },
        std::move(cancel), std::move(clock));
}

Status status(const std::string& source, const std::string& target,
              const std::vector<double>& recheckDelays, const StatusProvider& provider,
              const CancellationToken* cancel, std::shared_ptr<Clock> clock) {
    std::unordered_map<std::string, LanguagePair> pairs;
    pairs.emplace(singlePairKey, LanguagePair{source, target});
    auto result = statuses(pairs, recheckDelays, provider, cancel, std::move(clock));
    auto it = result.find(singlePairKey);
    return it == result.end() ? Status::supported : it->second;
}

}  // namespace TranslationAvailability
}  // namespace tolvane
