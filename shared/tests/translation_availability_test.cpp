/*
 * Checks how the availability of language pairs is settled: a first pass asks a provider about
 * each pair, and pairs answered `supported` are asked again after each delay until they change or
 * the delays run out. Changes found on the way end up in one log line. A scripted provider
 * supplies the answers and counts the asks, a fake clock measures the waits, and a log capture
 * holds the line. The blocking form runs on a clock that advances itself, while cancellation
 * during a wait and the callback form use a clock moved by hand, where a test first waits for a
 * pending timer and then advances or cancels. The last tests use the default provider, which goes
 * through the shared translation service.
 */
#include "shared/translation_availability.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/foundation/logger.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/testing/temp_home.h"
#include "platform/translation/apertium_translation_service.h"
#include "platform/translation/testing/fake_translation_service.h"
#include "platform/translation/translation_service.h"

namespace tolvane {
namespace {

using Status = TranslationAvailability::Status;
using TranslationAvailability::LanguagePair;

// Serves both as the text to search the captured log for and as the start of the whole expected
// message, so the pair list must follow it directly.
constexpr const char* kFlicker = "Availability flickered: first reported not downloaded, then ";

// Answers from a script per pair (the last answer repeats) and counts the asks.
class ScriptedProvider {
  public:
    // Replaces the answers of a pair but not its position, so a pair scripted again after some
    // asks would go on from where it was. The tests script each pair once per provider.
    void script(const std::string& source, const std::string& target, std::vector<Status> answers) {
        scripts_[{source, target}] = std::move(answers);
    }
    // The returned function keeps a pointer to this object, which must therefore outlive every
    // check that uses it. The lock is there because the asynchronous checks ask from background
    // threads, many of them at once.
    TranslationAvailability::StatusProvider provider() {
        return [this](const std::string& source, const std::string& target) {
            std::lock_guard lock(mutex_);
            asks_.emplace_back(source, target);
            // The ask is recorded first, so the count passed on includes it. The hook runs with
            // the mutex held and must not ask the provider itself, as the mutex is not recursive.
            if (onAsk) onAsk(source, target, asks_.size());
            auto& answers = scripts_.at({source, target});
            auto& next = positions_[{source, target}];
            // With two answers, positions 0, 1 and 2 read indexes 0, 1 and 1. A script needs at
            // least one answer, because size() - 1 would wrap round on an empty list, and a pair
            // without a script makes at() throw above.
            Status answer = answers[std::min(next, answers.size() - 1)];
            ++next;
            return answer;
        };
    }
    // Takes no lock, so read it only while no check is asking: after a blocking call has returned,
    // or once the timers of the started checks are pending.
    size_t asks() const { return asks_.size(); }
    std::function<void(const std::string&, const std::string&, size_t)> onAsk;

  private:
    std::mutex mutex_;
    std::map<std::pair<std::string, std::string>, std::vector<Status>> scripts_;
    std::map<std::pair<std::string, std::string>, size_t> positions_;
    std::vector<std::pair<std::string, std::string>> asks_;
};

class TranslationAvailabilityTest : public ::testing::Test {
  protected:
    // With auto-advance a blocking wait moves the fake time on by itself, so the tests can check
    // for 4 seconds waited without spending them.
    TranslationAvailabilityTest() { clock_->setAutoAdvance(true); }

    // Fake seconds on the fixture's own clock. Tests that create a manual clock compare that
    // clock's times instead, since this one does not follow it.
    double elapsed() const {
        return std::chrono::duration<double>(clock_->monotonicNow() - start_).count();
    }
    std::vector<std::string> flickerLines() const {
        std::vector<std::string> lines;
        for (const auto& record : capture_.matching(kFlicker)) lines.push_back(record.message);
        return lines;
    }

    test_support::TemporaryHome home_;
    LogCapture capture_;
    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    // Reads clock_ and so must be declared after it, as members are initialised in the order of
    // declaration. A test that runs several checks sets it again before each.
    MonotonicTime start_ = clock_->monotonicNow();
};

TEST_F(TranslationAvailabilityTest, SettlesOnePairWithTheDefaultDelays) {
    // Stands for a status outside the named ones. It settles a pair like any answer other than
    // `supported`, and the log calls it unknown.
    const auto other = static_cast<Status>(7);
    struct Case {
        std::vector<Status> answers;
        Status expected;
        size_t asks;
        double waited;
        std::string logged;  // empty: no line
    };
    // Only `supported` is asked again. With delays of 1 and 3 seconds the asks fall at 0, 1 and 4
    // seconds, so a change at the second ask has waited 1 and one at the third has waited 4. A
    // pair that is still `supported` at the end did not change and leaves no line.
    const std::vector<Case> cases = {
        {{Status::installed}, Status::installed, 1, 0, ""},
        {{Status::unsupported}, Status::unsupported, 1, 0, ""},
        {{other}, other, 1, 0, ""},
        {{Status::supported, Status::installed}, Status::installed, 2, 1, "es->en:installed"},
        {{Status::supported, Status::unsupported}, Status::unsupported, 2, 1, "es->en:unsupported"},
        {{Status::supported, other}, other, 2, 1, "es->en:unknown"},
        {{Status::supported, Status::supported, Status::installed},
         Status::installed,
         3,
         4,
         "es->en:installed"},
        {{Status::supported}, Status::supported, 3, 4, ""},
    };
    for (const auto& c : cases) {
        ScriptedProvider scripted;
        scripted.script("es", "en", c.answers);
        // The capture and the clock are shared by all cases, so the old lines and the time already
        // spent must be dropped before each one.
        capture_.clear();
        start_ = clock_->monotonicNow();
        Status answer = TranslationAvailability::status(
            "es", "en", TranslationAvailability::defaultRecheckDelays(), scripted.provider(),
            nullptr, clock_);
        const std::string label = TranslationAvailability::statusLabel(c.expected);
        EXPECT_EQ(answer, c.expected) << label;
        EXPECT_EQ(scripted.asks(), c.asks) << label;
        EXPECT_DOUBLE_EQ(elapsed(), c.waited) << label;
        if (c.logged.empty()) {
            EXPECT_TRUE(flickerLines().empty()) << label;
        } else {
            EXPECT_EQ(flickerLines(), std::vector<std::string>{kFlicker + c.logged}) << label;
        }
    }
}

TEST_F(TranslationAvailabilityTest, TheFlickerLineIsPublicAtTheDefaultLevel) {
    ScriptedProvider scripted;
    scripted.script("es", "en", {Status::supported, Status::installed});
    TranslationAvailability::status("es", "en", {1.0, 3.0}, scripted.provider(), nullptr, clock_);
    auto records = capture_.matching(kFlicker);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].subsystem, "app.tolvane.mac.Shared");
    EXPECT_EQ(records[0].category, "TranslationAvailability");
    EXPECT_EQ(records[0].level, LogLevel::defaultLevel);
    // The pair and its new status must be readable in the message.
    EXPECT_EQ(records[0].message, std::string(kFlicker) + "es->en:installed");  // not redacted
}

TEST_F(TranslationAvailabilityTest, PairsChangingInDifferentPassesShareOneLineInOrderFound) {
    ScriptedProvider scripted;
    scripted.script("pt-BR", "en-US", {Status::supported, Status::supported, Status::unsupported});
    scripted.script("es-ES", "en", {Status::supported, Status::installed});
    scripted.script("fr", "en", {Status::installed});
    // The map has no fixed order, so the order in the line has to come from the passes: the early
    // pair changes at 1 second and the late one at 4, which puts es->en before pt->en. The settled
    // pair never changes and is left out.
    std::unordered_map<std::string, LanguagePair> pairs = {
        {"late", {"pt-BR", "en-US"}}, {"early", {"es-ES", "en"}}, {"settled", {"fr", "en"}}};
    auto result =
        TranslationAvailability::statuses(pairs, {1.0, 3.0}, scripted.provider(), nullptr, clock_);
    EXPECT_EQ(result.size(), 3u);
    EXPECT_EQ(result.at("late"), Status::unsupported);
    EXPECT_EQ(result.at("early"), Status::installed);
    EXPECT_EQ(result.at("settled"), Status::installed);
    EXPECT_EQ(scripted.asks(), 3u + 2u + 1u);  // first pass, first re-check, second re-check
    EXPECT_DOUBLE_EQ(elapsed(), 4.0);
    // Languages appear as their minimal identifiers.
    EXPECT_EQ(flickerLines(), std::vector<std::string>{std::string(kFlicker) +
                                                       "es->en:installed,pt->en:unsupported"});
}

TEST_F(TranslationAvailabilityTest, NothingToWaitForMeansNoWait) {
    ScriptedProvider scripted;
    scripted.script("es", "en", {Status::supported, Status::installed});
    scripted.script("de", "en", {Status::installed});

    // An empty map: no ask, no wait, no line.
    std::unordered_map<std::string, LanguagePair> none;
    EXPECT_TRUE(
        TranslationAvailability::statuses(none, {1.0, 3.0}, scripted.provider(), nullptr, clock_)
            .empty());
    EXPECT_EQ(scripted.asks(), 0u);

    // No delays: the first answers as they came, even `supported`.
    EXPECT_EQ(TranslationAvailability::status("es", "en", {}, scripted.provider(), nullptr, clock_),
              Status::supported);
    EXPECT_EQ(scripted.asks(), 1u);

    // Nothing pending after the first pass.
    EXPECT_EQ(TranslationAvailability::status("de", "en", {1.0, 3.0}, scripted.provider(), nullptr,
                                              clock_),
              Status::installed);
    EXPECT_EQ(elapsed(), 0.0);
    EXPECT_TRUE(flickerLines().empty());
    // The clock advances by itself, so a timer left behind would not show in the elapsed time
    // alone.
    EXPECT_EQ(clock_->pendingTimers(), 0u);
}

TEST_F(TranslationAvailabilityTest, TheBridgeDelayRechecksOnceAfterAShortWait) {
    ScriptedProvider scripted;
    scripted.script("es", "en", {Status::supported, Status::installed});
    EXPECT_EQ(
        TranslationAvailability::status("es", "en", {0.3}, scripted.provider(), nullptr, clock_),
        Status::installed);
    EXPECT_EQ(scripted.asks(), 2u);
    // 0.3 has no exact binary form and may be rounded on its way through the clock, hence the
    // tolerance.
    EXPECT_NEAR(elapsed(), 0.3, 1e-9);
}

TEST_F(TranslationAvailabilityTest, CancellationDuringTheFirstWaitEndsItAtOnceWithTheFirstAnswers) {
    auto manual = std::make_shared<FakeClock>();  // time moves only when told
    ScriptedProvider scripted;
    scripted.script("es", "en", {Status::supported, Status::installed});
    CancellationToken token;
    // Starts at -1 so that a missing answer cannot pass for `supported`. It is atomic because the
    // caller thread writes it.
    std::atomic<int> answer{-1};
    const auto before = manual->monotonicNow();
    // The blocking form holds its thread during the wait, so it needs a thread of its own while
    // the test cancels from this one. The locals it captures stay valid because the test joins it
    // before they go.
    std::thread caller([&] {
        answer = static_cast<int>(TranslationAvailability::status(
            "es", "en", {1.0, 3.0}, scripted.provider(), &token, manual));
    });
    while (manual->pendingTimers() == 0) std::this_thread::yield();  // the caller is in its wait
    // Cancelling only after the timer is pending makes sure that the wait itself is interrupted,
    // and not a check that has yet to reach it.
    token.cancel();
    caller.join();
    EXPECT_EQ(answer.load(), static_cast<int>(Status::supported));
    EXPECT_EQ(scripted.asks(), 1u);
    // Time has not moved, so it was the token that ended the wait. The scripted `installed` is
    // never asked for.
    EXPECT_EQ(manual->monotonicNow(), before);
    EXPECT_TRUE(flickerLines().empty());
}

TEST_F(TranslationAvailabilityTest, CancellationKeepsTheChangesFoundBeforeIt) {
    ScriptedProvider scripted;
    scripted.script("es", "en", {Status::supported, Status::installed});
    scripted.script("pt", "en", {Status::supported});
    CancellationToken token;
    // The task is cancelled while the first re-check pass runs: that pass finishes, no further
    // wait or ask follows.
    scripted.onAsk = [&](const std::string&, const std::string&, size_t count) {
        // Asks 1 and 2 are the first pass, so ask 3 is the first of the re-check. The pass still
        // makes ask 4, which gives the total of four, and the 3 second wait is skipped, which
        // leaves 1 second elapsed.
        if (count == 3) token.cancel();
    };
    std::unordered_map<int, LanguagePair> pairs = {{1, {"es", "en"}}, {2, {"pt", "en"}}};
    auto result =
        TranslationAvailability::statuses(pairs, {1.0, 3.0}, scripted.provider(), &token, clock_);
    EXPECT_EQ(result.at(1), Status::installed);
    EXPECT_EQ(result.at(2), Status::supported);
    EXPECT_EQ(scripted.asks(), 4u);
    EXPECT_DOUBLE_EQ(elapsed(), 1.0);
    EXPECT_EQ(flickerLines(), std::vector<std::string>{std::string(kFlicker) + "es->en:installed"});
}

TEST_F(TranslationAvailabilityTest, TheFirstPassIsNeverCutShort) {
    ScriptedProvider scripted;
    scripted.script("es", "en", {Status::supported, Status::installed});
    scripted.script("pt", "en", {Status::supported, Status::installed});
    CancellationToken token;
    // Cancelled before the call, yet both pairs are asked once, so the result has an entry for
    // each key. The re-check that would have found `installed` does not take place.
    token.cancel();
    std::unordered_map<int, LanguagePair> pairs = {{1, {"es", "en"}}, {2, {"pt", "en"}}};
    auto result =
        TranslationAvailability::statuses(pairs, {1.0, 3.0}, scripted.provider(), &token, clock_);
    EXPECT_EQ(result.size(), 2u);
    EXPECT_EQ(scripted.asks(), 2u);
    EXPECT_EQ(result.at(1), Status::supported);
    EXPECT_EQ(elapsed(), 0.0);
}

// --- the asynchronous form ---

// Drains the main queue, as the event loop would, until `done` holds.
template <class Done>
void drainMainQueueUntil(Done done) {
    // Yields between drains so that background threads get to post their answers. There is no time
    // limit: an answer that never arrives shows as a test that hangs.
    while (!done()) {
        MainQueue::drain();
        std::this_thread::yield();
    }
}

TEST_F(TranslationAvailabilityTest, TheAsynchronousCheckAnswersOnTheCallersQueueAfterItsWait) {
    auto manual = std::make_shared<FakeClock>();  // time moves only when told
    ScriptedProvider scripted;
    scripted.script("es", "en", {Status::supported, Status::installed});
    // Neither this nor the flag needs a lock, as the callback runs on this thread, inside a drain.
    std::optional<Status> answer;
    bool onMainThread = false;
    TranslationAvailability::status(
        "es", "en", {1.0, 3.0}, scripted.provider(), MainQueue::queue(),
        [&](Status status) {
            answer = status;
            onMainThread = MainQueue::isMainThread();
        },
        {}, manual);
    // The call has returned; the first pass ran in the background and a timer now waits.
    while (manual->pendingTimers() == 0) std::this_thread::yield();
    // The main queue has nothing to run, so no early answer was posted for the first pass,
    // although it already has a status.
    EXPECT_EQ(MainQueue::drain(), 0u);
    EXPECT_FALSE(answer);
    EXPECT_EQ(scripted.asks(), 1u);

    // Fires just the first delay. The re-check asks in the background, finds `installed` and posts
    // the answer, which the drain below then delivers.
    manual->advance(1.0);
    drainMainQueueUntil([&] { return answer.has_value(); });
    EXPECT_EQ(*answer, Status::installed);
    EXPECT_TRUE(onMainThread);
    EXPECT_EQ(scripted.asks(), 2u);
    EXPECT_EQ(manual->pendingTimers(), 0u) << "nothing pending: the second delay is not waited";
    EXPECT_EQ(flickerLines(), std::vector<std::string>{std::string(kFlicker) + "es->en:installed"});
}

// More checks wait at once than the background executor has threads: a check that slept on a
// thread would leave the later ones unstarted.
TEST_F(TranslationAvailabilityTest, WaitingChecksHoldNoThread) {
    constexpr int kChecks = 300;
    auto manual = std::make_shared<FakeClock>();
    ScriptedProvider scripted;
    scripted.script("es", "en", {Status::supported});
    std::unordered_map<int, LanguagePair> pairs = {{1, {"es", "en"}}};
    // A plain int will do, since all callbacks run on this thread while it drains the main queue.
    int answered = 0;
    for (int i = 0; i < kChecks; ++i) {
        TranslationAvailability::statuses<int>(
            pairs, {1.0}, scripted.provider(), MainQueue::queue(),
            [&](std::unordered_map<int, Status> result) {
                EXPECT_EQ(result.at(1), Status::supported);
                ++answered;
            },
            {}, manual);
    }
    while (manual->pendingTimers() < size_t(kChecks)) std::this_thread::yield();
    // Each check has finished its first pass and set its timer: 300 asks so far, and 600 after the
    // single re-check.
    EXPECT_EQ(scripted.asks(), size_t(kChecks));
    // Time may move only once all 300 timers are pending. A timer set after this step would count
    // from the later time and never fire, and the drain below would not end.
    manual->advance(1.0);
    drainMainQueueUntil([&] { return answered == kChecks; });
    EXPECT_EQ(scripted.asks(), size_t(2 * kChecks));
}

TEST_F(TranslationAvailabilityTest, CancellingTheAsynchronousCheckEndsItsWaitAtOnce) {
    auto manual = std::make_shared<FakeClock>();
    ScriptedProvider scripted;
    scripted.script("es", "en", {Status::supported, Status::installed});
    CancellationToken token;
    std::optional<Status> answer;
    const auto before = manual->monotonicNow();
    TranslationAvailability::status(
        "es", "en", {1.0, 3.0}, scripted.provider(), MainQueue::queue(),
        [&](Status status) { answer = status; }, token, manual);
    while (manual->pendingTimers() == 0) std::this_thread::yield();
    // A cancelled check still calls back, with the statuses of its first pass. A caller gets its
    // answer in either case and must not take silence as the sign of a cancel.
    token.cancel();
    drainMainQueueUntil([&] { return answer.has_value(); });
    EXPECT_EQ(*answer, Status::supported);
    EXPECT_EQ(scripted.asks(), 1u);
    EXPECT_EQ(manual->monotonicNow(), before);
    // The timer that no longer matters changes nothing when it fires.
    manual->advance(10.0);
    EXPECT_EQ(MainQueue::drain(), 0u);
    EXPECT_EQ(scripted.asks(), 1u);
}

TEST_F(TranslationAvailabilityTest, StatusOnceAsksOnceAndLogsNothing) {
    ScriptedProvider scripted;
    scripted.script("es", "en", {Status::supported, Status::installed});
    // The first answer stands, although the script has `installed` ready for a second ask.
    EXPECT_EQ(TranslationAvailability::statusOnce("es", "en", scripted.provider()),
              Status::supported);
    EXPECT_EQ(scripted.asks(), 1u);
    EXPECT_TRUE(flickerLines().empty());
}

TEST_F(TranslationAvailabilityTest, ConstantsAndLabels) {
    EXPECT_EQ(TranslationAvailability::defaultRecheckDelays(), (std::vector<double>{1.0, 3.0}));
    EXPECT_STREQ(TranslationAvailability::singlePairKey, "pair");
    EXPECT_STREQ(TranslationAvailability::statusLabel(Status::installed), "installed");
    // The label differs from the name of the enumerator, so log text must be matched against the
    // label.
    EXPECT_STREQ(TranslationAvailability::statusLabel(Status::supported), "notDownloaded");
    EXPECT_STREQ(TranslationAvailability::statusLabel(Status::unsupported), "unsupported");
    // A value outside the enumeration still gets a readable label, so a log line can be built from
    // it.
    EXPECT_STREQ(TranslationAvailability::statusLabel(static_cast<Status>(99)), "unknown");
}

TEST_F(TranslationAvailabilityTest, TheDefaultProviderAsksTheServiceForLowLatency) {
    auto fake = std::make_shared<testing::FakeTranslationService>();
    fake->setStatus("es", "en", Status::installed);
    fake->setStatus("en", "es", Status::supported);
    // The shared service belongs to the whole process. It must be in place before the asks below,
    // which go through the default provider.
    TranslationService::setShared(fake);

    const auto& provider = TranslationAvailability::defaultStatusProvider();
    EXPECT_EQ(provider("es", "en"), Status::installed);
    EXPECT_EQ(TranslationAvailability::statusOnce("en", "es"), Status::supported);
    // The fake was told nothing about this pair and reports it as unsupported.
    EXPECT_EQ(TranslationAvailability::statusOnce("xx", "en"), Status::unsupported);
    // Takes the fake out again, so that later tests in this process do not get its answers.
    TranslationService::setShared(std::make_shared<ApertiumTranslationService>());

    // One entry for each of the three asks above, whether made through the provider directly or
    // through statusOnce without one.
    EXPECT_EQ(fake->statusStrategies(), (std::vector<std::optional<TranslationSession::Strategy>>{
                                            TranslationSession::Strategy::lowLatency,
                                            TranslationSession::Strategy::lowLatency,
                                            TranslationSession::Strategy::lowLatency}));
}

TEST_F(TranslationAvailabilityTest, TheDefaultProviderReadsTheRealEngine) {
    // The result depends on what the machine has installed, so the test is skipped where the
    // Spanish to English mode file is absent.
    if (!std::filesystem::exists("/usr/share/apertium/modes/spa-eng.mode"))
        GTEST_SKIP() << "no apertium-eng-spa";
    TranslationService::setShared(std::make_shared<ApertiumTranslationService>());
    EXPECT_EQ(
        TranslationAvailability::status(
            "es", "en", {}, TranslationAvailability::defaultStatusProvider(), nullptr, clock_),
        Status::installed);
    EXPECT_EQ(TranslationAvailability::statusOnce("en", "de"), Status::unsupported);
}

}  // namespace
}  // namespace tolvane
