#include "platform/translation/translation_service.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "platform/translation/apertium_catalogue.h"
#include "platform/translation/apertium_translation_service.h"

namespace tolvane {

namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<TranslationService>& sharedSlot() {
    // Never destroyed: sessions may still hold the service while the process exits. Its
    // pipelines are killed as the process exits (see ApertiumPipeline).
    static auto* slot = new std::shared_ptr<TranslationService>();
    return *slot;
}

const std::shared_ptr<TranslationService>& engine() {
    static auto* service =
        new std::shared_ptr<TranslationService>(std::make_shared<ApertiumTranslationService>());
    return *service;
}

}  // namespace

std::shared_ptr<TranslationService> TranslationService::shared() {
    std::lock_guard lock(sharedMutex());
    auto& slot = sharedSlot();
    if (!slot) slot = engine();
    return slot;
}

std::vector<std::string> TranslationService::missingPackages(const std::string& source,
                                                             const std::string& target) {
    std::vector<std::string> missing;
    auto route = ApertiumCatalogue::route(source, target);
    if (!route) return missing;
    for (const auto& leg : route->legs) {
        if (status(leg.source, leg.target, std::nullopt) != LanguageAvailability::Status::supported)
            continue;
        if (std::find(missing.begin(), missing.end(), leg.package) == missing.end())
            missing.push_back(leg.package);
    }
    return missing;
}

std::optional<std::string> TranslationService::missingLanguage(const std::string& source,
                                                               const std::string& target) {
    auto route = ApertiumCatalogue::route(source, target);
    if (!route) return std::nullopt;
    for (size_t i = 0; i < route->legs.size(); ++i) {
        const auto& leg = route->legs[i];
        if (status(leg.source, leg.target, std::nullopt) != LanguageAvailability::Status::supported)
            continue;
        return i == 0 ? source : leg.source;
    }
    return std::nullopt;
}

void TranslationService::setShared(std::shared_ptr<TranslationService> service) {
    std::shared_ptr<TranslationService> previous;
    {
        std::lock_guard lock(sharedMutex());
        previous = std::exchange(sharedSlot(), std::move(service));
    }
}

}  // namespace tolvane
