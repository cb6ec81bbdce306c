#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "extension/language/translators/text_translator.h"
#include "platform/foundation/cancellation.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/translation/translation_service.h"

namespace tolvane {

// The translator over the on-device translation service: checks that the pair is installed,
// translates the whole batch in one request and makes the caller wait at most `timeout`
// seconds. The work runs as a task on the user-initiated global queue; on a time-out the caller
// returns at once, the task is cancelled (which also ends the engine's work) and whatever it
// stores later is never read.
class ServiceTextTranslator final : public TextTranslator {
  public:
    // Shared between the waiting caller and its task; lives until both have let it go.
    struct OutcomeBox {
        std::mutex lock;
        std::optional<TranslationOutcome> value;
    };

    // The entry point that builds the translator hands in the process's service and clock; tests
    // hand in fakes. Neither may be null.
    ServiceTextTranslator(std::shared_ptr<TranslationService> service,
                          std::shared_ptr<Clock> clock);

    TranslationOutcome translate(const std::vector<std::string>& texts, const std::string& source,
                                 const std::string& target, double timeout) override;
    // Asks the service on the same queue, and gives up on the same terms: at `timeout` the task
    // is cancelled and the answer is none.
    TextAnalysisOutcome analyse(const std::vector<std::string>& texts, const std::string& source,
                                const std::string& target, double timeout) override;

    // The task's body: stores exactly one outcome in the box, then signals once.
    void run(const std::vector<std::string>& texts, const std::string& source,
             const std::string& target, const std::shared_ptr<OutcomeBox>& box,
             const std::shared_ptr<DispatchSemaphore>& semaphore,
             const CancellationToken& cancel) const;

    // A response's client identifier as an index of a batch of `count` texts: an optional sign
    // and decimal digits only, without overflow, not negative and below `count`.
    static std::optional<size_t> responseIndex(const std::optional<std::string>& identifier,
                                               size_t count);

  private:
    std::shared_ptr<TranslationService> service_;
    std::shared_ptr<Clock> clock_;
};

}  // namespace tolvane
