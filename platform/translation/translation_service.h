#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/cancellation.h"
#include "platform/translation/batches_in_flight.h"
#include "platform/translation/language_availability.h"
#include "platform/translation/translation_session.h"
#include "platform/translation/word_analysis.h"

namespace tolvane {

// One open session of a service: what TranslationSession drives.
class TranslationServiceSession {
  public:
    virtual ~TranslationServiceSession() = default;
    virtual TranslationSession::Result translate(
        const std::vector<TranslationSession::Request>& requests,
        const CancellationToken* cancel) = 0;
};

// One direction of a route: two language codes and the language pack that brings it.
struct TranslationLeg {
    std::string source;
    std::string target;
    std::string package;

    bool operator==(const TranslationLeg&) const = default;
};

// The on-device translation service: what the pipeline, the settings and the application see of
// an engine. Which engine stands behind it is chosen at the entry points, which install it with
// setShared(); below them code takes a service as an argument or asks shared().
class TranslationService {
  public:
    using Strategy = TranslationSession::Strategy;

    virtual ~TranslationService() = default;

    virtual LanguageAvailability::Status status(const std::string& source,
                                                const std::string& target,
                                                std::optional<Strategy> strategy) = 0;
    virtual std::unique_ptr<TranslationServiceSession> makeSession(
        const std::string& source, const std::string& target, std::optional<Strategy> strategy) = 0;

    // How the engine joins two language identifiers ("es", "pt-BR"), leg by leg; empty when it
    // cannot. Whether the legs are installed is status()'s answer, not this one's.
    virtual std::vector<TranslationLeg> route(const std::string& source,
                                              const std::string& target) const = 0;
    // The language codes with a route into the target, sorted, each once (the target's own
    // spellings never).
    virtual std::vector<std::string> sourcesReaching(const std::string& target) const = 0;
    // Every language code the engine knows, sorted, each once.
    virtual std::vector<std::string> languages() const = 0;
    // The languages some other language translates into, sorted, each once: those offered as
    // base languages (a language only translated from would leave every list empty).
    virtual std::vector<std::string> baseLanguages() const = 0;
    // Whether a package name is one of the engine's language packs: the only names ever installed.
    virtual bool isLanguagePack(const std::string& package) const = 0;
    // How the engine's dictionary reads the words of each text, on the way it would translate
    // them from `source` into `target` (the dictionary of the route's first leg): one analysis
    // per text, in order. None when the engine has no such reading, the way is not installed, the
    // engine failed, or `cancel` fired; a caller then decides without it.
    virtual std::optional<std::vector<TextAnalysis>> analyse(const std::string& source,
                                                             const std::string& target,
                                                             const std::vector<std::string>& texts,
                                                             const CancellationToken* cancel);
    // Whether one leg of a route is there by itself, as its own pack brings it: status() of the
    // leg's two languages unless the engine could join them by another way, which would hide a
    // pack the route still needs.
    virtual LanguageAvailability::Status legStatus(const TranslationLeg& leg);

    // The language packs a translation between two language identifiers still needs: the package
    // of each leg of its route that status() reports `supported` (not downloaded), each once, in
    // leg order. Empty when nothing is missing, when there is no route, and for a leg that is
    // present but unusable (installing it again would not help).
    std::vector<std::string> missingPackages(const std::string& source, const std::string& target);
    // The language whose download completes that route, as the application offers downloads:
    // `source` as given when the first leg's package is missing, else the language between the
    // legs when only the second one's is. None when no leg's package is missing.
    std::optional<std::string> missingLanguage(const std::string& source,
                                               const std::string& target);

    // The service the entry point installed; before any is installed, one that knows no language
    // and translates nothing.
    static std::shared_ptr<TranslationService> shared();
    // Installs `service` as the shared one (entry points, tests); null takes it away again.
    static void setShared(std::shared_ptr<TranslationService> service);

    // The batches this service's sessions are translating: a session's batch waits while the
    // same one is still in flight (TranslationSession::translations).
    BatchesInFlight& batchesInFlight() { return batchesInFlight_; }

  private:
    BatchesInFlight batchesInFlight_;
};

}  // namespace tolvane
