#include "extension/pipeline/mime_bridge.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "extension/language/detection/translation_policy.h"
#include "extension/language/translators/apple_text_translator.h"
#include "extension/language/translators/html_translator.h"
#include "extension/language/translators/plain_text_translator.h"
#include "extension/mime/lossless_mime_object.h"
#include "extension/visible_text/character_view.h"
#include "extension/visible_text/language_sample.h"
#include "extension/visible_text/text_units.h"

namespace tolvane {
namespace MimeBridge {

namespace {

using LanguageDebug = MimeProcessingResult::LanguageDebug;
using Plan = TranslationPolicy::Plan;
using ContentType = LosslessMime::TextPartInfo::ContentType;

long characterCount(std::string_view text) {
    CharacterView view(text);
    long count = 0;
    for (std::size_t pos = 0; pos < view.size(); pos = view.next(pos)) ++count;
    return count;
}

std::string formatCandidates(const std::vector<LanguageDecision::Candidate>& candidates) {
    std::string text;
    for (const LanguageDecision::Candidate& candidate : candidates) {
        char score[64];
        std::snprintf(score, sizeof score, "%.3f", candidate.score);
        if (!text.empty()) text += ' ';
        text += candidate.code + "=" + score;
    }
    return text;
}

// What the language step found.
struct Language {
    std::optional<LanguageDecision> decision;
    std::optional<std::string> detected;
    std::optional<double> score;
    std::optional<std::string> source;
    std::optional<std::string> error;
    std::optional<LanguageDebug> debug;
};

// The text of the part the mail client renders, read once for detection and translation.
struct PartText {
    std::string text;
    bool isHtml = false;
};

// At most `limit` bytes from the start of the text, ending on a whole UTF-8 sequence.
std::string_view head(std::string_view text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// Step 5.2: detection of the part the client renders, with the classifier, else the recogniser.
// A part too large to translate under the usual limit is sampled from its beginning, which holds
// far more words than the classifier reads, so detection costs the same for any size.
Language detect(const std::optional<PartText>& part, const TranslationSettings& settings,
                const Services& services) {
    Language language;
    LanguageDebug debug;
    debug["languageDetectionRequested"] = true;
    FastTextLanguageDetector& detector =
        services.detector != nullptr ? *services.detector : FastTextLanguageDetector::shared();

    if (!part) {
        language.error = "no_text_part";
    } else {
        const std::string_view source = head(part->text, TranslationPolicy::maxTextBytes);
        const std::string raw = part->isHtml ? HtmlTextTransformer::htmlLanguageSample(source)
                                             : HtmlTextTransformer::plainTextLanguageSample(source);
        const std::string sample(TextUnits::trimWhitespaceAndLineBreaks(raw));
        debug["languageSampleRawLength"] = static_cast<int64_t>(characterCount(raw));
        debug["languageSampleIsHtml"] = part->isHtml;
        debug["languageSampleRawIsEmpty"] = sample.empty();
        debug["languageProcessedText"] = sample;
        if (sample.empty()) {
            language.error = "empty_text";
        } else {
            const std::unordered_set<std::string> listed(settings.detectLanguages.begin(),
                                                         settings.detectLanguages.end());
            std::vector<LanguageDecision::Candidate> candidates = detector.candidates(sample, 5);
            std::string source = "fasttext";
            if (candidates.empty()) {
                // Only an empty answer falls back; a low score never does.
                std::shared_ptr<LanguageRecognizer> recognizer =
                    services.makeRecognizer ? services.makeRecognizer()
                                            : std::make_shared<LanguageRecognizer>();
                recognizer->setLanguageConstraints(recognizerLanguages(listed));
                recognizer->processString(sample);
                std::vector<LanguageHypothesis> hypotheses = recognizer->languageHypotheses(5);
                std::stable_sort(hypotheses.begin(), hypotheses.end(),
                                 [](const LanguageHypothesis& a, const LanguageHypothesis& b) {
                                     return a.probability > b.probability;
                                 });
                for (const LanguageHypothesis& hypothesis : hypotheses) {
                    candidates.emplace_back(
                        hypothesis.language == "nb" ? "no" : hypothesis.language,
                        hypothesis.probability);
                }
                debug["languageFallbackUsed"] = true;
                source = "nllanguage";
            }
            LanguageDecision decision = LanguageDecision::decide(candidates, listed);
            const std::string candidatesText = formatCandidates(candidates);
            debug["languageCandidates"] = candidatesText;
            debug["languageDecision"] = decision.summary();
            debug["languageLowConfidence"] = decision.isLowConfidence;
            logger().notice(
                "Language decision %{public}s source=%{public}s sampleChars=%{public}ld "
                "html=%{bool,public}d candidates=%{public}s",
                {decision.summary(), source, characterCount(sample), part->isHtml, candidatesText});
            if (std::optional<std::string> code = decision.code()) {
                language.detected = *code;
                language.score = decision.score;
                language.source = source;
                debug["languageDetected"] = *code;
                debug["languageDetectedScore"] = decision.score;
                debug["languageDetectedSource"] = source;
            } else {
                language.error = candidates.empty() ? "no_prediction" : "no_listed_language";
            }
            language.decision = std::move(decision);
        }
    }
    if (language.error) debug["languageDetectedError"] = *language.error;
    // The classifier's report on its latest run never replaces a key set above.
    for (auto& [key, value] : detector.debugInfo()) debug.emplace(key, value);
    language.debug = std::move(debug);
    return language;
}

// Steps 13 and 14 share this state.
struct Outcome {
    std::optional<Plan> plan;
    bool attempted = false;
    bool changed = false;
    bool applied = false;
    bool failed = false;
    bool timedOut = false;
};

// What a translator answers for a part that is too long by its size alone; it is not called.
TranslationOutcome tooLongBySize() {
    return TranslationOutcome(std::nullopt, "unknown", "too_long", false, 0);
}

// Step 13: what a translator's answer means for the run.
void classify(const std::optional<std::string>& text, const TranslationOutcome& outcome,
              const std::string& partText, Outcome& run) {
    if (text) {
        run.changed = *text != partText;
        return;
    }
    if (outcome.error == "too_long") {
        run.plan = Plan::skip("too_long:" + run.plan->source());
    } else if (outcome.error == "nothing_to_translate") {
        // Nothing to do, and nothing went wrong.
    } else {
        run.failed = true;
        run.timedOut = outcome.timedOut;
    }
}

}  // namespace

const Logger& logger() {
    static const Logger instance("app.tolvane.mac.extension", "MimeBridge");
    return instance;
}

std::vector<std::string> recognizerLanguages(const std::unordered_set<std::string>& listed) {
    std::set<std::string> codes;
    for (const std::string& code : listed) codes.insert(code == "no" ? "nb" : code);
    return {codes.begin(), codes.end()};
}

void recordTiming(const std::string& step, MimeProcessingResult::Timings& timings,
                  MonotonicTime& start, const Clock& clock) {
    const MonotonicTime now = clock.monotonicNow();
    const int64_t elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count();
    timings[step] += elapsed;
    start = now;
}

Checked check(std::string_view data) {
    Checked checked;
    checked.mime = LosslessMime::init(data);
    checked.isProtected = checked.mime && checked.mime->looksSignedOrEncrypted();
    return checked;
}

bool isProtected(std::string_view data) {
    return check(data).isProtected;
}

MimeProcessingResult process(std::string_view data, bool detectLanguage,
                             const std::optional<TranslationOverride>& override,
                             const std::optional<TranslationSettings>& givenSettings,
                             double timeout, TextTranslator* translator, const Services& services,
                             std::shared_ptr<LosslessMime> checked) {
    // 1. Settings.
    const TranslationSettings settings =
        givenSettings
            ? *givenSettings
            : TranslationSettings::load(services.defaults ? *services.defaults
                                                          : *TranslationSettings::sharedDefaults());
    if (!settings.enabled) return MimeProcessingResult::unchanged(std::string(data));

    // 2-4. Parse and the protection check.
    const std::shared_ptr<Clock> clock = services.clock ? services.clock : Clock::shared();
    MonotonicTime start = clock->monotonicNow();
    MimeProcessingResult::Timings timings;
    std::shared_ptr<LosslessMime> mime = std::move(checked);
    if (!mime) {
        mime = LosslessMime::init(data);
        if (!mime) return MimeProcessingResult::unchanged(std::string(data));
        if (mime->looksSignedOrEncrypted()) {
            return MimeProcessingResult::unchanged(std::string(data));
        }
    }
    // Where a delimiter line is one that stricter mail readers do not take (indented, followed
    // by text, a longer boundary that begins with this one), they see other parts than the
    // engine does, and a replaced "part" could rewrite what they show: the message stays as it
    // arrived.
    if (!mime->delimiterLinesAreStrict()) return MimeProcessingResult::unchanged(std::string(data));
    recordTiming("parse", timings, start, *clock);

    // 7, 9-10. The part the mail client renders, read once: detection samples it and the
    // translator works on it. Nothing here depends on the language.
    std::optional<int64_t> index = mime->preferredRenderableTextPartIndex(true);
    if (!index) index = mime->preferredRenderableTextPartIndex(false);
    const std::optional<LosslessMime::TextPartInfo> info =
        index ? mime->textPartInfo(*index) : std::nullopt;
    std::optional<PartText> part;
    if (info) {
        if (std::optional<std::string> text = mime->textPartUTF8(*index)) {
            part = PartText{std::move(*text), info->contentType == ContentType::textHtml};
        }
    }

    // 5-6. Language.
    Language language;
    if (override && override->language) {
        language.decision = LanguageDecision::userLanguage(*override->language);
        language.detected = *override->language;
        language.score = 1.0;
        language.source = "user";
    } else if (detectLanguage) {
        language = detect(part, settings, services);
    }
    recordTiming("detect", timings, start, *clock);

    // 8. Plan.
    Outcome run;
    run.plan = TranslationPolicy::plan(language.decision, override, settings);
    std::optional<LanguageDebug> languageDebug = std::move(language.debug);

    std::optional<std::string> translated;  // the text to write back
    bool isHtml = false;
    bool readable = false;  // a plain-text or HTML part whose text was read
    if (!info) {
        logger().debug("No preferred text part found");
    } else if (info->contentType != ContentType::textPlain &&
               info->contentType != ContentType::textHtml) {
        logger().debug("Preferred part not text/plain or text/html (index=%ld)", {long(*index)});
    } else {
        isHtml = info->contentType == ContentType::textHtml;
        readable = part.has_value();
        if (!readable) {
            logger().debug(isHtml ? "Failed to read preferred HTML part index=%ld"
                                  : "Failed to read preferred plain part index=%ld",
                           {long(*index)});
        }
    }

    // Whether the part is looked at again to be written back.
    bool writeBack = false;
    if (readable) {
        const std::string& partText = part->text;
        const std::optional<int> limit = TranslationPolicy::characterLimit(override);
        // Decided from the size before any counting, marking or segmenting of the text.
        const bool tooLong = TranslationPolicy::tooLongBySize(partText.size(), limit);
        TextTranslator* active = translator;
        std::unique_ptr<AppleTextTranslator> ownTranslator;
        if (active == nullptr && !tooLong) {
            ownTranslator = std::make_unique<AppleTextTranslator>(
                services.translationService ? services.translationService
                                            : TranslationService::shared(),
                clock);
            active = ownTranslator.get();
        }
        const std::string planReason = run.plan->reason();
        if (!isHtml) {
            // 11. Plain text: a skip plan leaves no trace.
            if (run.plan->isTranslate()) {
                run.attempted = true;
                const std::string source = run.plan->source();
                PlainTextTranslator::Result result;
                if (tooLong) {
                    result.outcome = tooLongBySize();
                } else {
                    result = PlainTextTranslator::translate(partText, run.plan->appleSource(),
                                                            settings.baseLanguage, timeout, *active,
                                                            limit);
                }
                const TranslationOutcome& outcome = result.outcome;
                logger().notice(
                    "Translate plain %{public}s->%{public}s: paragraphs=%{public}ld "
                    "chars=%{public}ld status=%{public}s ms=%{public}ld error=%{public}s",
                    {source, settings.baseLanguage, long(result.paragraphCount),
                     long(result.characterCount), outcome.pairStatus, long(outcome.elapsedMs),
                     outcome.error.value_or("none")});
                LanguageDebug debug = languageDebug.value_or(LanguageDebug{});
                debug["translationPlan"] = planReason;
                debug["translationParagraphs"] = int64_t(result.paragraphCount);
                debug["translationElapsedMs"] = outcome.elapsedMs;
                if (outcome.error) debug["translationError"] = *outcome.error;
                languageDebug = std::move(debug);
                classify(result.text, outcome, partText, run);
                translated = std::move(result.text);
                writeBack = translated.has_value();
            }
        } else {
            // 12. HTML: the plan and the target are recorded whatever the plan.
            LanguageDebug translation;
            translation["translationPlan"] = planReason;
            translation["translationBaseLanguage"] = settings.baseLanguage;
            if (run.plan->isTranslate()) {
                run.attempted = true;
                const std::string source = run.plan->source();
                HtmlTranslator::Result result;
                if (tooLong) {
                    result.outcome = tooLongBySize();
                } else {
                    result = HtmlTranslator::translate(partText, run.plan->appleSource(),
                                                       settings.baseLanguage, timeout, *active,
                                                       limit, *clock);
                }
                const TranslationOutcome& outcome = result.outcome;
                translation["translationSegments"] = int64_t(result.segmentCount);
                translation["translationCharacters"] = int64_t(result.characterCount);
                translation["translationMarkerFallbacks"] = int64_t(result.markerFallbacks);
                translation["translationPairStatus"] = outcome.pairStatus;
                translation["translationElapsedMs"] = outcome.elapsedMs;
                translation["translationTimedOut"] = outcome.timedOut;
                if (outcome.error) translation["translationError"] = *outcome.error;
                classify(result.html, outcome, partText, run);
                logger().notice(
                    "Translate html %{public}s->%{public}s: segments=%{public}ld "
                    "chars=%{public}ld markerFallbacks=%{public}ld status=%{public}s "
                    "ms=%{public}ld error=%{public}s",
                    {source, settings.baseLanguage, long(result.segmentCount),
                     long(result.characterCount), long(result.markerFallbacks), outcome.pairStatus,
                     long(outcome.elapsedMs), outcome.error.value_or("none")});
                translated = std::move(result.html);
            }
            LanguageDebug debug = languageDebug.value_or(LanguageDebug{});
            for (auto& [key, value] : translation) debug[key] = std::move(value);
            languageDebug = std::move(debug);
            // Without a translation the part's own text stands in, so the part counts as
            // unchanged (run.changed stays false).
            writeBack = true;
        }
    }
    part.reset();  // what is kept from here on is in proportion to what was translated

    // 14. Write back.
    std::string output(data);
    bool serialized = false;
    if (writeBack) {
        if (!run.changed) {
            logger().debug(isHtml ? "Preferred HTML part unchanged (marker already present?) "
                                    "index=%ld"
                                  : "Preferred plain part unchanged index=%ld",
                           {long(*index)});
        } else if (!mime->setTextPartUTF8(*index, *translated, true, true)) {
            logger().error(isHtml ? "Failed to update preferred HTML part index=%ld"
                                  : "Failed to update preferred plain part index=%ld",
                           {long(*index)});
            run.failed = true;
        } else {
            if (isHtml) {
                logger().info("Updated preferred HTML part index=%ld (transformApplied=%{bool}d)",
                              {long(*index), run.changed});
            } else {
                logger().info("Updated preferred plain part index=%ld", {long(*index)});
            }
            recordTiming("translate", timings, start, *clock);
            serialized = true;
            if (std::optional<LosslessMime::Bytes> bytes = mime->serialize()) {
                output.assign(bytes->view());
                run.applied = true;
            } else {
                run.failed = true;
            }
        }
    }
    // 15-16.
    if (!serialized) recordTiming("translate", timings, start, *clock);
    recordTiming("serialize", timings, start, *clock);

    // 17. Diagnostics.
    std::optional<MimeDebugInfo> debugInfo;
    if (std::optional<LosslessMime::DebugInfo> record = mime->debugInfo()) {
        record->transformEnabled = run.plan && run.plan->reason().starts_with("translate:");
        record->transformAttempted = run.attempted;
        record->transformApplied = run.changed;
        logger().info(
            "Creating debug info: transformEnabled=%{bool}d, transformAttempted=%{bool}d, "
            "transformApplied=%{bool}d",
            {record->transformEnabled, record->transformAttempted, record->transformApplied});
        logger().info("Debug info collected: %ld text parts, chosenPartIndex=%ld",
                      {long(record->textPartCount), long(record->chosenPartIndex)});
        debugInfo = MimeDebugInfo{std::move(*record)};
    } else {
        logger().error("Failed to collect debug info from MIME document");
    }

    // 18.
    return MimeProcessingResult(
        MimeRoundTripPayload{std::move(output)}, std::move(debugInfo), std::move(language.detected),
        language.score, std::move(language.source), std::move(language.error),
        std::move(languageDebug), std::move(language.decision), std::move(run.plan), run.applied,
        run.failed, run.timedOut, std::move(timings));
}

}  // namespace MimeBridge
}  // namespace tolvane
