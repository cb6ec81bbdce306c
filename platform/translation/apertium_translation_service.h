#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/translation/apertium_catalogue.h"
#include "platform/translation/apertium_mode.h"
#include "platform/translation/translation_service.h"

namespace tolvane {

// The on-device translation service over Debian's Apertium packages.
//
// Availability: two languages are joined by the ways of the fixed table (ApertiumCatalogue::routes:
// one direction, or two through an intermediate language). The way taken is the preferred one when
// it is installed, else the first other way that is, else the preferred one (whose packs are then
// the download). It is `installed` when the mode file of every leg is in the modes folder and can
// be used, `supported` when every leg is usable or absent and at least one is absent (its language
// pack can be installed), and everything else is `unsupported`.
//
// Translation: a session leases one warm pipeline per leg from a pool, feeds the batch through
// the first leg and its answers through the second, in the stream format (ApertiumStream), and
// gives the pipelines back when it ends. Starting a pipeline costs about half a second, so up to
// `idlePipelinesPerPair` idle pipelines of each direction are kept for `idleLifetimeSeconds`; a
// direction's pipelines serve every route that uses it. A pipeline that dies is restarted once
// for the texts still unanswered; one that stalls or whose batch is cancelled is killed.
class ApertiumTranslationService final : public TranslationService {
  public:
    struct Configuration {
        // The system's modes folder. Only a root-owned folder and root-owned mode files that
        // nobody else can write are used, unless `requireSystemOwned` is off (tests, which
        // build a folder of their own).
        std::filesystem::path modesDirectory = "/usr/share/apertium/modes";
        bool requireSystemOwned = true;
        std::vector<std::filesystem::path> programDirectories =
            ApertiumMode::systemProgramDirectories();
        // Real seconds without any progress after which a pipeline counts as hung.
        double stallSeconds = 20.0;
        size_t idlePipelinesPerPair = 2;
        double idleLifetimeSeconds = 300.0;
        // Measures idle time; null means a real clock of the service's own (the pipelines are
        // real processes, whatever clock the rest of the process is on).
        std::shared_ptr<Clock> clock;
    };

    ApertiumTranslationService();
    explicit ApertiumTranslationService(Configuration configuration);
    ~ApertiumTranslationService() override;

    LanguageAvailability::Status status(const std::string& source, const std::string& target,
                                        std::optional<Strategy> strategy) override;
    std::unique_ptr<TranslationServiceSession> makeSession(
        const std::string& source, const std::string& target,
        std::optional<Strategy> strategy) override;
    // The fixed table's answers (ApertiumCatalogue).
    std::vector<TranslationLeg> route(const std::string& source,
                                      const std::string& target) const override;
    std::vector<std::string> sourcesReaching(const std::string& target) const override;
    std::vector<std::string> languages() const override;
    std::vector<std::string> baseLanguages() const override;
    bool isLanguagePack(const std::string& package) const override;
    // The leg's own direction in the modes folder, never another way between its languages.
    LanguageAvailability::Status legStatus(const TranslationLeg& leg) override;
    // The analyser of the chosen way's first leg (the first stage of its mode, lt-proc over the
    // source language's dictionary) run on its own, kept warm in the pool beside the pipelines.
    // One reading at a time per direction: a later one waits for its turn (or for `cancel`).
    // `cancel` never stops an analyser that is starting or reading: it finishes, its answer is
    // set aside (none is returned) and it stays warm for the next reading.
    std::optional<std::vector<TextAnalysis>> analyse(const std::string& source,
                                                     const std::string& target,
                                                     const std::vector<std::string>& texts,
                                                     const CancellationToken* cancel) override;

    // The pipeline a session would start for a direction of the table: its mode file read,
    // checked, parsed and prepared. None (and `error` set) when it is not installed or unusable.
    std::optional<std::vector<ApertiumStage>> pipelineStages(const ApertiumPair& pair,
                                                             std::string* error = nullptr) const;

    // Observations for tests and benchmarks.
    size_t idlePipelineCount() const;
    size_t pipelinesStarted() const;
    void stopIdlePipelines();

    struct Pool;

  private:
    // The reading on the direction's warm analyser, or one started now.
    std::optional<std::vector<TextAnalysis>> readWith(const std::string& key,
                                                      const ApertiumStage& analyser,
                                                      bool serboCroatian,
                                                      const std::vector<std::string>& texts);

    std::shared_ptr<Pool> pool_;
};

}  // namespace tolvane
