#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extension/language/detection/fast_text_model.h"
#include "extension/language/detection/language_decision.h"
#include "platform/foundation/bundle.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/property_value.h"

namespace tolvane {

// The process-wide language identifier over the shipped fastText model. It finds the model,
// loads it once on first need (a missing or broken model is never looked for again), cleans and
// caps each sample on the caller's thread and runs the model inside its serial queue, one call
// at a time.
class FastTextLanguageDetector {
  public:
    struct Result {
        std::string code;      // the label without "__label__"
        std::string rawLabel;  // the label as the model gave it
        double score = 0.0;
        bool operator==(const Result&) const = default;
    };

    // The bundles whose resources may hold the model, in the order they are asked.
    using BundleSource = std::function<std::vector<const Bundle*>()>;

    static constexpr std::size_t maxSampleCharacters = 8000;

    // Created on first access; sets up the logger and the queue only.
    static FastTextLanguageDetector& shared();

    // A detector of its own (tests, benchmarks); `bundles` defaults to the main bundle, the
    // plug-in that holds this code, then every other bundle of the build.
    explicit FastTextLanguageDetector(BundleSource bundles = {});
    ~FastTextLanguageDetector();
    FastTextLanguageDetector(const FastTextLanguageDetector&) = delete;
    FastTextLanguageDetector& operator=(const FastTextLanguageDetector&) = delete;

    // Up to k language candidates of the sample, best first; empty when the sample is empty or
    // no model could be loaded.
    std::vector<LanguageDecision::Candidate> candidates(const std::string& text, long k = 5);
    // The top label with the per-run diagnostics filled in.
    std::optional<Result> detect(const std::string& text);
    // "fastTextLoadAttempted", "fastTextLoaded", "fastTextModelPath", "fastTextSampleLength", ...
    PropertyValue::Dictionary debugInfo();
    // Where the model is: $TOLVANE_FASTTEXT_MODEL when that file exists, else the "lid.176.ftz"
    // resource of the first bundle that has it.
    std::optional<std::string> modelPath() const;

    // Every run of white space and line breaks becomes one space; the ends are trimmed.
    static std::string cleanSample(std::string_view text);
    // A raw label without its "__label__" prefix (a label without it is used whole).
    static std::string normalizedLabel(const std::string& rawLabel);

    const Logger& logger() const { return logger_; }

  private:
    struct Sample {
        std::string text;
        std::size_t length = 0;  // characters, counted only when asked
        bool truncated = false;
    };
    static Sample makeSample(const std::string& text, bool countCharacters);

    // Runs `work` on the serial queue "app.tolvane.mac.extension.fasttext" and waits for it.
    template <typename Work>
    void onQueue(Work&& work) {
        std::lock_guard serial(queue_);
        work();
    }
    FastTextModel* loadDetector();  // on the queue

    Logger logger_;
    // Every use of the queue is synchronous, so it runs, as the platform runs a synchronous block
    // on a serial queue, on the calling thread while holding the queue: a handoff to a thread of
    // its own would cost more than a short prediction and run the model on cold caches.
    std::mutex queue_;
    BundleSource bundles_;

    // Everything below is touched only on the queue.
    std::unique_ptr<FastTextModel> detector_;
    bool loadAttempted_ = false;
    std::optional<std::string> lastModelPath_;
    std::size_t lastSampleLength_ = 0;
    bool lastSampleWasTruncated_ = false;
    std::optional<std::string> lastError_;
    std::optional<std::string> lastRawLabel_;
    std::optional<std::string> lastNormalizedLabel_;
    std::optional<double> lastScore_;
};

}  // namespace tolvane
