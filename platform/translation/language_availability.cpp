/*
 * Answers whether a language pair can be translated by passing each question, with the strategy
 * fixed at construction, to the translation service; no answer is kept here, so a later call can
 * differ.
 */
#include "platform/translation/language_availability.h"

#include "platform/foundation/enum_table.h"
#include "platform/foundation/required.h"
#include "platform/translation/translation_service.h"

namespace tolvane {

LanguageAvailability::LanguageAvailability(
    std::optional<TranslationSession::Strategy> preferredStrategy,
    std::shared_ptr<TranslationService> service)
    : strategy_(preferredStrategy),
      service_(required(std::move(service), "LanguageAvailability service")) {}

namespace {

constexpr auto statusWords = makeEnumTable<LanguageAvailability::Status>({
    {LanguageAvailability::Status::installed, "installed"},
    {LanguageAvailability::Status::supported, "supported"},
    {LanguageAvailability::Status::unsupported, "unsupported"},
});

}  // namespace

const char* LanguageAvailability::name(Status status) {
    // A value outside the table, such as 3, matches no entry and takes the fallback text, so an
    // unnamed status still has a printable word.
    return statusWords.textOr(status, "unknown");
}

LanguageAvailability::Status LanguageAvailability::status(const std::string& source,
                                                          const std::string& target) const {
    return service_->status(source, target, strategy_);
}

}  // namespace tolvane
