/*
 * Fills the popup's services from the process's settings suite, override stores, translation
 * engine and desktop. The suite and stores are fetched straight away, while cache, availability
 * and clipboard work sits in closures that run only when called. The clock and the reload request
 * come from the caller and are moved in unchanged.
 */
#include "extension/options/options_services.h"

#include "extension/results/translation_cache.h"
#include "platform/appkit/pasteboard.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/notify.h"
#include "shared/translation_availability.h"

namespace tolvane {

OptionsServices OptionsServices::live(
    std::shared_ptr<Clock> clock, TranslationCache& cache,
    std::function<void(const std::string& reason)> requestReload) {
    OptionsServices services;
    services.defaults = TranslationSettings::sharedDefaults();
    services.postNotification = Notify::post;
    // Plain pointers without ownership: both stores must outlive every copy of the services.
    services.emails = &TranslationOverrides::emails();
    services.senders = &TranslationOverrides::senders();
    // The cache is captured by reference, so it has to live as long as any copy of this closure.
    services.removeCacheEntry = [&cache](const std::string& key, const std::string& signature) {
        cache.remove(key, signature);
    };
    services.cacheSignature = [](const TranslationSettings& settings,
                                 const std::optional<TranslationOverride>& override) {
        return TranslationCache::settingsSignature(settings, override);
    };
    services.requestReload = std::move(requestReload);
    services.checkInstalled = [](const std::string& source, const std::string& target,
                                 std::function<void(bool)> answer) {
        TranslationAvailability::status(
            source, target, TranslationAvailability::defaultRecheckDelays(),
            TranslationAvailability::defaultStatusProvider(), MainQueue::queue(),
            [answer = std::move(answer)](TranslationAvailability::Status status) {
                // Any status other than installed is answered as false, so the caller gets a plain
                // yes or no.
                answer(status == TranslationAvailability::Status::installed);
            });
    };
    services.installedNow = [](const std::string& source, const std::string& target) {
        return TranslationAvailability::statusOnce(source, target) ==
               TranslationAvailability::Status::installed;
    };
    services.copyText = [](const std::string& text) {
        Pasteboard::clearContents();
        return Pasteboard::setString(text);
    };
    services.workspace = std::make_shared<DesktopWorkspace>();
    services.clock = std::move(clock);
    return services;
}

}  // namespace tolvane
