/*
 * Translates batches for one language pair through a backend session that the service makes on
 * first use. A batch passes the session's lock, then the service's register of batches in flight,
 * then the backend. A missing backend or a wait that yields no place ends the call early with an
 * error result.
 */
#include "platform/translation/translation_session.h"

#include "platform/foundation/required.h"
#include "platform/translation/translation_service.h"

namespace tolvane {

TranslationSession::TranslationSession(std::string installedSource, std::string target,
                                       std::optional<Strategy> preferredStrategy,
                                       std::shared_ptr<TranslationService> service)
    : source_(std::move(installedSource)),
      target_(std::move(target)),
      strategy_(preferredStrategy),
      service_(required(std::move(service), "TranslationSession service")) {}

// Defined here because the header merely forward-declares the type that backend_ owns.
TranslationSession::~TranslationSession() = default;

std::optional<TranslationSession::Strategy> preferredStrategy() {
    return preferredStrategyOnThisSystem;
}

TranslationSession::Result TranslationSession::translations(const std::vector<Request>& requests,
                                                            const CancellationToken* cancel) {
    std::lock_guard lock(mutex_);
    // A null result is not remembered as a failure, so the next batch asks the service again.
    if (!backend_) backend_ = service_->makeSession(source_, target_, strategy_);
    if (!backend_) {
        Result result;
        result.error = "The translation service is not available";
        return result;
    }
    // The same batch still in flight elsewhere (an attempt given up at its deadline whose engine
    // has not stopped yet) is waited for, never translated beside it.
    const auto place =
        service_->batchesInFlight().enter(BatchesInFlight::key(source_, target_, requests), cancel);
    if (!place) {
        Result result;
        result.error = "Translation was cancelled";
        return result;
    }
    // `place` stays in scope until the backend has returned.
    return backend_->translate(requests, cancel);
}

}  // namespace tolvane
