#include "platform/translation/language_availability.h"

#include "platform/foundation/required.h"
#include "platform/translation/translation_service.h"

namespace tolvane {

LanguageAvailability::LanguageAvailability(
    std::optional<TranslationSession::Strategy> preferredStrategy,
    std::shared_ptr<TranslationService> service)
    : strategy_(preferredStrategy),
      service_(required(std::move(service), "LanguageAvailability service")) {}

const char* LanguageAvailability::name(Status status) {
    switch (status) {
        case Status::installed:
            return "installed";
        case Status::supported:
            return "supported";
        case Status::unsupported:
            return "unsupported";
    }
    return "unknown";
}

LanguageAvailability::Status LanguageAvailability::status(const std::string& source,
                                                          const std::string& target) const {
    return service_->status(source, target, strategy_);
}

}  // namespace tolvane
