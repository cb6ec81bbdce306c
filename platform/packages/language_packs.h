#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/translation/language_availability.h"

namespace tolvane {

class TranslationService;

// Language packs are the packages the translation service names for the legs of its routes
// (TranslationService::route), so a pack that is installed is one the engine can translate with.
namespace LanguagePacks {

// The pair's availability as the engine sees it: `installed` once its mode file is in place,
// `supported` while its pack is not, `unsupported` outside the table. Callers poll this after an
// install has started. The service must be given.
LanguageAvailability::Status status(const std::string& source, const std::string& target,
                                    std::shared_ptr<TranslationService> service);
bool isInstalled(const std::string& source, const std::string& target,
                 std::shared_ptr<TranslationService> service);

// The language codes that some other language translates into (directly or through one other
// language), sorted, each once ("af", "an", ...): the languages offered as base languages. The
// service must be given.
std::vector<std::string> supportedLanguages(std::shared_ptr<TranslationService> service);

}  // namespace LanguagePacks
}  // namespace tolvane
