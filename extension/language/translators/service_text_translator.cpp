/*
 * Turns asynchronous work of the translation service into blocking calls with a time limit. A call
 * queues a task on a global queue and waits on a semaphore; the task leaves its result in a
 * mutex-guarded box and then signals. The translation task first checks that the language pair is
 * installed, then runs one session over the whole batch and puts the answers back in the order of
 * the input texts. A wait that runs out cancels the shared token and returns a timeout result
 * without reading the box.
 */
#include "extension/language/translators/service_text_translator.h"

#include <cstdint>
#include <limits>

#include "platform/translation/language_availability.h"
#include "platform/translation/translation_session.h"
#include "shared/language_codes.h"
#include "shared/translation_availability.h"

namespace tolvane {

namespace {

constexpr double kAvailabilityRecheck = 0.3;

// The value goes in before the signal, so a waiter that wakes finds it there. The inner scope
// releases the lock first, so that waiter need not block on a mutex still held here.
void store(const std::shared_ptr<ServiceTextTranslator::OutcomeBox>& box,
           const std::shared_ptr<DispatchSemaphore>& semaphore, TranslationOutcome outcome) {
    {
        std::lock_guard lock(box->lock);
        box->value = std::move(outcome);
    }
    semaphore->signal();
}

}  // namespace

ServiceTextTranslator::ServiceTextTranslator(std::shared_ptr<TranslationService> service,
                                             std::shared_ptr<Clock> clock)
    : service_(std::move(service)), clock_(std::move(clock)) {}

// Parses a response's identifier as a whole decimal number and accepts it only as a position below
// `count`. With a count of 3, "2" and "+2" give 2 and "-0" gives 0, while "3", "-1", "+", "1a" and
// an empty identifier give none.
std::optional<size_t> ServiceTextTranslator::responseIndex(
    const std::optional<std::string>& identifier, size_t count) {
    if (!identifier || identifier->empty()) return std::nullopt;
    const std::string& text = *identifier;
    size_t pos = 0;
    bool negative = false;
    if (text[0] == '+' || text[0] == '-') {
        negative = text[0] == '-';
        pos = 1;
    }
    if (pos == text.size()) return std::nullopt;
    uint64_t value = 0;
    // A negative number may reach one further than a positive one, as in the signed 64-bit range.
    const uint64_t limit =
        static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) + (negative ? 1 : 0);
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<uint64_t>(c - '0');
        // Tested before the multiplication, so `value` never passes `limit`. For a positive number
        // at 922337203685477580, a next digit of 7 still fits and an 8 is refused.
        if (value > (limit - digit) / 10) return std::nullopt;  // overflow
        value = value * 10 + digit;
    }
    if (negative && value != 0) return std::nullopt;
    if (value >= count) return std::nullopt;
    return static_cast<size_t>(value);
}

TranslationOutcome ServiceTextTranslator::translate(const std::vector<std::string>& texts,
                                                    const std::string& source,
                                                    const std::string& target, double timeout) {
    const auto start = clock_->monotonicNow();
    // An empty batch succeeds at once with an empty list; no task is queued and the service is not
    // asked.
    if (texts.empty())
        return TranslationOutcome(std::vector<std::string>{}, "unknown", std::nullopt, false, 0);

    // Box and semaphore are shared with the task, so one that finishes after a timeout still
    // writes to live objects.
    auto box = std::make_shared<OutcomeBox>();
    auto semaphore = std::make_shared<DispatchSemaphore>(0, clock_);
    CancellationToken cancel;
    // The task owns copies of everything it needs: it may outlive this call.
    DispatchQueue::global(QoS::userInitiated)
        ->async([self = *this, texts, source, target, box, semaphore, cancel] {
            self.run(texts, source, target, box, semaphore, cancel);
        });

    TranslationOutcome outcome;
    if (semaphore->wait(timeout)) {
        std::lock_guard lock(box->lock);
        if (box->value) {
            outcome = *box->value;
        } else {
            outcome = TranslationOutcome(std::nullopt, "unknown", "no_outcome", false, 0);
        }
    } else {
        cancel.cancel();
        outcome = TranslationOutcome(std::nullopt, "unknown", "timeout", true, 0);
    }
    // Replaces the 0 set in the outcomes above; the time covers the wait in the queue as well as
    // the work.
    outcome.elapsedMs =
        std::chrono::duration<double, std::milli>(clock_->monotonicNow() - start).count();
    return outcome;
}

// Uses the same box and semaphore pattern as `translate`, but the task captures only the service
// and the converted language codes, not a copy of this object. Empty input leaves the analyses
// unset without counting as a timeout.
TextAnalysisOutcome ServiceTextTranslator::analyse(const std::vector<std::string>& texts,
                                                   const std::string& source,
                                                   const std::string& target, double timeout) {
    const auto start = clock_->monotonicNow();
    TextAnalysisOutcome outcome;
    if (!texts.empty()) {
        struct AnalysesBox {
            std::mutex lock;
            std::optional<std::vector<TextAnalysis>> value;
        };
        auto box = std::make_shared<AnalysesBox>();
        auto semaphore = std::make_shared<DispatchSemaphore>(0, clock_);
        CancellationToken cancel;
        DispatchQueue::global(QoS::userInitiated)
            ->async([service = service_, texts, from = LanguageCodes::serviceForm(source),
                     to = LanguageCodes::serviceForm(target), box, semaphore, cancel] {
                auto analyses = service->analyse(from, to, texts, &cancel);
                {
                    std::lock_guard lock(box->lock);
                    box->value = std::move(analyses);
                }
                semaphore->signal();
            });
        if (semaphore->wait(timeout)) {
            std::lock_guard lock(box->lock);
            // Analyses carry no identifier here and match the texts by position, so a list of
            // another length is dropped whole.
            if (box->value && box->value->size() == texts.size()) outcome.analyses = box->value;
        } else {
            cancel.cancel();
            outcome.timedOut = true;
        }
    }
    outcome.elapsedMs =
        std::chrono::duration<double, std::milli>(clock_->monotonicNow() - start).count();
    return outcome;
}

void ServiceTextTranslator::run(const std::vector<std::string>& texts, const std::string& source,
                                const std::string& target, const std::shared_ptr<OutcomeBox>& box,
                                const std::shared_ptr<DispatchSemaphore>& semaphore,
                                const CancellationToken& cancel) const {
    const std::string from = LanguageCodes::serviceForm(source);
    const std::string to = LanguageCodes::serviceForm(target);

    const TranslationAvailability::StatusProvider provider =
        TranslationAvailability::statusProvider(service_);
    const auto status = TranslationAvailability::status(from, to, {kAvailabilityRecheck}, provider,
                                                        &cancel, clock_);
    const std::string pairStatus = LanguageAvailability::name(status);
    if (pairStatus != "installed") {
        // Language packs are never fetched from here; the outcome names the one to download.
        TranslationOutcome outcome(std::nullopt, pairStatus, "pair_not_installed", false, 0);
        if (auto missing = service_->missingLanguage(from, to))
            outcome.missingLanguage = *missing == from ? source : *missing;
        store(box, semaphore, std::move(outcome));
        return;
    }

    std::vector<TranslationSession::Request> requests;
    requests.reserve(texts.size());
    // The position serves as the identifier, which `responseIndex` later turns back into an index.
    for (size_t i = 0; i < texts.size(); ++i) requests.push_back({texts[i], std::to_string(i)});
    TranslationSession::Result result;
    {
        // The session ends before the caller hears the answer, so its warm pipelines are back
        // with the service for the caller's next message.
        TranslationSession session(from, to, preferredStrategy(), service_);
        result = session.translations(requests, &cancel);
    }
    if (!result.succeeded()) {
        store(box, semaphore,
              TranslationOutcome(std::nullopt, "installed", *result.error, false, 0));
        return;
    }
    // Starts from the source texts, so a text without a usable response stays untranslated and the
    // list keeps its length. With three texts and responses "2" and "0", the middle one remains as
    // it was.
    std::vector<std::string> translated = texts;
    for (auto& response : result.responses) {
        if (auto index = responseIndex(response.clientIdentifier, texts.size())) {
            translated[*index] = std::move(response.targetText);
        }
    }
    store(box, semaphore,
          TranslationOutcome(std::move(translated), "installed", std::nullopt, false, 0));
}

}  // namespace tolvane
