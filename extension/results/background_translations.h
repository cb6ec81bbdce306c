#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "extension/pipeline/mime_processing_result.h"
#include "extension/results/translation_cache.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/logger.h"
#include "shared/translation_override.h"
#include "shared/translation_settings.h"

namespace tolvane {

// Translations that ran out of the decode's time, run again one at a time with a long time-out;
// each result goes into the result cache under the same key and signature, and the mail client
// is asked to show its messages again. Also tells the decode whether a message is waiting or
// running here, so it is never started twice.
class BackgroundTranslations : public std::enable_shared_from_this<BackgroundTranslations> {
  public:
    // Runs the whole pipeline on the bytes with detection on and the background time-out.
    using Process = std::function<MimeProcessingResult(
        const std::string& data, const std::optional<TranslationOverride>& override,
        const TranslationSettings& settings)>;
    // Asks the mail client to show its messages again.
    using Reload = std::function<void()>;

    static constexpr double timeout = 600.0;
    static constexpr const char* queueLabel = "app.tolvane.mac.background-translation";

    // `queue`: where runs wait and run, one after another (a serial utility queue when null);
    // `clock` times the runs for the log; it must be given.
    static std::shared_ptr<BackgroundTranslations> create(
        TranslationCache& cache, Process process, Reload reload,
        std::shared_ptr<DispatchQueue> queue = nullptr, std::shared_ptr<Clock> clock = nullptr);

    // The source language recorded for the message under this key and signature, while its run
    // waits or runs.
    std::optional<std::string> runningSource(const std::string& cacheKey,
                                             const std::string& signature) const;

    // Queues one run unless one for the same key and signature waits or runs already.
    void start(const std::string& data, const std::string& cacheKey, const std::string& signature,
               const std::string& source, const std::optional<TranslationOverride>& override,
               const TranslationSettings& settings);

    static std::string runKey(const std::string& cacheKey, const std::string& signature);

    // Runs waiting or running, each counted until its request to show the messages again has been
    // made (its key is released before that, so the request finds the result in the cache).
    long unsettled() const;

  private:
    struct Work {
        std::string data;
        std::optional<TranslationOverride> override;
        TranslationSettings settings;
        std::string source;
        std::string cacheKey;
        std::string signature;
        std::string runKey;
    };

    BackgroundTranslations(TranslationCache& cache, Process process, Reload reload,
                           std::shared_ptr<DispatchQueue> queue, std::shared_ptr<Clock> clock);
    // Clears a run key from the running list when it goes out of scope, also when a run throws.
    struct KeyRelease {
        BackgroundTranslations& owner;
        const std::string& runKey;
        ~KeyRelease();
    };

    void run(const Work& work);
    void storeResult(const Work& work, const MimeProcessingResult& result, MonotonicTime started);
    void storeFailure(const Work& work, const std::string& error);

    TranslationCache& cache_;
    const Process process_;
    const Reload reload_;
    const std::shared_ptr<DispatchQueue> queue_;
    const std::shared_ptr<Clock> clock_;
    const Logger logger_{"app.tolvane.mac.extension", "BackgroundTranslation"};
    mutable std::mutex lock_;  // guards running_ and unsettled_
    std::map<std::string, std::string> running_;
    long unsettled_ = 0;
};

}  // namespace tolvane
