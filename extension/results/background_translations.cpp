/*
 * Translates messages on a queue after the decode has moved on, and leaves the outcome in the
 * cache for a later decode to find. A start claims a key, queues the work and returns; the run
 * then calls the process, stores a result or a failure, releases the key and asks for a reload, in
 * that order. The lock guards the map of running keys and the count of unsettled runs, and it is
 * not held while the process or the reload runs.
 */
#include "extension/results/background_translations.h"

#include <chrono>
#include <exception>
#include <optional>

#include <nlohmann/json.hpp>

#include "extension/language/detection/plan_reason.h"
#include "extension/pipeline/decoded_message_context.h"
#include "platform/foundation/required.h"

namespace tolvane {

std::shared_ptr<BackgroundTranslations> BackgroundTranslations::create(
    TranslationCache& cache, Process process, Reload reload, std::shared_ptr<DispatchQueue> queue,
    std::shared_ptr<Clock> clock) {
    // A caller may leave the queue out and gets a serial one, on which runs follow one another.
    // The clock has no such default and goes through the check for required values.
    if (!queue) queue = DispatchQueue::makeSerial(queueLabel, QoS::utility);
    clock = required(std::move(clock), "BackgroundTranslations clock");
    return std::shared_ptr<BackgroundTranslations>(new BackgroundTranslations(
        cache, std::move(process), std::move(reload), std::move(queue), std::move(clock)));
}

BackgroundTranslations::BackgroundTranslations(TranslationCache& cache, Process process,
                                               Reload reload, std::shared_ptr<DispatchQueue> queue,
                                               std::shared_ptr<Clock> clock)
    : cache_(cache),
      process_(std::move(process)),
      reload_(std::move(reload)),
      queue_(std::move(queue)),
      clock_(std::move(clock)) {}

// The signature is part of the key, so the same message under another signature counts as a
// separate run: "m1|a" and "m1|b" can both be waiting.
std::string BackgroundTranslations::runKey(const std::string& cacheKey,
                                           const std::string& signature) {
    return cacheKey + "|" + signature;
}

// Returns a copy made under the lock, since a run that ends may erase the map's entry at once. It
// is nullopt before a start and again after the run has stored its outcome.
std::optional<std::string> BackgroundTranslations::runningSource(
    const std::string& cacheKey, const std::string& signature) const {
    const std::string key = runKey(cacheKey, signature);
    std::lock_guard guard(lock_);
    auto it = running_.find(key);
    if (it == running_.end()) return std::nullopt;
    return it->second;
}

void BackgroundTranslations::start(const std::string& data, const std::string& cacheKey,
                                   const std::string& signature, const std::string& source,
                                   const std::optional<TranslationOverride>& override,
                                   const TranslationSettings& settings) {
    const std::string key = runKey(cacheKey, signature);
    {
        std::lock_guard guard(lock_);
        // Looking and claiming are one step under the lock, so of two decodes that start the same
        // key at once only one queues work. The other leaves here, before the count goes up.
        if (!running_.emplace(key, source).second) return;
        ++unsettled_;
    }
    logger_.notice("Background translation started source=%{public}s bytes=%{public}ld",
                   {source, long(data.size())});
    // The arguments are references that may be gone when the queue gets to the work, so they are
    // copied. The copy is shared, so copying the closure does not copy the message again.
    auto work = std::make_shared<const Work>(
        Work{data, override, settings, source, cacheKey, signature, key});
    // Queued work does not keep this object alive: if it is gone by then, the run is skipped. Once
    // a run has begun, the locked pointer keeps the object until the run ends.
    std::weak_ptr<BackgroundTranslations> weak = weak_from_this();
    queue_->async([weak, work] {
        if (std::shared_ptr<BackgroundTranslations> self = weak.lock()) self->run(*work);
    });
}

void BackgroundTranslations::run(const Work& work) {
    const MonotonicTime started = clock_->monotonicNow();
    std::optional<MimeProcessingResult> processed;
    std::string error;
    try {
        // This can take long, so it runs without the lock. If it throws, `processed` stays empty,
        // which is what later selects the failure path.
        processed = process_(work.data, work.override, work.settings);
    } catch (const std::exception& thrown) {
        error = thrown.what();
    } catch (...) {
        error = "unknown exception";
    }
    {
        // Whatever happens below, the message is no longer waiting here once the run is over.
        KeyRelease release{*this, work.runKey};
        // A store that throws must not escape, or the reload and the count below would be skipped.
        try {
            if (processed) {
                storeResult(work, *processed, started);
            } else {
                storeFailure(work, error);
            }
        } catch (...) {
            logger_.error("Background translation could not store its result source=%{public}s",
                          {work.source});
        }
    }
    // Comes after the store and after the key's release, so a decode set off by the reload finds
    // the entry in the cache and no run in the way.
    reload_();
    std::lock_guard guard(lock_);
    // Lowered only once the reload has returned, so for a short while a run is unsettled although
    // its key is already free.
    --unsettled_;
}

long BackgroundTranslations::unsettled() const {
    std::lock_guard guard(lock_);
    return unsettled_;
}

// Runs at the end of the block in run, after the store. Releasing sooner would leave a gap in
// which a decode saw neither a run nor an entry and started the work again.
BackgroundTranslations::KeyRelease::~KeyRelease() {
    std::lock_guard guard(owner.lock_);
    owner.running_.erase(runKey);
}

// Without a plan or a language decision in the result, the source that the run was started with
// takes its place, so the entry always names a language.
void BackgroundTranslations::storeResult(const Work& work, const MimeProcessingResult& result,
                                         MonotonicTime started) {
    TranslationCache::Entry entry;
    entry.plan = (result.translationPlan ? result.translationPlan->reason()
                                         : PlanReason{PlanReason::Kind::translate, work.source})
                     .text();
    if (result.languageDecision) {
        entry.language = result.languageDecision->code().value_or(work.source);
        entry.score = result.languageDecision->score;
        entry.lowConfidence = result.languageDecision->isLowConfidence;
    } else {
        entry.language = work.source;
    }
    // After a failure the translated flag and the bytes are left as the entry began. After a
    // success the bytes are stored only if they differ from the input, so an unchanged message is
    // not kept a second time.
    if (!result.translationFailed()) {
        entry.translated = result.translationApplied();
        const std::string& output = result.transport().reserialized;
        if (output != work.data) entry.bytes = output;
    }
    // The run's context record with an empty summary: the decode that shows it fills one in.
    entry.debugContext = DecodedMessageContext::contextJSON(result, nlohmann::json::object());
    // A failed run, or one translated without a refinement that ran out of time (its time is
    // the background's, so hardly ever), stays in this process's memory only, so a later decode
    // does not retry at once but a restart does.
    cache_.store(entry, work.cacheKey, work.signature,
                 !result.translationFailed() && !result.translationProvisional());

    // Taken after the store, so the time covers that too. The cast cuts off fractions: 1.9 ms is
    // logged as 1.
    const long ms =
        long(std::chrono::duration_cast<std::chrono::milliseconds>(clock_->monotonicNow() - started)
                 .count());
    logger_.notice(
        "Background translation finished translated=%{bool,public}d failed=%{bool,public}d "
        "ms=%{public}ld",
        {result.translationApplied(), result.translationFailed(), ms});
}

// A run that threw ends as a failed one does: an entry without bytes in this process's memory
// only, so the message is not handed back here at every showing.
void BackgroundTranslations::storeFailure(const Work& work, const std::string& error) {
    logger_.error("Background translation threw source=%{public}s error=%{public}s",
                  {work.source, error});
    // There is no result to draw on, so only the plan and the language are filled in, both from
    // the source, and there is no context record.
    TranslationCache::Entry entry;
    entry.plan = PlanReason{PlanReason::Kind::translate, work.source}.text();
    entry.language = work.source;
    cache_.store(entry, work.cacheKey, work.signature, false);
}

}  // namespace tolvane
