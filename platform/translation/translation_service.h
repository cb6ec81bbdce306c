#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/cancellation.h"
#include "platform/translation/language_availability.h"
#include "platform/translation/translation_session.h"

namespace tolvane {

// One open session of a service: what TranslationSession drives.
class TranslationServiceSession {
  public:
    virtual ~TranslationServiceSession() = default;
    virtual TranslationSession::Result translate(
        const std::vector<TranslationSession::Request>& requests,
        const CancellationToken* cancel) = 0;
};

// The on-device translation service behind LanguageAvailability and TranslationSession. The
// process has one shared service (the Apertium engine unless a test installs a fake).
class TranslationService {
  public:
    using Strategy = TranslationSession::Strategy;

    virtual ~TranslationService() = default;

    virtual LanguageAvailability::Status status(const std::string& source,
                                                const std::string& target,
                                                std::optional<Strategy> strategy) = 0;
    virtual std::unique_ptr<TranslationServiceSession> makeSession(
        const std::string& source, const std::string& target, std::optional<Strategy> strategy) = 0;

    // The language packs a translation between two language identifiers still needs: the package
    // of each leg of its route (ApertiumCatalogue::route) that this service reports `supported`
    // (not downloaded), each once, in leg order. Empty when nothing is missing, when there is no
    // route, and for a leg that is present but unusable (installing it again would not help).
    std::vector<std::string> missingPackages(const std::string& source, const std::string& target);
    // The language whose download completes that route, as the application offers downloads:
    // `source` as given when the first leg's package is missing, else the language between the
    // legs when only the second one's is. None when no leg's package is missing.
    std::optional<std::string> missingLanguage(const std::string& source,
                                               const std::string& target);

    static std::shared_ptr<TranslationService> shared();
    // Installs `service` as the shared one (tests); null goes back to the Apertium engine.
    static void setShared(std::shared_ptr<TranslationService> service);
};

}  // namespace tolvane
