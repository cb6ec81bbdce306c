#include "platform/translation/apertium_translation_service.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "platform/translation/apertium_analysis.h"
#include "platform/translation/apertium_answer.h"
#include "platform/translation/apertium_pipeline.h"
#include "platform/translation/apertium_stream.h"
#include "platform/translation/serbian_latin.h"

namespace tolvane {

namespace {

constexpr off_t kMaxModeFileSize = 64 * 1024;
// The table's code of the directions out of Serbo-Croatian (the detector's sr, hr and bs select
// them too).
constexpr std::string_view kSerboCroatian = "sh";

bool ownedBySystem(const struct stat& info) {
    return info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

enum class ModeFileState { present, absent, unusable };

// Reads <folder>/<mode>.mode for a mode name of the table. Symbolic links, other file types,
// oversized files and (when required) files or a folder that anyone but root could change are
// unusable.
ModeFileState readModeFile(const ApertiumTranslationService::Configuration& configuration,
                           const std::string& mode, std::string& contents, std::string* error) {
    // Only a mode name of the table ever becomes part of a path.
    const auto& table = ApertiumCatalogue::pairs();
    if (std::none_of(table.begin(), table.end(),
                     [&](const ApertiumPair& row) { return row.mode == mode; })) {
        if (error) *error = "mode is not in the table";
        return ModeFileState::unusable;
    }
    const auto path = configuration.modesDirectory / (mode + ".mode");
    if (configuration.requireSystemOwned) {
        struct stat folder {};
        if (::stat(configuration.modesDirectory.c_str(), &folder) != 0) {
            const int failure = errno;
            if (error) *error = "modes folder missing";
            return failure == ENOENT ? ModeFileState::absent : ModeFileState::unusable;
        }
        if (!S_ISDIR(folder.st_mode) || !ownedBySystem(folder)) {
            if (error) *error = "modes folder is not a system folder";
            return ModeFileState::unusable;
        }
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        const int failure = errno;
        if (failure == ENOENT || failure == ENOTDIR) {
            if (error) *error = "mode not installed";
            return ModeFileState::absent;
        }
        if (error) *error = "mode file cannot be opened";
        return ModeFileState::unusable;
    }
    struct stat info {};
    ModeFileState state = ModeFileState::present;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > kMaxModeFileSize) {
        if (error) *error = "mode is not a small regular file";
        state = ModeFileState::unusable;
    } else if (configuration.requireSystemOwned && !ownedBySystem(info)) {
        if (error) *error = "mode file is not owned by the system";
        state = ModeFileState::unusable;
    } else {
        contents.clear();
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0) {
            contents.append(buffer, static_cast<size_t>(n));
            if (contents.size() > static_cast<size_t>(kMaxModeFileSize)) break;
        }
        if (n < 0 || contents.size() > static_cast<size_t>(kMaxModeFileSize)) {
            if (error) *error = "mode file cannot be read";
            state = ModeFileState::unusable;
        }
    }
    ::close(fd);
    return state;
}

std::optional<std::vector<ApertiumStage>> prepareStages(
    const ApertiumTranslationService::Configuration& configuration, const ApertiumPair& pair,
    ModeFileState& state, std::string* error) {
    std::string contents;
    state = readModeFile(configuration, pair.mode, contents, error);
    if (state != ModeFileState::present) return std::nullopt;
    auto stages = ApertiumMode::parse(contents, error);
    if (stages)
        stages = ApertiumMode::nullFlushPipeline(std::move(*stages),
                                                 configuration.programDirectories, error);
    if (!stages) state = ModeFileState::unusable;
    return stages;
}

// A pipeline with the sequence numbers it has used.
struct WarmPipeline {
    std::unique_ptr<ApertiumPipeline> process;
    uint64_t nextSequence = 1;
    MonotonicTime idleSince{};
};

}  // namespace

// The idle pipelines of every direction, shared by the service and its sessions.
struct ApertiumTranslationService::Pool : std::enable_shared_from_this<Pool> {
    Configuration configuration;
    std::mutex mutex;
    std::map<std::string, std::vector<std::unique_ptr<WarmPipeline>>>
        idle;  // by mode, oldest first
    bool reaperScheduled = false;
    std::optional<Clock::TimerId> reaper;
    std::atomic<size_t> started{0};
    // The directions whose analyser is in use (starting, or reading), and the wake-up of those
    // waiting for their turn.
    std::set<std::string> analysersInUse;
    std::condition_variable analyserFree;

    explicit Pool(Configuration c) : configuration(std::move(c)) {
        if (!configuration.clock) configuration.clock = Clock::makeReal();
    }

    std::unique_ptr<WarmPipeline> take(const std::string& mode) {
        std::vector<std::unique_ptr<WarmPipeline>> discarded;
        std::unique_ptr<WarmPipeline> found;
        {
            std::lock_guard lock(mutex);
            auto it = idle.find(mode);
            if (it == idle.end()) return nullptr;
            auto& list = it->second;
            while (!list.empty() && !found) {
                auto candidate = std::move(list.back());
                list.pop_back();
                if (candidate->process && candidate->process->isRunning()) {
                    found = std::move(candidate);
                } else {
                    discarded.push_back(std::move(candidate));
                }
            }
        }
        return found;  // `discarded` is stopped here, outside the lock
    }

    void give(const std::string& mode, std::unique_ptr<WarmPipeline> pipeline) {
        if (!pipeline || !pipeline->process || !pipeline->process->isRunning()) return;
        std::vector<std::unique_ptr<WarmPipeline>> surplus;
        bool schedule = false;
        {
            std::lock_guard lock(mutex);
            pipeline->idleSince = configuration.clock->monotonicNow();
            auto& list = idle[mode];
            list.push_back(std::move(pipeline));
            while (list.size() > configuration.idlePipelinesPerPair) {
                surplus.push_back(std::move(list.front()));
                list.erase(list.begin());
            }
            if (!reaperScheduled && !list.empty()) schedule = reaperScheduled = true;
        }
        surplus.clear();
        if (schedule) scheduleReaper(configuration.clock->monotonicNow() + lifetime());
    }

    MonotonicTime lifetime() const { return secondsToMonotonic(configuration.idleLifetimeSeconds); }

    // Timers of a fake clock may fire inside schedule(): never called with the lock held.
    void scheduleReaper(MonotonicTime deadline) {
        std::weak_ptr<Pool> weak = weak_from_this();
        auto id = configuration.clock->schedule(deadline, [weak] {
            if (auto pool = weak.lock()) pool->reap();
        });
        std::lock_guard lock(mutex);
        reaper = id;
    }

    void reap() {
        std::vector<std::unique_ptr<WarmPipeline>> expired;
        std::optional<MonotonicTime> next;
        {
            std::lock_guard lock(mutex);
            reaperScheduled = false;
            const auto now = configuration.clock->monotonicNow();
            for (auto& [mode, list] : idle) {
                for (auto it = list.begin(); it != list.end();) {
                    if ((*it)->idleSince + lifetime() <= now) {
                        expired.push_back(std::move(*it));
                        it = list.erase(it);
                    } else {
                        auto due = (*it)->idleSince + lifetime();
                        next = next ? std::min(*next, due) : due;
                        ++it;
                    }
                }
            }
            if (next) reaperScheduled = true;
        }
        expired.clear();
        if (next) scheduleReaper(*next);
    }

    size_t idleCount() {
        std::lock_guard lock(mutex);
        size_t count = 0;
        for (auto& [mode, list] : idle) count += list.size();
        return count;
    }

    // Waits until no other reading uses the direction's analyser, then holds it; false when
    // `cancel` fires first.
    bool awaitAnalyser(const std::string& key, const CancellationToken* cancel) {
        // A copy shares the token's state, and may take a handler.
        std::optional<CancellationToken> watched;
        if (cancel) watched = *cancel;
        std::optional<size_t> handler;
        if (watched) {
            handler = watched->onCancel([this] {
                std::lock_guard lock(mutex);
                analyserFree.notify_all();
            });
        }
        bool held = false;
        {
            std::unique_lock lock(mutex);
            analyserFree.wait(lock, [&] {
                return !analysersInUse.contains(key) || (cancel && cancel->isCancelled());
            });
            if (!analysersInUse.contains(key)) {
                analysersInUse.insert(key);
                held = true;
            }
        }
        if (handler) watched->removeHandler(*handler);
        return held;
    }

    void releaseAnalyser(const std::string& key) {
        {
            std::lock_guard lock(mutex);
            analysersInUse.erase(key);
        }
        analyserFree.notify_all();
    }

    void stopAll() {
        std::map<std::string, std::vector<std::unique_ptr<WarmPipeline>>> all;
        std::optional<Clock::TimerId> timer;
        {
            std::lock_guard lock(mutex);
            all = std::move(idle);
            idle.clear();
            timer = reaper;
            reaper.reset();
            reaperScheduled = false;
        }
        if (timer) configuration.clock->cancel(*timer);
    }
};

namespace {

std::string directionText(const std::string& source, const std::string& target) {
    return source + " to " + target;
}

// A session over a route: each batch goes through the legs in turn, each leg on a warm pipeline
// of its own direction leased from the pool for as long as the session lives.
class ApertiumSession final : public TranslationServiceSession {
  public:
    ApertiumSession(std::shared_ptr<ApertiumTranslationService::Pool> pool,
                    std::optional<ApertiumRoute> route, std::string source, std::string target)
        : pool_(std::move(pool)),
          route_(std::move(route)),
          source_(std::move(source)),
          target_(std::move(target)) {
        if (route_) pipelines_.resize(route_->legs.size());
    }

    ~ApertiumSession() override {
        if (!route_) return;
        for (size_t leg = 0; leg < pipelines_.size(); ++leg) {
            if (pipelines_[leg]) pool_->give(route_->legs[leg].mode, std::move(pipelines_[leg]));
        }
    }

    TranslationSession::Result translate(const std::vector<TranslationSession::Request>& requests,
                                         const CancellationToken* cancel) override {
        TranslationSession::Result result;
        if (!route_) {
            result.error =
                "Translation from " + directionText(source_, target_) + " is not supported";
            return result;
        }
        // Every leg is checked before any text is sent: a route is usable only as a whole.
        std::vector<std::vector<ApertiumStage>> legStages;
        for (const auto& leg : route_->legs) {
            ModeFileState state;
            std::string detail;
            auto stages = prepareStages(pool_->configuration, leg, state, &detail);
            if (!stages) {
                result.error = state == ModeFileState::absent
                                   ? "The language pair " + directionText(source_, target_) +
                                         " is not installed"
                                   : "The language pair " + directionText(source_, target_) +
                                         " cannot be used (" + detail + ")";
                return result;
            }
            legStages.push_back(std::move(*stages));
        }
        if (requests.empty()) return result;

        std::vector<std::string> texts;
        texts.reserve(requests.size());
        for (const auto& request : requests) texts.push_back(request.sourceText);
        for (size_t leg = 0; leg < legStages.size(); ++leg) {
            // The Serbo-Croatian direction reads Latin script only.
            if (route_->legs[leg].source == kSerboCroatian) {
                for (std::string& text : texts) text = SerbianLatin::fromCyrillic(text);
            }
            std::string error;
            auto answers = runLeg(leg, legStages[leg], texts, cancel, error);
            if (!answers) return failure(std::move(error));
            texts = std::move(*answers);
        }
        for (size_t i = 0; i < requests.size(); ++i) {
            result.responses.push_back(
                {requests[i].sourceText, std::move(texts[i]), requests[i].clientIdentifier});
        }
        return result;
    }

  private:
    static TranslationSession::Result failure(std::string error) {
        TranslationSession::Result result;
        result.error = std::move(error);
        return result;
    }

    // One answer per text from the leg's pipeline, or none with `error` set.
    std::optional<std::vector<std::string>> runLeg(size_t leg,
                                                   const std::vector<ApertiumStage>& stages,
                                                   const std::vector<std::string>& texts,
                                                   const CancellationToken* cancel,
                                                   std::string& error) {
        const std::string& mode = route_->legs[leg].mode;
        auto& pipeline = pipelines_[leg];
        std::vector<std::string> answers;
        answers.reserve(texts.size());
        bool restarted = false;
        while (answers.size() < texts.size()) {
            if (cancel && cancel->isCancelled()) {
                error = "Translation was cancelled";
                return std::nullopt;
            }
            if (!pipeline) {
                pipeline = pool_->take(mode);
                if (!pipeline) {
                    std::string detail;
                    auto process = ApertiumPipeline::start(stages, &detail);
                    if (!process) {
                        error = "The translation engine could not start: " + detail;
                        return std::nullopt;
                    }
                    pool_->started.fetch_add(1);
                    pipeline = std::make_unique<WarmPipeline>();
                    pipeline->process = std::move(process);
                }
            }
            const uint64_t firstSequence = pipeline->nextSequence;
            std::vector<std::string> chunks;
            for (size_t i = answers.size(); i < texts.size(); ++i) {
                // A batch given up while its texts are being prepared stops between two of them
                // (its pipeline goes, as it does when a batch is given up while it runs).
                if (cancel && cancel->isCancelled()) {
                    pipeline.reset();
                    error = "Translation was cancelled";
                    return std::nullopt;
                }
                chunks.push_back(ApertiumStream::encode(texts[i], pipeline->nextSequence++));
            }
            auto exchange =
                pipeline->process->exchange(chunks, pool_->configuration.stallSeconds, cancel);
            bool inStep = true;
            for (size_t i = 0; i < exchange.answers.size(); ++i) {
                // What the leg could not generate, or a pair it emptied, never goes on.
                auto text = ApertiumStream::decode(
                    ApertiumAnswer::removeAnalysisTags(exchange.answers[i]), firstSequence + i);
                if (!text) {
                    inStep = false;
                    break;
                }
                answers.push_back(
                    ApertiumAnswer::dropEmptiedMarkerPairs(*text, texts[answers.size()]));
            }
            if (!inStep) {
                pipeline->process->stop();
                exchange.ending = ApertiumPipeline::Ending::died;
            }
            switch (exchange.ending) {
                case ApertiumPipeline::Ending::answered:
                    break;
                case ApertiumPipeline::Ending::cancelled:
                    pipeline.reset();
                    error = "Translation was cancelled";
                    return std::nullopt;
                case ApertiumPipeline::Ending::stalled:
                    pipeline.reset();
                    error = "The translation engine stopped answering";
                    return std::nullopt;
                case ApertiumPipeline::Ending::died:
                    pipeline.reset();
                    // One fresh pipeline for the texts still unanswered; a text that brings the
                    // engine down twice fails the batch.
                    if (restarted) {
                        error = "The translation engine stopped unexpectedly";
                        return std::nullopt;
                    }
                    restarted = true;
                    break;
            }
        }
        return answers;
    }

    std::shared_ptr<ApertiumTranslationService::Pool> pool_;
    std::optional<ApertiumRoute> route_;
    std::string source_;
    std::string target_;
    std::vector<std::unique_ptr<WarmPipeline>> pipelines_;  // one per leg
};

}  // namespace

ApertiumTranslationService::ApertiumTranslationService()
    : ApertiumTranslationService(Configuration{}) {}

ApertiumTranslationService::ApertiumTranslationService(Configuration configuration)
    : pool_(std::make_shared<Pool>(std::move(configuration))) {}

ApertiumTranslationService::~ApertiumTranslationService() {
    pool_->stopAll();
}

namespace {

bool everyLegInstalled(const ApertiumTranslationService::Configuration& configuration,
                       const ApertiumRoute& route) {
    for (const auto& leg : route.legs) {
        ModeFileState state;
        if (!prepareStages(configuration, leg, state, nullptr)) return false;
    }
    return true;
}

// The way a translation takes: the table's preferred one when it is installed, else the first
// other way whose every leg is installed (a direction this computer has through another
// language serves as well as a direct one it lacks), else the preferred one again, whose packs
// are then the ones to download.
std::optional<ApertiumRoute> chosenRoute(
    const ApertiumTranslationService::Configuration& configuration, const std::string& source,
    const std::string& target) {
    auto ways = ApertiumCatalogue::routes(source, target);
    if (ways.empty()) return std::nullopt;
    for (const auto& way : ways) {
        if (everyLegInstalled(configuration, way)) return way;
    }
    return std::move(ways.front());
}

}  // namespace

LanguageAvailability::Status ApertiumTranslationService::status(const std::string& source,
                                                                const std::string& target,
                                                                std::optional<Strategy>) {
    auto route = chosenRoute(pool_->configuration, source, target);
    if (!route) return LanguageAvailability::Status::unsupported;
    // Installed when every leg is; supported while a leg's pack is missing; a leg that is
    // present but unusable makes the whole route unusable.
    bool missing = false;
    for (const auto& leg : route->legs) {
        ModeFileState state;
        if (prepareStages(pool_->configuration, leg, state, nullptr)) continue;
        if (state != ModeFileState::absent) return LanguageAvailability::Status::unsupported;
        missing = true;
    }
    return missing ? LanguageAvailability::Status::supported
                   : LanguageAvailability::Status::installed;
}

std::unique_ptr<TranslationServiceSession> ApertiumTranslationService::makeSession(
    const std::string& source, const std::string& target, std::optional<Strategy>) {
    return std::make_unique<ApertiumSession>(
        pool_, chosenRoute(pool_->configuration, source, target), source, target);
}

std::vector<TranslationLeg> ApertiumTranslationService::route(const std::string& source,
                                                              const std::string& target) const {
    std::vector<TranslationLeg> legs;
    if (auto route = chosenRoute(pool_->configuration, source, target)) {
        for (const auto& leg : route->legs) legs.push_back({leg.source, leg.target, leg.package});
    }
    return legs;
}

std::vector<std::string> ApertiumTranslationService::sourcesReaching(
    const std::string& target) const {
    return ApertiumCatalogue::sourcesReaching(target);
}

std::vector<std::string> ApertiumTranslationService::languages() const {
    return ApertiumCatalogue::languages();
}

std::vector<std::string> ApertiumTranslationService::baseLanguages() const {
    // The table's own codes, without the other spellings that only select its rows.
    std::vector<std::string> codes;
    for (const auto& row : ApertiumCatalogue::pairs()) {
        codes.push_back(row.source);
        codes.push_back(row.target);
    }
    std::sort(codes.begin(), codes.end());
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    std::erase_if(codes, [](const std::string& code) {
        return ApertiumCatalogue::sourcesReaching(code).empty();
    });
    return codes;
}

LanguageAvailability::Status ApertiumTranslationService::legStatus(const TranslationLeg& leg) {
    auto row = ApertiumCatalogue::pair(leg.source, leg.target);
    if (!row || row->package != leg.package) return LanguageAvailability::Status::unsupported;
    ModeFileState state;
    if (prepareStages(pool_->configuration, *row, state, nullptr))
        return LanguageAvailability::Status::installed;
    return state == ModeFileState::absent ? LanguageAvailability::Status::supported
                                          : LanguageAvailability::Status::unsupported;
}

bool ApertiumTranslationService::isLanguagePack(const std::string& package) const {
    return ApertiumCatalogue::isKnownPackage(package);
}

namespace {

// The options under which lt-proc analyses (its default job): null flush, the dictionary's own
// case, compounds. Any other option makes a stage that generates, transfers or post-generates.
bool isAnalyser(const ApertiumStage& stage) {
    if (stage.argv.empty() || std::filesystem::path(stage.argv[0]).filename() != "lt-proc") {
        return false;
    }
    for (size_t i = 1; i < stage.argv.size(); ++i) {
        const std::string& word = stage.argv[i];
        if (word.empty() || word[0] != '-') continue;
        if (word != "-z" && word != "-w" && word != "-e" && word != "-a") return false;
    }
    return true;
}

// The pool's key of a direction's analysers, apart from its whole pipelines.
std::string analyserKey(const std::string& mode) {
    return mode + " analyser";
}

}  // namespace

std::optional<std::vector<TextAnalysis>> ApertiumTranslationService::analyse(
    const std::string& source, const std::string& target, const std::vector<std::string>& texts,
    const CancellationToken* cancel) {
    auto route = chosenRoute(pool_->configuration, source, target);
    if (!route) return std::nullopt;
    const ApertiumPair& leg = route->legs.front();
    ModeFileState state;
    auto stages = prepareStages(pool_->configuration, leg, state, nullptr);
    if (!stages || stages->empty() || !isAnalyser(stages->front())) return std::nullopt;
    if (texts.empty()) return std::vector<TextAnalysis>{};

    // One reading at a time per direction. A reading that starts while the analyser is still
    // starting, or still reading an answer its caller gave up on, waits for it rather than start
    // another: on a busy machine two would only slow each other down.
    const std::string key = analyserKey(leg.mode);
    if (!pool_->awaitAnalyser(key, cancel)) return std::nullopt;
    auto analyses = readWith(key, stages->front(), leg.source == kSerboCroatian, texts);
    pool_->releaseAnalyser(key);
    // A caller that stopped waiting gets nothing; the analyser it warmed serves the next one.
    if (cancel && cancel->isCancelled()) return std::nullopt;
    return analyses;
}

std::optional<std::vector<TextAnalysis>> ApertiumTranslationService::readWith(
    const std::string& key, const ApertiumStage& analyser, bool serboCroatian,
    const std::vector<std::string>& texts) {
    auto pipeline = pool_->take(key);
    if (!pipeline) {
        auto process = ApertiumPipeline::start({analyser}, nullptr);
        if (!process) return std::nullopt;
        pool_->started.fetch_add(1);
        pipeline = std::make_unique<WarmPipeline>();
        pipeline->process = std::move(process);
    }
    const uint64_t firstSequence = pipeline->nextSequence;
    std::vector<std::string> chunks;
    for (const std::string& text : texts) {
        // The Serbo-Croatian dictionary reads Latin script only, as its translation does.
        const std::string readable = serboCroatian ? SerbianLatin::fromCyrillic(text) : text;
        chunks.push_back(ApertiumStream::encode(readable, pipeline->nextSequence++));
    }
    // Never cancelled: an analyser that starts slowly, or answers after its caller gave up, is
    // kept for the next reading, its late answer read and set aside, as long as it moves.
    auto exchange = pipeline->process->exchange(chunks, pool_->configuration.stallSeconds);
    if (exchange.ending != ApertiumPipeline::Ending::answered ||
        exchange.answers.size() != texts.size()) {
        return std::nullopt;  // the pipeline goes with it
    }
    std::vector<TextAnalysis> analyses;
    for (size_t i = 0; i < exchange.answers.size(); ++i) {
        auto words = ApertiumAnalysis::decode(exchange.answers[i], firstSequence + i);
        if (!words) return std::nullopt;  // out of step: never trusted again
        analyses.push_back(std::move(*words));
    }
    pool_->give(key, std::move(pipeline));
    return analyses;
}

std::optional<std::vector<ApertiumStage>> ApertiumTranslationService::pipelineStages(
    const ApertiumPair& pair, std::string* error) const {
    ModeFileState state;
    return prepareStages(pool_->configuration, pair, state, error);
}

size_t ApertiumTranslationService::idlePipelineCount() const {
    return pool_->idleCount();
}

size_t ApertiumTranslationService::pipelinesStarted() const {
    return pool_->started.load();
}

void ApertiumTranslationService::stopIdlePipelines() {
    pool_->stopAll();
}

}  // namespace tolvane
