#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "platform/foundation/cancellation.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/logger.h"
#include "platform/translation/language_availability.h"

namespace tolvane {

// Whether a language pair can be translated on this computer. The service's answer may flicker
// for a few seconds (first "not downloaded", then something else), so the checks ask again
// about every pair that answered `supported` and keep a later different answer.
//
// The checks run on the shared background executor and answer on the caller's queue; their waits
// are timers on a clock (the shared one unless given, so fake time drives them in tests) and end
// early when `cancel` fires, after which no further pair is asked and the answers gathered so far
// are given.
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

// Asks the on-device service afresh each time, with the strategy sessions ask for.
const StatusProvider& defaultStatusProvider();
// The same asks, of the given service (which must be given).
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
// Settles the pairs, in the order given, on the background executor and hands the answers to
// `completion` on `queue`.
void settleAsync(std::vector<LanguagePair> pairs, std::vector<double> recheckDelays,
                 StatusProvider provider, std::shared_ptr<DispatchQueue> queue,
                 std::function<void(std::vector<Status>)> completion, CancellationToken cancel,
                 std::shared_ptr<Clock> clock);
// The same, blocking the calling thread until the answers are in.
std::vector<Status> settle(const std::vector<const LanguagePair*>& pairs,
                           const std::vector<double>& recheckDelays, const StatusProvider& provider,
                           const CancellationToken* cancel, std::shared_ptr<Clock> clock);
}  // namespace detail

// The settled answer for every key of `pairs`, handed to `completion` on `queue` (the main queue
// for a model). The asks run one at a time, in the map's iteration order, on the shared
// background executor, and the waits between passes are timers on `clock`: no thread is held,
// so the main thread may wait for the answer. Cancelling `cancel` ends a wait at once; the call
// still completes, with the answers gathered so far.
template <class Key, class Hash = std::hash<Key>, class Equal = std::equal_to<Key>>
void statuses(
    const std::unordered_map<Key, LanguagePair, Hash, Equal>& pairs,
    const std::vector<double>& recheckDelays, const StatusProvider& provider,
    std::shared_ptr<DispatchQueue> queue,
    std::type_identity_t<std::function<void(std::unordered_map<Key, Status, Hash, Equal>)>>
        completion,
    CancellationToken cancel = {}, std::shared_ptr<Clock> clock = nullptr) {
    std::vector<Key> keys;
    std::vector<LanguagePair> ordered;
    keys.reserve(pairs.size());
    ordered.reserve(pairs.size());
    for (const auto& [key, pair] : pairs) {
        keys.push_back(key);
        ordered.push_back(pair);
    }
    detail::settleAsync(
        std::move(ordered), recheckDelays, provider, std::move(queue),
        [keys = std::move(keys), completion = std::move(completion)](std::vector<Status> answers) {
            std::unordered_map<Key, Status, Hash, Equal> result;
            for (size_t i = 0; i < keys.size(); ++i) {
                result.emplace(keys[i], answers[i]);
            }
            completion(std::move(result));
        },
        std::move(cancel), std::move(clock));
}

// The settled answer for one pair, handed to `completion` on `queue`, as statuses() above.
void status(const std::string& source, const std::string& target,
            const std::vector<double>& recheckDelays, const StatusProvider& provider,
            std::shared_ptr<DispatchQueue> queue, std::function<void(Status)> completion,
            CancellationToken cancel = {}, std::shared_ptr<Clock> clock = nullptr);

// Blocking forms, for code that already runs on a worker thread (the translation bridge's task):
// they wait for the asynchronous answer. Never call them on the main queue.
//
// The settled answer for every key of `pairs`.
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
