#include "shared/translation_availability.h"

#include "platform/foundation/dispatch.h"
#include "platform/foundation/locale.h"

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
    static const StatusProvider provider = statusProvider(nullptr);
    return provider;
}

StatusProvider statusProvider(std::shared_ptr<TranslationService> service) {
    return [service = std::move(service)](const std::string& source, const std::string& target) {
        // Every ask makes a new availability object, as the platform's answers may change.
        return LanguageAvailability(preferredStrategy(), service).status(source, target);
    };
}

const char* statusLabel(Status status) {
    switch (status) {
        case Status::installed:
            return "installed";
        case Status::supported:
            return "notDownloaded";
        case Status::unsupported:
            return "unsupported";
    }
    return "unknown";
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

std::vector<Status> settle(const std::vector<const LanguagePair*>& pairs,
                           const std::vector<double>& recheckDelays, const StatusProvider& provider,
                           const CancellationToken* cancel, std::shared_ptr<Clock> clock) {
    std::vector<Status> answers;
    answers.reserve(pairs.size());
    // The first pass asks every pair, whatever the caller's state.
    for (const auto* pair : pairs) answers.push_back(provider(pair->source, pair->target));

    std::vector<size_t> pending;
    for (size_t i = 0; i < pairs.size(); ++i) {
        if (answers[i] == Status::supported) pending.push_back(i);
    }
    std::vector<std::string> changes;
    for (double delay : recheckDelays) {
        if (pending.empty()) break;
        sleepFor(delay, cancel, clock);  // a wait cut short counts as elapsed
        if (cancel && cancel->isCancelled()) break;
        std::vector<size_t> stillPending;
        for (size_t index : pending) {
            const auto& pair = *pairs[index];
            Status answer = provider(pair.source, pair.target);
            if (answer == Status::supported) {
                stillPending.push_back(index);
                continue;
            }
            answers[index] = answer;
            changes.push_back(changeEntry(pair, answer));
        }
        pending = std::move(stillPending);
    }
    if (!changes.empty()) {
        std::string joined;
        for (const auto& entry : changes) {
            if (!joined.empty()) joined.push_back(',');
            joined.append(entry);
        }
        logger().notice("Availability flickered: first reported not downloaded, then %{public}s",
                        {joined});
    }
    return answers;
}

}  // namespace detail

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
