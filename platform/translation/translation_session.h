#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/cancellation.h"

namespace tolvane {

class TranslationService;
class TranslationServiceSession;

// A translation session for one installed language pair: takes a batch of texts, each with an
// optional client identifier, and answers each of them. The session starts its engine on the
// first batch and keeps it for the batches that follow, so one session should serve one caller
// at a time (calls are serialised).
class TranslationSession {
  public:
    // The caller's preference between quality and speed. The on-device engine has one way of
    // translating, so both strategies translate the same; the value is accepted and kept.
    enum class Strategy { highFidelity, lowLatency };

    struct Request {
        std::string sourceText;
        std::optional<std::string> clientIdentifier;
    };

    struct Response {
        std::string sourceText;
        std::string targetText;
        std::optional<std::string> clientIdentifier;
    };

    // The answer to one batch: the responses, or an error description when the batch failed as a
    // whole (pair not installed, engine failure, cancellation).
    struct Result {
        std::vector<Response> responses;
        std::optional<std::string> error;

        bool succeeded() const { return !error.has_value(); }
    };

    // `installedSource` and `target` are language identifiers ("es", "pt-BR"); `service`, which
    // must be given, translates them.
    TranslationSession(std::string installedSource, std::string target,
                       std::optional<Strategy> preferredStrategy,
                       std::shared_ptr<TranslationService> service);
    ~TranslationSession();
    TranslationSession(const TranslationSession&) = delete;
    TranslationSession& operator=(const TranslationSession&) = delete;

    const std::string& sourceLanguage() const { return source_; }
    const std::string& targetLanguage() const { return target_; }
    std::optional<Strategy> preferredStrategy() const { return strategy_; }

    // Translates the batch and blocks until every text is answered, the batch failed, or
    // `cancel` fired (then the result is an error and the engine's work is abandoned). While a
    // session of the same service still translates the same batch (the same languages and texts),
    // this one waits for it to end first, so the same work never runs twice at once.
    Result translations(const std::vector<Request>& requests,
                        const CancellationToken* cancel = nullptr);

  private:
    std::string source_;
    std::string target_;
    std::optional<Strategy> strategy_;
    std::shared_ptr<TranslationService> service_;
    std::mutex mutex_;
    std::unique_ptr<TranslationServiceSession> backend_;
};

// The strategy sessions ask for. Low latency: messages are translated while the user waits to read
// them, and every system this build runs on offers it (the Apertium engine accepts the request
// and translates the same way).
inline constexpr std::optional<TranslationSession::Strategy> preferredStrategyOnThisSystem =
    TranslationSession::Strategy::lowLatency;
std::optional<TranslationSession::Strategy> preferredStrategy();

}  // namespace tolvane
