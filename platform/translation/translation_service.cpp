/*
 * Keeps the process-wide translation service behind a mutex and derives the missing packages and
 * language of a route from the engine's own answers. Both derivations walk the legs of route() in
 * order and ask legStatus(), which goes through status() unless an engine overrides it.
 */
#include "platform/translation/translation_service.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/translation/unavailable_translation_service.h"

namespace tolvane {

namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<TranslationService>& sharedSlot() {
    // Never destroyed: sessions may still hold the service while the process exits.
    static auto* slot = new std::shared_ptr<TranslationService>();
    return *slot;
}

const std::shared_ptr<TranslationService>& unavailable() {
    static auto* service =
        new std::shared_ptr<TranslationService>(std::make_shared<UnavailableTranslationService>());
    return *service;
}

}  // namespace

std::shared_ptr<TranslationService> TranslationService::shared() {
    std::lock_guard lock(sharedMutex());
    const auto& slot = sharedSlot();
    // The returned pointer is copied while the lock is still held, so a concurrent setShared()
    // cannot release the service under the caller.
    return slot ? slot : unavailable();
}

std::optional<std::vector<TextAnalysis>> TranslationService::analyse(
    const std::string&, const std::string&, const std::vector<std::string>&,
    const CancellationToken*) {
    return std::nullopt;
}

std::optional<std::string> TranslationService::missingLanguage(const std::string& source,
                                                               const std::string& target) {
    const auto legs = route(source, target);
    for (size_t i = 0; i < legs.size(); ++i) {
        const auto& leg = legs[i];
        // An unsupported leg is passed over like an installed one, since a download would not help
        // it.
        if (legStatus(leg) != LanguageAvailability::Status::supported) continue;
        // The first leg returns the caller's spelling, so "fr-CA" stays "fr-CA" although the leg
        // says "fr". If only es to en is missing, the answer is "es".
        return i == 0 ? source : leg.source;
    }
    return std::nullopt;
}

LanguageAvailability::Status TranslationService::legStatus(const TranslationLeg& leg) {
    return status(leg.source, leg.target, std::nullopt);
}

void TranslationService::setShared(std::shared_ptr<TranslationService> service) {
    // Declared outside the locked block so that the old service, if this was its last owner, is
    // destroyed after the mutex is released. Its destructor could otherwise deadlock by calling
    // shared().
    std::shared_ptr<TranslationService> previous;
    {
        std::lock_guard lock(sharedMutex());
        previous = std::exchange(sharedSlot(), std::move(service));
    }
}

std::vector<std::string> TranslationService::missingPackages(const std::string& source,
                                                             const std::string& target) {
    std::vector<std::string> missing;
    for (const auto& leg : route(source, target)) {
        if (legStatus(leg) != LanguageAvailability::Status::supported) continue;
        // One package may serve several legs; it is listed once, at its first leg.
        if (std::find(missing.begin(), missing.end(), leg.package) == missing.end())
            missing.push_back(leg.package);
    }
    return missing;
}

}  // namespace tolvane
