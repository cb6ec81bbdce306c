#include "extension/pipeline/mime_bridge.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "extension/language/detection/translation_policy.h"
#include "extension/language/translators/html_translator.h"
#include "extension/language/translators/plain_text_translator.h"
#include "extension/language/translators/service_text_translator.h"
#include "extension/mime/lossless_mime_object.h"
#include "extension/visible_text/character_view.h"
#include "extension/visible_text/flowed_text.h"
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

// Detection of the part the client renders, with the classifier, else the recogniser.
// A part too large to translate under the usual limit is sampled from its beginning, which holds
// far more words than the classifier reads, so detection costs the same for any size.
Language detect(const std::optional<PartText>& part, const TranslationSettings& settings,
                const Services& services) {
    Language language;
    LanguageDebug debug;
    debug["languageDetectionRequested"] = true;
    FastTextLanguageDetector& detector = *services.detector;  // present whenever a run detects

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

// What happened to the run's plan and text, decided while translating and read by the
// write-back and the engine's record.
struct RunState {
    std::optional<Plan> plan;
    bool attempted = false;
    bool changed = false;
    PipelineOutcome outcome;
};

// What a translator answers for a part that is too long by its size alone; it is not called.
TranslationOutcome tooLongBySize() {
    return TranslationOutcome(std::nullopt, "unknown", "too_long", false, 0);
}

// What a translator's answer means for the run.
void classify(const std::optional<std::string>& text, const TranslationOutcome& outcome,
              const std::string& partText, RunState& run) {
    if (text) {
        run.changed = *text != partText;
        return;
    }
    if (outcome.error == "too_long") {
        run.plan = Plan::skip(PlanReason::Kind::tooLong, run.plan->source());
    } else if (outcome.error == "nothing_to_translate") {
        // Nothing to do, and nothing went wrong.
    } else {
        using Kind = PipelineOutcome::Kind;
        if (outcome.timedOut) {
            run.outcome = Kind::timedOut;
        } else if (outcome.missingLanguage) {
            run.outcome = PipelineOutcome::languageMissingFor(*outcome.missingLanguage);
        } else {
            run.outcome = Kind::failed;
        }
    }
}

// The time of each step, counted from the start of parsing.
class StepTimer {
  public:
    explicit StepTimer(const Clock& clock) : clock_(clock), start_(clock.monotonicNow()) {}
    void record(const std::string& step) { recordTiming(step, timings_, start_, clock_); }
    MimeProcessingResult::Timings take() { return std::move(timings_); }

  private:
    const Clock& clock_;
    MonotonicTime start_;
    MimeProcessingResult::Timings timings_;
};

// Whether the run asks the classifier: detection is asked for and the message has no language
// of its own.
bool detects(const Options& options) {
    return options.detectLanguage && !(options.override && options.override->language);
}

// The settings given, else those read from the defaults store; none without either.
std::optional<TranslationSettings> settingsFor(const Options& options) {
    if (options.settings) return options.settings;
    if (options.services.defaults) return TranslationSettings::load(*options.services.defaults);
    return std::nullopt;
}

// The name of a service the run needs and was not given, if any. Checked before the message is
// parsed, so that a run set up without one fails the same way for every message.
std::optional<std::string> missingService(const Options& options) {
    const Services& services = options.services;
    if (!services.clock) return "clock";
    if (detects(options) && services.detector == nullptr) return "language detector";
    if (options.translator == nullptr && !services.translationService)
        return "translator or translation service";
    return std::nullopt;
}

MimeProcessingResult leftAsItArrived(std::string_view data, const std::string& missing) {
    logger().error("Message left as it arrived: the pipeline was given no %{public}s", {missing});
    return MimeProcessingResult::unchanged(std::string(data));
}

// The parsed message, or none when it is to stay as it arrived: it does not parse or
// it is signed or encrypted (`checked` was already found unprotected). `ambiguous` is set when a
// delimiter line is one that stricter mail readers do not take (indented, followed by text that
// is no inner multipart's boundary): they would see other parts than the engine does, and a
// replaced "part" could rewrite what they show.
std::shared_ptr<LosslessMime> parseForTranslation(std::string_view data,
                                                  std::shared_ptr<LosslessMime> checked,
                                                  bool& ambiguous) {
    ambiguous = false;
    std::shared_ptr<LosslessMime> mime = std::move(checked);
    if (!mime) {
        // The parse lives only as long as this run, which the caller's bytes outlive.
        mime = LosslessMime::initInPlace(data);
        if (!mime || mime->looksSignedOrEncrypted()) return nullptr;
    }
    if (!mime->delimiterLinesAreStrict()) {
        logger().notice(
            "Message left as it arrived: delimiter lines that stricter mail readers "
            "split differently");
        ambiguous = true;
        return nullptr;
    }
    return mime;
}

// The part the mail client renders, read once: detection samples it and the
// translator works on it. Nothing here depends on the language.
struct RenderedPart {
    std::optional<int64_t> index;
    std::optional<LosslessMime::TextPartInfo> info;
    std::optional<PartText> text;  // none when the part's text could not be read
    // A format=flowed part's lines, whose text above is the one its readers show.
    std::optional<FlowedText> flowed;

    bool isHtml() const { return info && info->contentType == ContentType::textHtml; }
    bool isTranslatable() const {
        return info && (info->contentType == ContentType::textPlain || isHtml());
    }
};

RenderedPart readRenderedPart(LosslessMime& mime) {
    RenderedPart part;
    part.index = mime.preferredRenderableTextPartIndex(true);
    if (!part.index) part.index = mime.preferredRenderableTextPartIndex(false);
    if (part.index) part.info = mime.textPartInfo(*part.index);
    if (part.info) {
        if (std::optional<std::string> text = mime.textPartUTF8(*part.index)) {
            if (part.info->contentType == ContentType::textPlain && part.info->formatFlowed) {
                // Soft breaks joined and stuffing undone, as its readers show it: a word the
                // sender's program broke at a line's end is one word again.
                part.flowed.emplace(*text, part.info->delSp);
                *text = part.flowed->readerText();
            }
            part.text = PartText{std::move(*text), part.isHtml()};
        }
    }
    return part;
}

// The language the user set for the message, else the detected one when asked for.
Language decideLanguage(const RenderedPart& part, const Options& options,
                        const TranslationSettings& settings) {
    Language language;
    const std::optional<TranslationOverride>& override = options.override;
    if (override && override->language) {
        language.decision = LanguageDecision::userLanguage(*override->language);
        language.detected = *override->language;
        language.score = 1.0;
        language.source = "user";
    } else if (detects(options)) {
        language = detect(part.text, settings, options.services);
    }
    return language;
}

// What translating the rendered part leaves for the write-back.
struct Translation {
    std::optional<std::string> text;  // the text to write back
    bool writeBack = false;           // whether the part is looked at again to be written back
    bool provisional = false;         // made without a refinement that ran out of time
};

// The log line for a part that is not translated because it is missing, of another
// type, or unreadable.
void logUntranslatablePart(const RenderedPart& part) {
    if (!part.info) {
        logger().debug("No preferred text part found");
    } else if (!part.isTranslatable()) {
        logger().debug("Preferred part not text/plain or text/html (index=%ld)",
                       {long(*part.index)});
    } else if (!part.text) {
        logger().debug(part.isHtml() ? "Failed to read preferred HTML part index=%ld"
                                     : "Failed to read preferred plain part index=%ld",
                       {long(*part.index)});
    }
}

// Everything a part translator is called with.
struct TranslationRequest {
    const std::string& text;
    const TranslationSettings& settings;
    std::optional<int> limit;
    bool tooLong;  // decided from the size, before any counting, marking or segmenting
    double timeout;
    TextTranslator* translator;  // null only when the part is too long to be sent
    const Clock& clock;
    const FlowedText* flowed;  // a format=flowed part's lines, else null
};

// The translator's answer for the request: its own, or "too long" without calling it.
template <typename Result, typename Translate>
Result translateUnlessTooLong(const TranslationRequest& request, Translate translate) {
    if (!request.tooLong) return translate();
    Result result;
    result.outcome = tooLongBySize();
    return result;
}

// Adds a part's translation keys to the run's language report, replacing any already there.
void recordDebug(std::optional<LanguageDebug>& languageDebug, LanguageDebug entries) {
    LanguageDebug debug = languageDebug.value_or(LanguageDebug{});
    for (auto& [key, value] : entries) debug[key] = std::move(value);
    languageDebug = std::move(debug);
}

// The report keys every translated part carries about its translator's answer.
void addOutcomeDebug(const TranslationOutcome& outcome, LanguageDebug& debug) {
    debug["translationElapsedMs"] = outcome.elapsedMs;
    if (outcome.error) debug["translationError"] = *outcome.error;
}

// A plain-text part. A skip plan leaves no trace.
Translation translatePlain(const TranslationRequest& request, RunState& run,
                           std::optional<LanguageDebug>& languageDebug) {
    if (!run.plan->isTranslate()) return {};
    run.attempted = true;
    const std::string source = run.plan->source();
    PlainTextTranslator::Result result =
        translateUnlessTooLong<PlainTextTranslator::Result>(request, [&] {
            return PlainTextTranslator::translate(request.text, run.plan->serviceSource(),
                                                  request.settings.baseLanguage, request.timeout,
                                                  *request.translator, request.limit);
        });
    const TranslationOutcome& outcome = result.outcome;
    logger().notice(
        "Translate plain %{public}s->%{public}s: paragraphs=%{public}ld "
        "chars=%{public}ld status=%{public}s ms=%{public}ld error=%{public}s",
        {source, request.settings.baseLanguage, long(result.paragraphCount),
         long(result.characterCount), outcome.pairStatus, long(outcome.elapsedMs),
         outcome.error.value_or("none")});
    LanguageDebug debug;
    debug["translationPlan"] = run.plan->reason().text();
    debug["translationParagraphs"] = int64_t(result.paragraphCount);
    addOutcomeDebug(outcome, debug);
    recordDebug(languageDebug, std::move(debug));
    classify(result.text, outcome, request.text, run);
    const bool writeBack = result.text.has_value();
    // A flowed part gets its translated lines as fixed lines and keeps the sender's own lines
    // where nothing changed, so flowed and plain readers both show it right under its label.
    if (result.text && request.flowed) result.text = request.flowed->write(*result.text);
    return Translation{std::move(result.text), writeBack, result.provisional};
}

// An HTML part. The plan and the target are recorded whatever the plan.
Translation translateHtml(const TranslationRequest& request, RunState& run,
                          std::optional<LanguageDebug>& languageDebug) {
    LanguageDebug debug;
    debug["translationPlan"] = run.plan->reason().text();
    debug["translationBaseLanguage"] = request.settings.baseLanguage;
    Translation translated;
    if (run.plan->isTranslate()) {
        run.attempted = true;
        const std::string source = run.plan->source();
        HtmlTranslator::Result result =
            translateUnlessTooLong<HtmlTranslator::Result>(request, [&] {
                return HtmlTranslator::translate(request.text, run.plan->serviceSource(),
                                                 request.settings.baseLanguage, request.timeout,
                                                 *request.translator, request.limit, request.clock);
            });
        const TranslationOutcome& outcome = result.outcome;
        debug["translationSegments"] = int64_t(result.segmentCount);
        debug["translationCharacters"] = int64_t(result.characterCount);
        debug["translationMarkerFallbacks"] = int64_t(result.markerFallbacks);
        debug["translationPairStatus"] = outcome.pairStatus;
        debug["translationTimedOut"] = outcome.timedOut;
        addOutcomeDebug(outcome, debug);
        classify(result.html, outcome, request.text, run);
        logger().notice(
            "Translate html %{public}s->%{public}s: segments=%{public}ld "
            "chars=%{public}ld markerFallbacks=%{public}ld status=%{public}s "
            "ms=%{public}ld error=%{public}s",
            {source, request.settings.baseLanguage, long(result.segmentCount),
             long(result.characterCount), long(result.markerFallbacks), outcome.pairStatus,
             long(outcome.elapsedMs), outcome.error.value_or("none")});
        translated.text = std::move(result.html);
    }
    recordDebug(languageDebug, std::move(debug));
    // Without a translation the part's own text stands in, so the part counts as unchanged
    // (run.changed stays false).
    translated.writeBack = true;
    return translated;
}

// The rendered part translated, when it is a plain-text or HTML part that could be
// read. The translator given is used, else a new one over the run's translation service — unless
// the part is too long to be sent at all.
Translation translatePart(const RenderedPart& part, const Options& options,
                          const TranslationSettings& settings, RunState& run,
                          std::optional<LanguageDebug>& languageDebug) {
    if (!part.isTranslatable() || !part.text) {
        logUntranslatablePart(part);
        return {};
    }
    const std::string& text = part.text->text;
    const std::optional<int> limit = TranslationPolicy::characterLimit(options.override);
    const bool tooLong = TranslationPolicy::tooLongBySize(text.size(), limit);
    const std::shared_ptr<Clock>& clock = options.services.clock;
    TextTranslator* translator = options.translator;
    std::unique_ptr<ServiceTextTranslator> ownTranslator;
    if (translator == nullptr && !tooLong) {
        ownTranslator =
            std::make_unique<ServiceTextTranslator>(options.services.translationService, clock);
        translator = ownTranslator.get();
    }
    const TranslationRequest request{text,
                                     settings,
                                     limit,
                                     tooLong,
                                     options.timeout,
                                     translator,
                                     *clock,
                                     part.flowed ? &*part.flowed : nullptr};
    return part.isHtml() ? translateHtml(request, run, languageDebug)
                         : translatePlain(request, run, languageDebug);
}

// The translated text written into the part and the message serialized; the output
// is the input bytes unless both succeed.
std::string writeBack(std::string_view data, LosslessMime& mime, const RenderedPart& part,
                      const Translation& translation, RunState& run, StepTimer& timer) {
    std::optional<std::string>
        output;  // the input's bytes unless a serialized message replaces them
    bool serialized = false;
    const long index = part.index ? long(*part.index) : -1;
    if (translation.writeBack) {
        const bool isHtml = part.isHtml();
        if (!run.changed) {
            logger().debug(isHtml ? "Preferred HTML part unchanged (marker already present?) "
                                    "index=%ld"
                                  : "Preferred plain part unchanged index=%ld",
                           {index});
        } else if (!mime.setTextPartUTF8(*part.index, *translation.text, true, true).ok()) {
            logger().error(isHtml ? "Failed to update preferred HTML part index=%ld"
                                  : "Failed to update preferred plain part index=%ld",
                           {index});
            run.outcome = PipelineOutcome::Kind::failed;
        } else {
            if (isHtml) {
                logger().info("Updated preferred HTML part index=%ld (transformApplied=%{bool}d)",
                              {index, run.changed});
            } else {
                logger().info("Updated preferred plain part index=%ld", {index});
            }
            timer.record("translate");
            serialized = true;
            if (Result<LosslessMime::Bytes> bytes = mime.serialize()) {
                output.emplace(bytes->view());
                run.outcome = PipelineOutcome::Kind::translated;
                run.outcome.provisional = translation.provisional;
            } else {
                run.outcome = PipelineOutcome::Kind::failed;
            }
        }
    }
    if (!serialized) timer.record("translate");
    timer.record("serialize");
    return output ? std::move(*output) : std::string(data);
}

// The engine's record of the run, with what the pipeline did.
std::optional<MimeDebugInfo> diagnostics(const LosslessMime& mime, const RunState& run) {
    std::optional<LosslessMime::DebugInfo> record = mime.debugInfo();
    if (!record) {
        logger().error("Failed to collect debug info from MIME document");
        return std::nullopt;
    }
    record->transformEnabled = run.plan && run.plan->isTranslate();
    record->transformAttempted = run.attempted;
    record->transformApplied = run.changed;
    logger().info(
        "Creating debug info: transformEnabled=%{bool}d, transformAttempted=%{bool}d, "
        "transformApplied=%{bool}d",
        {record->transformEnabled, record->transformAttempted, record->transformApplied});
    logger().info("Debug info collected: %ld text parts, chosenPartIndex=%ld",
                  {long(record->textPartCount), long(record->chosenPartIndex)});
    return MimeDebugInfo{std::move(*record)};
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
    checked.mime = LosslessMime::initInPlace(data);
    checked.isProtected = checked.mime && checked.mime->looksSignedOrEncrypted();
    return checked;
}

bool isProtected(std::string_view data) {
    return check(data).isProtected;
}

MimeProcessingResult process(std::string_view data, const Options& options) {
    const std::optional<TranslationSettings> settings = settingsFor(options);
    if (!settings) return leftAsItArrived(data, "settings or defaults store");
    if (!settings->enabled) return MimeProcessingResult::unchanged(std::string(data));
    if (std::optional<std::string> missing = missingService(options))
        return leftAsItArrived(data, *missing);

    StepTimer timer(*options.services.clock);
    bool ambiguous = false;
    const std::shared_ptr<LosslessMime> mime =
        parseForTranslation(data, options.checked, ambiguous);
    if (!mime) {
        MimeProcessingResult result = MimeProcessingResult::unchanged(std::string(data));
        if (ambiguous) result.translationPlan = Plan::skip(PlanReason::Kind::ambiguousDelimiters);
        return result;
    }
    timer.record("parse");

    RenderedPart part = readRenderedPart(*mime);
    Language language = decideLanguage(part, options, *settings);
    timer.record("detect");

    RunState run;
    run.plan = TranslationPolicy::plan(language.decision, options.override, *settings);
    std::optional<LanguageDebug> languageDebug = std::move(language.debug);
    const Translation translation = translatePart(part, options, *settings, run, languageDebug);
    part.text.reset();  // what is kept from here on is in proportion to what was translated

    std::string output = writeBack(data, *mime, part, translation, run, timer);
    std::optional<MimeDebugInfo> debugInfo = diagnostics(*mime, run);

    return MimeProcessingResult({
        .transport = MimeRoundTripPayload{std::move(output)},
        .debugInfo = std::move(debugInfo),
        .detectedLanguage = std::move(language.detected),
        .detectedLanguageScore = language.score,
        .detectedLanguageSource = std::move(language.source),
        .detectedLanguageError = std::move(language.error),
        .languageDebugInfo = std::move(languageDebug),
        .languageDecision = std::move(language.decision),
        .translationPlan = std::move(run.plan),
        .outcome = std::move(run.outcome),
        .timings = timer.take(),
    });
}

}  // namespace MimeBridge
}  // namespace tolvane
