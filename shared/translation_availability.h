#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/foundation/cancellation.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/logger.h"
#include "platform/translation/language_availability.h"

namespace tolvane {

// Whether a language pair can be translated on this computer. The service's answer may flicker
// for a few seconds (first "not downloaded", then something else), so the checks ask again
// about every pair that answered `supported` and keep a later different answer.
//
// The checks block the calling thread; their waits run on a clock (the shared one unless given,
// so fake time makes them instant in tests) and end early when `cancel` fires, after which no
// further pair is asked and the answers gathered so far are returned.
namespace TranslationAvailability {

using Status = LanguageAvailability::Status;

// Languages are language identifiers ("es", "pt-BR").
struct LanguagePair {
    std::string source;
    std::string target;

    bool operator==(const LanguagePair&) const = default;
};

// The source of answers; it cannot fail.
using StatusProvider = std::function<Status(const std::string& source, const std::string& target)>;

// 1 s, then 3 s: the waits before the first and the second re-check pass.
const std::vector<double>& defaultRecheckDelays();

// Asks the on-device service afresh each time (low-latency strategy from OS 26.4 on).
const StatusProvider& defaultStatusProvider();
// The same asks, of the given service (null: the platform's own, as the default provider does).
StatusProvider statusProvider(std::shared_ptr<TranslationService> service);

// How a status is written in log text: "installed", "notDownloaded", "unsupported", "unknown".
const char* statusLabel(Status status);

// The key under which status() hands its pair to statuses().
inline constexpr const char* singlePairKey = "pair";

const Logger& logger();

// The provider's one answer, unchanged: no re-check, no log line.
Status statusOnce(const std::string& source, const std::string& target,
                  const StatusProvider& provider = defaultStatusProvider());

namespace detail {
// The settled answers for the pairs, in the order given.
std::vector<Status> settle(const std::vector<const LanguagePair*>& pairs,
                           const std::vector<double>& recheckDelays, const StatusProvider& provider,
                           const CancellationToken* cancel, std::shared_ptr<Clock> clock);
}  // namespace detail

// The settled answer for every key of `pairs`. Pairs are asked in the map's iteration order,
// one at a time.
template <class Key, class Hash = std::hash<Key>, class Equal = std::equal_to<Key>>
std::unordered_map<Key, Status, Hash, Equal> statuses(
    const std::unordered_map<Key, LanguagePair, Hash, Equal>& pairs,
    const std::vector<double>& recheckDelays = defaultRecheckDelays(),
    const StatusProvider& provider = defaultStatusProvider(),
    const CancellationToken* cancel = nullptr, std::shared_ptr<Clock> clock = nullptr) {
    std::vector<const Key*> keys;
    std::vector<const LanguagePair*> ordered;
    keys.reserve(pairs.size());
    ordered.reserve(pairs.size());
    for (const auto& [key, pair] : pairs) {
        keys.push_back(&key);
        ordered.push_back(&pair);
    }
    auto answers = detail::settle(ordered, recheckDelays, provider, cancel, std::move(clock));
    std::unordered_map<Key, Status, Hash, Equal> result;
    for (size_t i = 0; i < keys.size(); ++i) result.emplace(*keys[i], answers[i]);
    return result;
}

// The settled answer for one pair (statuses() under the key "pair"; `supported` if it gave none).
Status status(const std::string& source, const std::string& target,
              const std::vector<double>& recheckDelays = defaultRecheckDelays(),
              const StatusProvider& provider = defaultStatusProvider(),
              const CancellationToken* cancel = nullptr, std::shared_ptr<Clock> clock = nullptr);

}  // namespace TranslationAvailability
}  // namespace tolvane
