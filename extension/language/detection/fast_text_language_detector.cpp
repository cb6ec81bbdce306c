/*
 * Turns message text into language codes with a fastText model. Text is first repaired, its
 * whitespace collapsed and its length capped, all outside the queue; the model and the last-call
 * fields are touched only inside onQueue(). The model is loaded on first need, and a failed load
 * is not tried again by the same instance. One path returns the best label and records how it
 * went, another returns several candidates, and debugInfo() reports the recorded state. The queued
 * blocks write to locals of their callers, so onQueue() must have run its block before it returns.
 */
#include "extension/language/detection/fast_text_language_detector.h"

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "extension/visible_text/character_view.h"
#include "extension/visible_text/text_units.h"
#include "platform/foundation/utf8.h"

namespace tolvane {

namespace {

constexpr const char* kLabelPrefix = "__label__";
// Must equal the length of kLabelPrefix: normalizedLabel() both compares and cuts by it.
constexpr std::size_t kLabelPrefixLength = 9;
// Bounds only the up-front allocation in cleanSample(); a longer sample still grows past it.
constexpr std::size_t kReservedSampleBytes = 8192;

std::vector<const Bundle*> defaultBundles() {
    // The main bundle, the bundle of this code, then every bundle the build has.
    return {&Bundle::main(), &Bundle::extension(), &Bundle::application(), &Bundle::extension()};
}

// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx), so the text must be well
// formed. "é" is C3 A9: C3 counts, A9 does not, giving 1.
std::size_t scalarCount(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
    return count;
}

}  // namespace

// The instance is never deleted, so it stays usable while other statics are being destroyed at
// exit.
FastTextLanguageDetector& FastTextLanguageDetector::shared() {
    static FastTextLanguageDetector* instance = new FastTextLanguageDetector();
    return *instance;
}

FastTextLanguageDetector::FastTextLanguageDetector(BundleSource bundles)
    : logger_("app.tolvane.mac.extension", "FastTextLanguageDetector"),
      bundles_(bundles ? std::move(bundles) : BundleSource(defaultBundles)) {}

FastTextLanguageDetector::~FastTextLanguageDetector() = default;

// Each run of whitespace, line breaks included, becomes one space, and the ends are trimmed: "
// Hi\n\nyou " gives "Hi you". Text of whitespace alone gives an empty string, which callers treat
// as nothing to detect.
std::string FastTextLanguageDetector::cleanSample(std::string_view text) {
    std::string cleaned;
    cleaned.reserve(std::min(text.size(), kReservedSampleBytes));
    CharacterView characters(text);
    bool inWhitespaceRun = false;
    for (std::size_t pos = 0; pos < characters.size();) {
        const std::size_t end = characters.next(pos);
        const std::string_view character = text.substr(pos, end - pos);
        if (hasNonWhitespaceScalar(character)) {
            cleaned.append(character);
            inWhitespaceRun = false;
        } else if (!inWhitespaceRun) {
            cleaned.push_back(' ');
            inWhitespaceRun = true;
        }
        pos = end;
    }
    return std::string(TextUnits::trimWhitespaceAndLineBreaks(cleaned));
}

// "__label__de" gives "de", and a label without the prefix comes back unchanged. A bare
// "__label__" gives an empty string, which both callers reject.
std::string FastTextLanguageDetector::normalizedLabel(const std::string& rawLabel) {
    if (rawLabel.compare(0, kLabelPrefixLength, kLabelPrefix) == 0) {
        return rawLabel.substr(kLabelPrefixLength);
    }
    return rawLabel;
}

FastTextLanguageDetector::Sample FastTextLanguageDetector::makeSample(const std::string& text,
                                                                      bool countCharacters) {
    // Without countCharacters a short text returns early with length not filled in; only detect()
    // needs the count, for its diagnostics.
    Sample sample;
    // The library gives no prediction at all for ill-formed UTF-8; one bad byte must not cost the
    // whole text its language.
    sample.text = cleanSample(Utf8::repaired(text));
    // A text of no more scalars than the cap cannot have more characters than it.
    if (!countCharacters && scalarCount(sample.text) <= maxSampleCharacters) return sample;
    CharacterView characters(sample.text);
    std::size_t pos = 0;
    while (pos < characters.size() && sample.length < maxSampleCharacters) {
        pos = characters.next(pos);
        ++sample.length;
    }
    // Bytes are left over only when the cap stopped the loop, so a text of exactly
    // maxSampleCharacters is not marked truncated. The cut falls on a character boundary and keeps
    // the UTF-8 whole.
    if (pos < sample.text.size()) {
        sample.text.resize(pos);
        sample.truncated = true;
    }
    return sample;
}

std::optional<std::string> FastTextLanguageDetector::modelPath() const {
    if (auto fromEnvironment = ProcessInfo::environment("TOLVANE_FASTTEXT_MODEL")) {
        // With an error code, exists() reports failure as false instead of throwing, and the
        // search goes on to the bundles.
        std::error_code error;
        if (!fromEnvironment->empty() && std::filesystem::exists(*fromEnvironment, error)) {
            return fromEnvironment;
        }
    }
    std::vector<const Bundle*> asked;
    for (const Bundle* bundle : bundles_()) {
        if (!bundle || std::find(asked.begin(), asked.end(), bundle) != asked.end()) continue;
        asked.push_back(bundle);
        if (auto url = bundle->url("lid.176", "ftz")) return url->string();
    }
    return std::nullopt;
}

// Call it only inside onQueue(), since it changes shared state. The pointer stays owned by
// detector_; null means no model, with the cause in lastError_.
FastTextModel* FastTextLanguageDetector::loadDetector() {
    if (detector_) return detector_.get();
    if (!loadAttempted_) {
        loadAttempted_ = true;
        const std::optional<std::string> path = modelPath();
        if (!path) {
            logger_.error("fastText model not found in bundle");
            lastError_ = "model_not_found";
            return nullptr;
        }
        // Stored before loading, so debugInfo() can name the file even when the load fails.
        lastModelPath_ = path;
        detector_ = FastTextModel::load(*path);
        if (detector_) return detector_.get();
        logger_.error("fastText failed to load model at %s", {*path});
        lastError_ = "model_load_failed";
        return nullptr;
    }
    // detect() clears lastError_ before each call, so after a failed first load later calls report
    // this general error. A more specific one still standing is kept.
    if (!lastError_ || lastError_->empty()) lastError_ = "model_unavailable";
    return nullptr;
}

// Leaves the last-call fields of detect() alone, except that a failed load sets lastError_.
// Predictions with an empty label are dropped.
std::vector<LanguageDecision::Candidate> FastTextLanguageDetector::candidates(
    const std::string& text, long k) {
    const Sample sample = makeSample(text, false);
    if (sample.text.empty()) return {};
    std::vector<LanguageDecision::Candidate> result;
    onQueue([&] {
        FastTextModel* detector = loadDetector();
        if (!detector) return;
        for (const FastTextPrediction& prediction :
             detector->predictLanguagesForText(sample.text, k)) {
            std::string code = normalizedLabel(prediction.label());
            if (code.empty()) continue;
            result.emplace_back(std::move(code), prediction.score());
        }
    });
    return result;
}

std::optional<FastTextLanguageDetector::Result> FastTextLanguageDetector::detect(
    const std::string& text) {
    const Sample sample = makeSample(text, true);
    std::optional<Result> result;
    onQueue([&] {
        // Reset before any early return, so debugInfo() never mixes an earlier result with this
        // call.
        lastSampleLength_ = sample.length;
        lastSampleWasTruncated_ = sample.truncated;
        lastError_.reset();
        lastRawLabel_.reset();
        lastNormalizedLabel_.reset();
        lastScore_.reset();
        // Checked before loadDetector(), so empty text never triggers a model load.
        if (sample.text.empty()) {
            lastError_ = "empty_text";
            return;
        }
        FastTextModel* detector = loadDetector();
        if (!detector) return;
        const std::optional<FastTextPrediction> top =
            detector->predictTopLanguageForText(sample.text);
        if (!top) {
            lastError_ = "no_prediction";
            return;
        }
        std::string code = normalizedLabel(top->label());
        if (code.empty()) {
            lastError_ = "empty_label";
            return;
        }
        // Recorded only once the label has proved usable; the copy into lastNormalizedLabel_ must
        // precede the move of code into the result.
        lastRawLabel_ = top->label();
        lastNormalizedLabel_ = code;
        lastScore_ = top->score();
        result = Result{std::move(code), top->label(), top->score()};
    });
    return result;
}

PropertyValue::Dictionary FastTextLanguageDetector::debugInfo() {
    PropertyValue::Dictionary info;
    onQueue([&] {
        info["fastTextLoadAttempted"] = loadAttempted_;
        info["fastTextLoaded"] = detector_ != nullptr;
        // Before any load this looks the path up without loading, so a path can appear while
        // fastTextLoaded is false.
        if (auto path = lastModelPath_ ? lastModelPath_ : modelPath()) {
            info["fastTextModelPath"] = *path;
        }
        info["fastTextSampleLength"] = static_cast<int64_t>(lastSampleLength_);
        info["fastTextSampleWasTruncated"] = lastSampleWasTruncated_;
        if (lastRawLabel_) info["fastTextRawLabel"] = *lastRawLabel_;
        if (lastNormalizedLabel_) info["fastTextNormalizedLabel"] = *lastNormalizedLabel_;
        if (lastScore_) info["fastTextScore"] = *lastScore_;
        if (lastError_) info["fastTextError"] = *lastError_;
    });
    return info;
}

}  // namespace tolvane
