#pragma once

// A scriptable translation service for tests of every folder: answers for pair availability,
// translations made by a function, delays on a (fake) clock, a gate that holds a batch until the
// test releases it, reordered or missing responses, odd client identifiers and failures. Install
// it with TranslationService::setShared() or pass it where a service is taken.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/cancellation.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "platform/translation/translation_service.h"

namespace tolvane::testing {

class FakeTranslationService final : public TranslationService {
  public:
    using Status = LanguageAvailability::Status;
    using TextFunction = std::function<std::string(
        const std::string& text, const std::string& source, const std::string& target)>;

    struct Batch {
        std::string source;
        std::string target;
        std::vector<TranslationSession::Request> requests;
    };

    // Delays are waited on `clock` (the shared clock when null).
    explicit FakeTranslationService(std::shared_ptr<Clock> clock = nullptr)
        : state_(std::make_shared<State>()) {
        state_->clock = std::move(clock);
    }

    // --- availability ---------------------------------------------------------------------

    // The answers for a pair, one per ask; the last one repeats.
    void setStatus(const std::string& source, const std::string& target,
                   std::vector<Status> answers) {
        std::lock_guard lock(state_->mutex);
        state_->statuses[{source, target}] = {std::move(answers), 0};
    }
    void setStatus(const std::string& source, const std::string& target, Status answer) {
        setStatus(source, target, std::vector<Status>{answer});
    }
    void setDefaultStatus(Status status) {
        std::lock_guard lock(state_->mutex);
        state_->defaultStatus = status;
    }
    std::vector<std::pair<std::string, std::string>> statusAsks() const {
        std::lock_guard lock(state_->mutex);
        return state_->statusAsks;
    }
    std::vector<std::optional<TranslationSession::Strategy>> statusStrategies() const {
        std::lock_guard lock(state_->mutex);
        return state_->strategies;
    }

    // --- languages and routes ----------------------------------------------------------------

    // Routes, languages and language packs are answered as `catalogue` answers them (a real
    // engine's table, say); without one the fake knows no language and no route.
    void setCatalogue(std::shared_ptr<const TranslationService> catalogue) {
        std::lock_guard lock(state_->mutex);
        state_->catalogue = std::move(catalogue);
    }

    // --- translation ----------------------------------------------------------------------

    // How a text is translated; by default it is upper-cased (ASCII letters).
    void setTextFunction(TextFunction function) {
        std::lock_guard lock(state_->mutex);
        state_->text = std::move(function);
    }
    // Each batch waits this long on the clock before it answers (a cancellation ends the wait).
    void setDelay(double seconds) {
        std::lock_guard lock(state_->mutex);
        state_->delay = seconds;
    }
    // Each batch waits until release() (or its cancellation) before it answers.
    void setHold(bool hold) {
        std::lock_guard lock(state_->mutex);
        state_->hold = hold;
        state_->released = false;
    }
    void release() {
        {
            std::lock_guard lock(state_->mutex);
            state_->released = true;
        }
        state_->changed.notify_all();
    }
    // A service that completes its work even after its caller cancelled it.
    void setIgnoresCancellation(bool ignores) {
        std::lock_guard lock(state_->mutex);
        state_->ignoresCancellation = ignores;
    }
    void setReverseOrder(bool reverse) {
        std::lock_guard lock(state_->mutex);
        state_->reverse = reverse;
    }
    // Responses for these request indexes are left out.
    void setDroppedIndexes(std::set<size_t> indexes) {
        std::lock_guard lock(state_->mutex);
        state_->dropped = std::move(indexes);
    }
    // The client identifier sent back for a request index (none: the response carries none).
    void setIdentifier(size_t index, std::optional<std::string> identifier) {
        std::lock_guard lock(state_->mutex);
        state_->identifiers[index] = std::move(identifier);
    }
    // Every batch fails with this description.
    void setError(std::optional<std::string> error) {
        std::lock_guard lock(state_->mutex);
        state_->error = std::move(error);
    }

    std::vector<Batch> batches() const {
        std::lock_guard lock(state_->mutex);
        return state_->batches;
    }
    size_t finishedBatches() const {
        std::lock_guard lock(state_->mutex);
        return state_->finished;
    }
    size_t cancelledBatches() const {
        std::lock_guard lock(state_->mutex);
        return state_->cancelled;
    }
    // Waits (real time, bounded) until `count` batches have reached the service.
    bool waitForBatches(size_t count,
                        std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, limit,
                                        [&] { return state_->batches.size() >= count; });
    }
    // Waits (real time, bounded) until `count` batches have finished, so that a test can show
    // that no worker stays blocked after its caller gave up.
    bool waitForFinishedBatches(size_t count,
                                std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        std::unique_lock lock(state_->mutex);
        return state_->changed.wait_for(lock, limit, [&] { return state_->finished >= count; });
    }

    // --- analysis ---------------------------------------------------------------------------

    // The readings of words as written; a word not listed is one the dictionary does not know.
    // Until a dictionary is given the fake has no analysis (analyse answers none).
    void setDictionary(std::map<std::string, std::vector<WordReading>> dictionary) {
        std::lock_guard lock(state_->mutex);
        state_->dictionary = std::move(dictionary);
    }
    // Each analysis waits this long on the clock first; a cancellation ends it with none.
    void setAnalysisDelay(double seconds) {
        std::lock_guard lock(state_->mutex);
        state_->analysisDelay = seconds;
    }
    // The texts of every analysis asked for, in order.
    std::vector<std::vector<std::string>> analysisAsks() const {
        std::lock_guard lock(state_->mutex);
        return state_->analysisAsks;
    }

    // --- TranslationService -----------------------------------------------------------------

    // Words split at spaces, the marks after them (",", ".", "!", "?", ";", ":") left out.
    std::optional<std::vector<TextAnalysis>> analyse(const std::string&, const std::string&,
                                                     const std::vector<std::string>& texts,
                                                     const CancellationToken* cancel) override {
        double delay;
        {
            std::lock_guard lock(state_->mutex);
            state_->analysisAsks.push_back(texts);
            if (!state_->dictionary) return std::nullopt;
            delay = state_->analysisDelay;
        }
        if (delay > 0 && !sleepFor(delay, cancel, state_->clock)) return std::nullopt;
        std::lock_guard lock(state_->mutex);
        std::vector<TextAnalysis> analyses;
        for (const std::string& text : texts) {
            TextAnalysis words;
            size_t pos = 0;
            while (pos < text.size()) {
                size_t end = text.find(' ', pos);
                if (end == std::string::npos) end = text.size();
                std::string word = text.substr(pos, end - pos);
                pos = end + 1;
                while (!word.empty() &&
                       std::string_view(",.!?;:").find(word.back()) != std::string_view::npos) {
                    word.pop_back();
                }
                if (word.empty()) continue;
                auto found = state_->dictionary->find(word);
                words.push_back({word, found == state_->dictionary->end()
                                           ? std::vector<WordReading>{}
                                           : found->second});
            }
            analyses.push_back(std::move(words));
        }
        return analyses;
    }

    Status status(const std::string& source, const std::string& target,
                  std::optional<Strategy> strategy) override {
        std::lock_guard lock(state_->mutex);
        state_->statusAsks.emplace_back(source, target);
        state_->strategies.push_back(strategy);
        auto it = state_->statuses.find({source, target});
        if (it == state_->statuses.end()) return state_->defaultStatus;
        auto& [answers, next] = it->second;
        if (answers.empty()) return state_->defaultStatus;
        Status answer = answers[std::min(next, answers.size() - 1)];
        ++next;
        return answer;
    }

    std::unique_ptr<TranslationServiceSession> makeSession(const std::string& source,
                                                           const std::string& target,
                                                           std::optional<Strategy>) override {
        return std::make_unique<Session>(state_, source, target);
    }

    std::vector<TranslationLeg> route(const std::string& source,
                                      const std::string& target) const override {
        auto catalogue = this->catalogue();
        return catalogue ? catalogue->route(source, target) : std::vector<TranslationLeg>{};
    }
    std::vector<std::string> sourcesReaching(const std::string& target) const override {
        auto catalogue = this->catalogue();
        return catalogue ? catalogue->sourcesReaching(target) : std::vector<std::string>{};
    }
    std::vector<std::string> languages() const override {
        auto catalogue = this->catalogue();
        return catalogue ? catalogue->languages() : std::vector<std::string>{};
    }
    std::vector<std::string> baseLanguages() const override {
        auto catalogue = this->catalogue();
        return catalogue ? catalogue->baseLanguages() : std::vector<std::string>{};
    }
    bool isLanguagePack(const std::string& package) const override {
        auto catalogue = this->catalogue();
        return catalogue && catalogue->isLanguagePack(package);
    }

  private:
    std::shared_ptr<const TranslationService> catalogue() const {
        std::lock_guard lock(state_->mutex);
        return state_->catalogue;
    }

    struct State {
        mutable std::mutex mutex;
        mutable std::condition_variable changed;
        std::shared_ptr<Clock> clock;
        std::shared_ptr<const TranslationService> catalogue;
        std::map<std::pair<std::string, std::string>, std::pair<std::vector<Status>, size_t>>
            statuses;
        Status defaultStatus = Status::unsupported;
        std::vector<std::pair<std::string, std::string>> statusAsks;
        std::vector<std::optional<Strategy>> strategies;
        TextFunction text = [](const std::string& text, const std::string&, const std::string&) {
            std::string upper = text;
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            return upper;
        };
        double delay = 0;
        bool hold = false;
        bool released = false;
        bool reverse = false;
        bool ignoresCancellation = false;
        std::set<size_t> dropped;
        std::map<size_t, std::optional<std::string>> identifiers;
        std::optional<std::string> error;
        std::optional<std::map<std::string, std::vector<WordReading>>> dictionary;
        double analysisDelay = 0;
        std::vector<std::vector<std::string>> analysisAsks;
        std::vector<Batch> batches;
        size_t finished = 0;
        size_t cancelled = 0;
    };

    class Session final : public TranslationServiceSession {
      public:
        Session(std::shared_ptr<State> state, std::string source, std::string target)
            : state_(std::move(state)), source_(std::move(source)), target_(std::move(target)) {}

        TranslationSession::Result translate(
            const std::vector<TranslationSession::Request>& requests,
            const CancellationToken* cancel) override {
            State& s = *state_;
            double delay;
            bool hold;
            {
                std::lock_guard lock(s.mutex);
                s.batches.push_back({source_, target_, requests});
                delay = s.delay;
                hold = s.hold;
                if (s.ignoresCancellation) cancel = nullptr;
            }
            s.changed.notify_all();
            bool wasCancelled = false;
            if (delay > 0 && !sleepFor(delay, cancel, s.clock)) wasCancelled = true;
            if (hold && !wasCancelled) {
                size_t handler = 0;
                std::optional<CancellationToken> token;
                if (cancel) {
                    token = *cancel;
                    auto state = state_;
                    handler = token->onCancel([state] {
                        { std::lock_guard lock(state->mutex); }
                        state->changed.notify_all();
                    });
                }
                std::unique_lock lock(s.mutex);
                s.changed.wait(lock,
                               [&] { return s.released || (cancel && cancel->isCancelled()); });
                wasCancelled = !s.released;
                lock.unlock();
                if (token) token->removeHandler(handler);
            }
            TranslationSession::Result result;
            {
                std::lock_guard lock(s.mutex);
                if (wasCancelled) {
                    ++s.cancelled;
                    result.error = "cancelled";
                } else if (s.error) {
                    result.error = s.error;
                } else {
                    for (size_t i = 0; i < requests.size(); ++i) {
                        if (s.dropped.count(i)) continue;
                        std::optional<std::string> identifier = requests[i].clientIdentifier;
                        if (auto it = s.identifiers.find(i); it != s.identifiers.end())
                            identifier = it->second;
                        result.responses.push_back(
                            {requests[i].sourceText,
                             s.text(requests[i].sourceText, source_, target_), identifier});
                    }
                    if (s.reverse) std::reverse(result.responses.begin(), result.responses.end());
                }
                ++s.finished;
            }
            s.changed.notify_all();
            return result;
        }

      private:
        std::shared_ptr<State> state_;
        std::string source_;
        std::string target_;
    };

    std::shared_ptr<State> state_;
};

}  // namespace tolvane::testing
