/*
 * Answers questions about language pairs and supported languages from the given translation
 * service, keeping nothing between calls, so each answer is asked for anew.
 */
#include "platform/packages/language_packs.h"

#include "platform/foundation/required.h"
#include "platform/translation/translation_service.h"

namespace tolvane::LanguagePacks {

LanguageAvailability::Status status(const std::string& source, const std::string& target,
                                    std::shared_ptr<TranslationService> service) {
    return LanguageAvailability(std::nullopt, std::move(service)).status(source, target);
}

// Every status other than installed gives false, whatever the reason; callers that need the reason
// use status().
bool isInstalled(const std::string& source, const std::string& target,
                 std::shared_ptr<TranslationService> service) {
    return status(source, target, std::move(service)) == LanguageAvailability::Status::installed;
}

// The service passes through required() before it is used.
std::vector<std::string> supportedLanguages(std::shared_ptr<TranslationService> service) {
    return required(std::move(service), "LanguagePacks service")->baseLanguages();
}

}  // namespace tolvane::LanguagePacks
