/*
 * Drives LanguageDownloads through the life of a language pack download, from the first
 * availability ask to its end, with the clock, the asks and the usage events in the test's hands.
 * The usual path is track, answerAll, request and requestReturned, after which an availability
 * answer of installed makes the language ready. Asks wait in pending until a test answers them,
 * and queued work runs when MainQueue is drained, so a state is checked after the drain that leads
 * to it. Owners that list no codes use setTarget and start instead. Because anyDownloading() looks
 * across all live trackers, one left alive would affect later checks.
 */
#include "app/settings/language_downloads.h"

#include <gtest/gtest.h>

#include <functional>

#include "app/settings/tests/usage_event.h"

#include "platform/foundation/main_queue.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace {

using Answer = LanguageAvailability::Status;
using Status = LanguageDownloads::Status;

using Event = test_support::UsageEvent;

// Availability asks that wait until the test answers them.
class DownloadsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Runs whatever is still queued before this test's tracker exists, so that it cannot mix
        // with the work checked here.
        MainQueue::drain();
        LanguageDownloads::Services services;
        services.clock = clock;
        services.checkAvailability = [this](const std::string& source, const std::string& target,
                                            LanguageDownloads::AvailabilityAnswer answer) {
            // asked keeps the history of source and target pairs, while pending holds the
            // callbacks and shrinks as they are answered.
            asked.push_back(source + ">" + target);
            pending.emplace_back(source, std::move(answer));
        };
        services.track = [this](const std::string& name, const PropertyValue::Dictionary& p) {
            events.push_back({name, p});
        };
        downloads = std::make_unique<LanguageDownloads>(services);
    }
    void TearDown() override {
        // The tracker goes before the drain, so work still queued runs with no tracker left but
        // while the fixture members used by the callbacks are still alive.
        downloads.reset();
        MainQueue::drain();
    }

    // Answers every ask in turn (each answer may ask the next code) until none waits.
    void answerAll(const std::map<std::string, Answer>& answers) {
        // Lets asks that are still queued reach pending before the loop tests whether it is empty.
        MainQueue::drain();
        while (!pending.empty()) {
            // The entry is moved out and erased before its callback is called, because the
            // callback may add the next ask to pending and so invalidate a reference into the
            // vector.
            auto [code, answer] = std::move(pending.front());
            pending.erase(pending.begin());
            auto found = answers.find(code);
            // A code that is not named in answers counts as supported, which the tracker turns
            // into notDownloaded. The lookup uses the code as it was asked, so an answer for no
            // would have to be given under nb.
            answer(found == answers.end() ? Answer::supported : found->second);
            MainQueue::drain();
        }
    }
    std::vector<std::string> eventNames() const {
        std::vector<std::string> names;
        for (const auto& event : events) names.push_back(event.name);
        return names;
    }

    // Shared with the tracker through its Services, so advancing it here moves the tracker's time
    // too, also for a tracker that a test builds in place of the first.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::vector<std::string> asked;
    std::vector<std::pair<std::string, LanguageDownloads::AvailabilityAnswer>> pending;
    std::vector<Event> events;
    // Held by pointer so that a test can destroy or replace the tracker midway.
    std::unique_ptr<LanguageDownloads> downloads;
};

TEST_F(DownloadsTest, TrackListsEachCodeOnceAndSettlesIt) {
    downloads->track({"es", "no", "xx"}, "en");
    // es is already listed and keeps its place, and fr is added at the end.
    downloads->track({"es", "fr"}, "en");
    EXPECT_EQ(downloads->codes(), (std::vector<std::string>{"es", "no", "xx", "fr"}));
    answerAll({{"es", Answer::installed}});
    EXPECT_EQ(downloads->status("es"), Status::ready);
    EXPECT_EQ(downloads->status("no"), Status::notDownloaded);
    // xx ends as unsupported although answerAll has nothing but supported to give it, so this
    // status does not come from an answer.
    EXPECT_EQ(downloads->status("xx"), Status::unsupported);
    EXPECT_NE(std::find(asked.begin(), asked.end(), "nb>en"), asked.end()) << "no is asked as nb";
    EXPECT_TRUE(events.empty()) << "installed without a request: ready silently";
}

TEST_F(DownloadsTest, RequestPollsUntilReadyAndSendsWholeSeconds) {
    std::vector<std::string> ready;
    downloads->onReady = [&](const std::string& code) { ready.push_back(code); };
    downloads->track({"es"}, "en");
    answerAll({});
    downloads->request({"es"}, "onboarding");
    ASSERT_EQ(downloads->status("es"), Status::requested);
    ASSERT_EQ(downloads->requests().size(), 1u);
    // A copy, since the test hands the request back later, when the tracker may no longer hold it.
    const auto request = downloads->requests().at("es");
    // No error means the prompt was accepted, which starts the download but does not prove the
    // pack is there. Ready has to wait for an availability answer of installed.
    downloads->requestReturned(request, std::nullopt);
    EXPECT_EQ(downloads->status("es"), Status::downloading);
    EXPECT_TRUE(LanguageDownloads::anyDownloading());
    answerAll({});  // the refresh after the prompt: still downloading
    // The event reports whole seconds cut down, not rounded: 95.7 becomes 95.
    clock->advance(95.7);
    answerAll({{"es", Answer::installed}});  // a poll pass
    EXPECT_EQ(downloads->status("es"), Status::ready);
    ASSERT_EQ(eventNames(),
              (std::vector<std::string>{"language_download_started", "language_download_ready"}));
    EXPECT_EQ(events[1].properties.at("seconds"), PropertyValue(95));
    EXPECT_EQ(events[1].properties.at("source"), PropertyValue("onboarding"));
    EXPECT_EQ(ready, std::vector<std::string>{"es"});
    EXPECT_FALSE(LanguageDownloads::anyDownloading());
    // A full interval passes with the one listed code settled, so a poll that was still running
    // would leave an ask in pending.
    clock->advance(LanguageDownloads::pollInterval);
    MainQueue::drain();
    EXPECT_TRUE(pending.empty()) << "all settled: the poll ended";
    EXPECT_FALSE(downloads->isPolling());
}

TEST_F(DownloadsTest, RefusedPromptIsACancelAndOnlyTheCurrentRequestCounts) {
    downloads->track({"es"}, "en");
    answerAll({});
    downloads->request({"es"}, "onboarding");
    const auto first = downloads->requests().at("es");
    // A retry replaces the waiting request with one that has a new id, and that id is how a late
    // outcome of the first prompt is told apart.
    downloads->retry("es", "onboarding");
    const auto second = downloads->requests().at("es");
    EXPECT_NE(first.id, second.id);
    const LanguagePackError cancelled{LanguagePackError::Code::cancelled, "cancelled"};
    downloads->requestReturned(first, cancelled);  // superseded: ignored
    EXPECT_EQ(downloads->status("es"), Status::requested);
    downloads->requestReturned(second, cancelled);
    EXPECT_EQ(downloads->status("es"), Status::notDownloaded);
    // Both requests report a start, but there is one cancel, because the outcome of the superseded
    // request sends nothing.
    EXPECT_EQ(eventNames(),
              (std::vector<std::string>{"language_download_started", "language_download_started",
                                        "language_download_cancelled"}));
    EXPECT_EQ(events[1].properties.at("retry"), PropertyValue(true));
}

TEST_F(DownloadsTest, APromptRefusedAfterItSeemedStuckIsNoLongerStuck) {
    downloads->track({"es"}, "en");
    answerAll({});
    downloads->request({"es"}, "onboarding");
    const auto request = downloads->requests().at("es");
    // One second past the limit, with the prompt still unanswered, so checkStalls marks the
    // request as stuck.
    clock->advance(LanguageDownloads::requestStallInterval + 1);
    downloads->checkStalls(clock->now());
    ASSERT_EQ(downloads->stalled(), std::set<std::string>{"es"});
    downloads->requestReturned(request,
                               LanguagePackError{LanguagePackError::Code::cancelled, "cancelled"});
    EXPECT_EQ(downloads->status("es"), Status::notDownloaded);
    EXPECT_TRUE(downloads->stalled().empty()) << "a cancelled prompt is not a stuck one";
}

// A pack is asked for only where it brings the language into the base: never for the base itself,
// never for a language no route joins to it.
TEST_F(DownloadsTest, RequestAsksOnlyForLanguagesThatReachTheBase) {
    struct Case {
        std::string code;
        std::string target;
        bool asks;
    };
    // The base is relative to the target: en into en asks for nothing, while en into es is an
    // ordinary request.
    const std::vector<Case> cases = {
        {"es", "en", true},  {"fr", "en", true},  {"no", "en", false}, {"ru", "en", false},
        {"en", "en", false}, {"ca", "ru", false}, {"es", "es", false}, {"en", "es", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code + " into " + c.target);
        // The availability callback drops its asks and no event callback is given, so the status
        // after request() comes from the tracker's own decision and not from an answer.
        downloads = std::make_unique<LanguageDownloads>(LanguageDownloads::Services{
            clock, [](const std::string&, const std::string&, auto) {}, nullptr});
        downloads->track({c.code}, c.target);
        downloads->request({c.code}, "onboarding");
        EXPECT_EQ(downloads->requests().count(c.code), c.asks ? 1u : 0u);
        // A refused request is not left as checking: the code settles as unsupported, and no
        // request is stored for it.
        EXPECT_EQ(downloads->status(c.code), c.asks ? Status::requested : Status::unsupported);
    }
    downloads.reset();
    MainQueue::drain();
}

TEST_F(DownloadsTest, TargetChangeDropsRequestsAndLateResults) {
    downloads->track({"es"}, "en");
    answerAll({});
    downloads->request({"es"}, "onboarding");
    const auto request = downloads->requests().at("es");
    // The code is already listed, but its request was for a pack into English, which is no use for
    // German. The request is dropped and availability is asked afresh, and that ask stays
    // unanswered here, hence checking.
    downloads->track({"es"}, "de");
    EXPECT_TRUE(downloads->requests().empty());
    EXPECT_EQ(downloads->status("es"), Status::checking);
    // Success for the old target must not mark the new one as downloading.
    downloads->requestReturned(request, std::nullopt);
    EXPECT_EQ(downloads->status("es"), Status::checking);
}

TEST_F(DownloadsTest, RequestLeavesBusyAndSettledCodesAlone) {
    // The statuses are set directly, so the test needs neither tracking nor answers to reach them.
    downloads->setStatusForTesting("a", Status::ready);
    downloads->setStatusForTesting("fr", Status::downloading);
    downloads->setStatusForTesting("de", Status::unsupported);
    // request() skips a code that is ready, running or unsupported, and sends no start event for
    // it.
    downloads->request({"a", "fr", "de"}, "onboarding");
    EXPECT_TRUE(events.empty());
    // Unlike request(), retry() goes ahead on a download that is already running and puts it back
    // to requested.
    downloads->retry("fr", "onboarding");
    EXPECT_EQ(downloads->status("fr"), Status::requested);
}

TEST_F(DownloadsTest, StallIsReportedOnceAfterItsLimit) {
    downloads->track({"es"}, "en");
    answerAll({});
    downloads->request({"es"}, "onboarding");
    const Date requested = clock->now();
    // Drops the start event, so that the stall event is the single one counted below.
    events.clear();
    // At 180 seconds the request is not yet stalled; at 181 it is.
    downloads->checkStalls(
        Date::fromTimeIntervalSince1970(requested.timeIntervalSince1970() + 180));
    EXPECT_TRUE(downloads->stalled().empty());
    // Checks at 181, 182 and 183 seconds find the same stall, and just the first may report it.
    for (int i = 0; i < 3; ++i) {
        downloads->checkStalls(
            Date::fromTimeIntervalSince1970(requested.timeIntervalSince1970() + 181 + i));
    }
    EXPECT_EQ(downloads->stalled().count("es"), 1u);
    ASSERT_EQ(eventNames(), std::vector<std::string>{"language_download_stalled"});
    // The prompt has not returned, so the stall belongs to the request phase.
    EXPECT_EQ(events[0].properties.at("phase"), PropertyValue("request"));
}

// Each download is reported with where it was asked for, and a retry count only where its owner
// keeps one; every event of a download carries that download's own source.
TEST_F(DownloadsTest, EachDownloadReportsItsOwnSource) {
    downloads->setTarget("en");
    // The second value is the retry flag: with nullopt the start event has no retry property at
    // all, while false is written out, as the two expected dictionaries show.
    const auto es = downloads->start("es", {"home", std::nullopt});
    const auto fr = downloads->start("fr", {"onboarding", false});
    ASSERT_TRUE(es && fr);
    ASSERT_EQ(eventNames(),
              (std::vector<std::string>{"language_download_started", "language_download_started"}));
    EXPECT_EQ(events[0].properties, (PropertyValue::Dictionary{
                                        {"language", "es"}, {"target", "en"}, {"source", "home"}}));
    EXPECT_EQ(
        events[1].properties,
        (PropertyValue::Dictionary{
            {"language", "fr"}, {"target", "en"}, {"source", "onboarding"}, {"retry", false}}));
    // A refusal is reported under the same event name as a cancel.
    downloads->requestReturned(*es, LanguagePackError{LanguagePackError::Code::refused, "no"});
    downloads->requestReturned(*fr, std::nullopt);
    clock->advance(7.5);
    // Feeds an answer straight to the tracker without an ask, and 7.5 seconds are reported as 7.
    downloads->answer("fr", Answer::installed);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[2].name, "language_download_cancelled");
    EXPECT_EQ(events[2].properties.at("source"), PropertyValue("home"));
    EXPECT_EQ(events[3].name, "language_download_ready");
    // The ready event has no retry property, although this download's start event had one.
    EXPECT_EQ(events[3].properties,
              (PropertyValue::Dictionary{
                  {"language", "fr"}, {"target", "en"}, {"source", "onboarding"}, {"seconds", 7}}));
}

// An owner that asks availability its own way gives no way to ask: the tracker asks nothing and
// ends its downloads on the owner's answer. It lists no code, so anyDownloading() leaves them to
// the owner.
TEST_F(DownloadsTest, AnOwnerAnsweredTrackerAsksNothingAndEndsOnTheOwnersAnswer) {
    downloads = std::make_unique<LanguageDownloads>(
        LanguageDownloads::Services{clock, nullptr, [this](const std::string& name, auto& p) {
                                        events.push_back({name, p});
                                    }});
    downloads->setTarget("en");
    const auto request = downloads->start("es", {"settings", std::nullopt});
    ASSERT_TRUE(request);
    EXPECT_FALSE(downloads->isPolling());
    EXPECT_FALSE(LanguageDownloads::anyDownloading());
    // inProgress() does list the download, so an owner can still find it where anyDownloading()
    // leaves it out.
    EXPECT_EQ(downloads->inProgress(), std::vector<std::string>{"es"});
    downloads->requestReturned(*request, std::nullopt);
    // Two poll intervals go by without moving the status, since a tracker that cannot ask has
    // nothing to poll.
    clock->advance(LanguageDownloads::pollInterval * 2);
    MainQueue::drain();
    EXPECT_EQ(downloads->status("es"), Status::downloading);
    downloads->answer("es", Answer::installed);
    EXPECT_EQ(downloads->status("es"), Status::ready);
    EXPECT_FALSE(LanguageDownloads::anyDownloading());
    EXPECT_EQ(eventNames(),
              (std::vector<std::string>{"language_download_started", "language_download_ready"}));
}

// anyDownloading() counts the listed codes whose download is requested or running, of every live
// tracker, and nothing else: neither a code started without being listed nor another status.
TEST_F(DownloadsTest, AnyDownloadingCountsOnlyListedCodesThatAreDownloading) {
    struct Case {
        const char* name;
        std::function<void(LanguageDownloads&)> act;
        bool downloading;
    };
    // Builds an action that lists es and fr and then brings es to the wanted status, leaving fr as
    // not downloaded. A running download has to pass through requested first, because
    // requestReturned needs the stored request.
    auto listedAt = [this](Status status) {
        return [this, status](LanguageDownloads& d) {
            d.track({"es", "fr"}, "en");
            answerAll({});
            if (status == Status::requested || status == Status::downloading) {
                d.request({"es"}, "onboarding");
                if (status == Status::downloading) d.requestReturned(d.requests().at("es"), {});
            } else if (status == Status::ready) {
                d.answer("es", Answer::installed);
            }
            // A failed assertion here ends just this lambda, and the loop below still goes on to
            // its own check.
            ASSERT_EQ(d.status("es"), status);
        };
    };
    const std::vector<Case> cases = {
        {"listed, requested", listedAt(Status::requested), true},
        {"listed, downloading", listedAt(Status::downloading), true},
        {"listed, not downloaded", listedAt(Status::notDownloaded), false},
        {"listed, ready", listedAt(Status::ready), false},
        {"started without being listed",
         [](LanguageDownloads& d) {
             d.setTarget("en");
             ASSERT_TRUE(d.start("es", {"settings", std::nullopt}));
             ASSERT_EQ(d.status("es"), Status::requested);
         },
         false},
        {"running without being listed, beside a listed one that is not",
         [this](LanguageDownloads& d) {
             // The tracker has a listed code and a running download, but they are not the same
             // language, so counting either fact alone would give the wrong answer.
             d.track({"fr"}, "en");
             answerAll({});
             const auto request = d.start("es", {"settings", std::nullopt});
             ASSERT_TRUE(request);
             d.requestReturned(*request, std::nullopt);
             ASSERT_EQ(d.status("es"), Status::downloading);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The last tracker must be gone before the next case, or its downloads would still count
        // in anyDownloading().
        downloads.reset();
        MainQueue::drain();
        // Callbacks left over from the destroyed tracker must not be answered by the next case's
        // answerAll.
        pending.clear();
        LanguageDownloads::Services services;
        services.clock = clock;
        services.checkAvailability = [this](const std::string& source, const std::string&,
                                            LanguageDownloads::AvailabilityAnswer answer) {
            pending.emplace_back(source, std::move(answer));
        };
        downloads = std::make_unique<LanguageDownloads>(services);
        // Confirms that nothing from an earlier case is counted before the action runs.
        EXPECT_FALSE(LanguageDownloads::anyDownloading());
        c.act(*downloads);
        EXPECT_EQ(LanguageDownloads::anyDownloading(), c.downloading);
    }
}

// A withdrawn download ends without a word, and what its prompt says later changes nothing.
TEST_F(DownloadsTest, AWithdrawnDownloadEndsSilentlyAndItsLateOutcomeIsIgnored) {
    downloads->setTarget("en");
    const auto request = downloads->start("es", {"settings", std::nullopt});
    ASSERT_TRUE(request);
    // Removes the start event, so any event seen below comes from the withdrawal or the late
    // outcome.
    events.clear();
    downloads->withdraw("es");
    EXPECT_EQ(downloads->status("es"), Status::notDownloaded);
    EXPECT_TRUE(downloads->requests().empty());
    EXPECT_FALSE(LanguageDownloads::anyDownloading());
    downloads->requestReturned(*request,
                               LanguagePackError{LanguagePackError::Code::cancelled, "cancelled"});
    EXPECT_TRUE(events.empty());
    // A cancelled prompt would be kept as an end, but a withdrawn download leaves none, even once
    // its outcome arrives.
    EXPECT_TRUE(downloads->ends().empty());
}

// The latest end is the one a single-download owner shows: a later end replaces it, asking for
// that language again clears it, and a new target drops every end.
TEST_F(DownloadsTest, TheLatestEndIsKeptUntilItsLanguageIsAskedForAgain) {
    const LanguagePackError cancelled{LanguagePackError::Code::cancelled, "cancelled"};
    const LanguagePackError failed{LanguagePackError::Code::failed, "no network"};
    downloads->setTarget("en");
    EXPECT_EQ(downloads->lastEnd(), std::nullopt);
    downloads->requestReturned(*downloads->start("es", {"settings", std::nullopt}), cancelled);
    // An end keeps the language, the target it was asked for and the error.
    EXPECT_EQ(downloads->lastEnd(), (LanguageDownloads::End{"es", "en", cancelled}));
    const auto fr = downloads->start("fr", {"settings", std::nullopt});
    EXPECT_EQ(downloads->lastEnd(), (LanguageDownloads::End{"es", "en", cancelled}))
        << "another language starting leaves it";
    downloads->requestReturned(*fr, std::nullopt);
    // The prompt was accepted and the install failed afterwards, which is the second way for a
    // download to end with an error.
    downloads->installEnded(*fr, failed);
    EXPECT_EQ(downloads->lastEnd(), (LanguageDownloads::End{"fr", "en", failed}));
    downloads->start("fr", {"settings", std::nullopt});
    // lastEnd() does not fall back to the earlier end of es once that of fr is cleared, although
    // ends() still holds it.
    EXPECT_EQ(downloads->lastEnd(), std::nullopt);
    EXPECT_EQ(downloads->ends().count("es"), 1u) << "the earlier end is still told on its row";
    // The remaining end was for a pack into English and says nothing about German.
    downloads->setTarget("de");
    EXPECT_TRUE(downloads->ends().empty());
}

}  // namespace
}  // namespace tolvane
