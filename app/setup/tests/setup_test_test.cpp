/*
 * Drives the setup test's state machine with a fake clock, a status record the test edits and
 * sample openings it answers by hand. A run starts, asks for a sample to be opened, then checks
 * the status every second once the sample is open, until it passes or more than 25 s have gone by.
 * The main queue has to be drained after each step, because queued work does not run by itself
 * here. Timer counts and recorded events show whether a finished or replaced run left something
 * behind.
 */
#include "app/setup/setup_test.h"

#include <gtest/gtest.h>

#include "platform/foundation/main_queue.h"

namespace tolvane {
namespace {

using State = SetupTest::State;

// A scripted status record, a sample opener that answers when the test says, and the events sent.
struct Harness {
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    ExtensionStatus status;
    std::vector<std::function<void(bool)>> pendingOpens;
    std::vector<std::string> openedLanguages;
    std::vector<std::string> results;

    // The callbacks hold a pointer to this harness, so it must outlive the SetupTest built from
    // them; the tests declare it first for that reason. The status is read at each call, so an
    // edit counts from the next check.
    SetupTest::Services services() {
        return {clock,
                [this](const std::string& language, std::function<void(bool)> done) {
                    openedLanguages.push_back(language);
                    pendingOpens.push_back(std::move(done));
                },
                [this] { return status; },
                [this](const std::string& event, const std::map<std::string, std::string>& p) {
                    if (event == "setup_test_finished") results.push_back(p.at("result"));
                }};
    }
    // Answers the opening with this index, counted from 0 in order of request. The callback stays
    // in the list, and at() throws if no such opening was requested.
    void answerOpen(size_t index, bool opened) {
        pendingOpens.at(index)(opened);
        MainQueue::drain();
    }
    void advance(double seconds) {
        clock->advance(seconds);
        MainQueue::drain();
    }
    Date now() const { return clock->now(); }
};

Date offset(Date date, double seconds) {
    return Date::fromTimeIntervalSince1970(date.timeIntervalSince1970() + seconds);
}

// The tolerance of one second includes its limit: a stamp 1.0 s before the start passes, one 1.5 s
// before it is taken for an older sample and the run goes on.
TEST(SetupTestTest, PassesOnASampleTranslatedNoEarlierThanOneSecondBeforeTheStart) {
    struct Case {
        double stampedAfterStart;
        State state;
    };
    for (const Case c : {Case{-0.5, State::passed}, Case{-1.0, State::passed},
                         Case{-1.5, State::running}, Case{3.0, State::passed}}) {
        Harness h;
        SetupTest test(h.services());
        const Date start = h.now();
        test.start("de");
        EXPECT_EQ(test.state(), State::running);
        MainQueue::drain();
        h.answerOpen(0, true);
        h.status.lastSampleTranslation = offset(start, c.stampedAfterStart);
        h.status.lastSampleLanguage = "fr";  // another language passes too
        // Stops just short of the first check: at 0.9 s the matching status is already there but
        // has not been looked at, and 0.1 s more brings the check.
        h.advance(0.9);
        EXPECT_EQ(test.state(), State::running) << "the first check comes 1 s after opening";
        h.advance(0.1);
        EXPECT_EQ(test.state(), c.state) << c.stampedAfterStart;
        if (c.state == State::passed) {
            EXPECT_EQ(h.results, std::vector<std::string>{"passed"});
            EXPECT_FALSE(test.isChecking());
            EXPECT_EQ(h.clock->pendingTimers(), 0u);
        }
    }
}

// The limit is tested at each tick and must be exceeded. The tick at 25 s finds exactly 25 and
// goes on, so the failure comes with the tick at 26 s.
TEST(SetupTestTest, FailsAtTheFirstTickAfterTwentyFiveSeconds) {
    Harness h;
    SetupTest test(h.services());
    test.start("ja");
    MainQueue::drain();
    h.answerOpen(0, true);
    h.advance(25.0);
    EXPECT_EQ(test.state(), State::running) << "25.0 s is not yet more than 25 s";
    h.advance(1.0);
    EXPECT_EQ(test.state(), State::failed);
    EXPECT_EQ(h.results, std::vector<std::string>{"failed"});
    EXPECT_EQ(h.clock->pendingTimers(), 0u);

    // Again: 25 s count from the new start.
    test.start("ja");
    EXPECT_EQ(test.state(), State::running);
    MainQueue::drain();
    h.answerOpen(1, true);
    h.advance(25.0);
    EXPECT_EQ(test.state(), State::running);
    h.advance(1.0);
    EXPECT_EQ(test.state(), State::failed);
}

TEST(SetupTestTest, ASampleThatCannotBeOpenedFailsAtOnce) {
    Harness h;
    SetupTest test(h.services());
    test.start("ru");
    MainQueue::drain();
    ASSERT_EQ(h.openedLanguages, std::vector<std::string>{"ru"});
    // The clock is not advanced afterwards: the failure comes from the answer itself, without
    // waiting for a tick or for the 25 s.
    h.answerOpen(0, false);
    EXPECT_EQ(test.state(), State::failed);
    EXPECT_EQ(h.results, std::vector<std::string>{"failed"});
    EXPECT_EQ(h.clock->pendingTimers(), 0u);
}

// Without a clock of its own the test runs on the shared one, as the rest of the application
// does, instead of dereferencing nothing.
TEST(SetupTestTest, TheTimerStopsWhenTheTestGoes) {
    Harness h;
    auto test = std::make_unique<SetupTest>(h.services());
    test->start("de");
    MainQueue::drain();
    h.answerOpen(0, true);
    // One pending timer shows that the checks were under way, so the zero after the reset means
    // that destroying the test cancelled them.
    EXPECT_EQ(h.clock->pendingTimers(), 1u);
    test.reset();
    EXPECT_EQ(h.clock->pendingTimers(), 0u);
    h.advance(30);  // nothing left to tick
    EXPECT_TRUE(h.results.empty());
}

TEST(SetupTestTest, AnOpenAnsweredAfterTheTestWentDoesNothing) {
    Harness h;
    auto test = std::make_unique<SetupTest>(h.services());
    test->start("de");
    MainQueue::drain();
    test.reset();
    // The callback is still held by the harness although its SetupTest is gone; calling it must
    // neither reach the old object nor start a timer.
    h.answerOpen(0, true);
    EXPECT_EQ(h.clock->pendingTimers(), 0u);
    EXPECT_TRUE(h.results.empty());
}

// Each run has its own opening, and an answer counts for the run that asked for it. The second
// start falls at 10 s, so 16 s later the first run would be 26 s old and over the limit, while the
// second has 9 s left. Another 10 s bring the second to 26 s and the single failure.
TEST(SetupTestTest, ASecondStartWhileTheFirstIsOpeningLeavesNoTimerOfTheFirstBehind) {
    Harness h;
    SetupTest test(h.services());
    test.start("de");
    MainQueue::drain();
    h.advance(10);
    test.start("fr");
    MainQueue::drain();
    ASSERT_EQ(h.pendingOpens.size(), 2u);
    h.answerOpen(0, true);  // the first run's sample opens late
    EXPECT_EQ(h.clock->pendingTimers(), 0u) << "the first run schedules nothing";
    h.answerOpen(1, true);
    EXPECT_EQ(h.clock->pendingTimers(), 1u);
    h.advance(16);  // 26 s after the first start, 16 s after the second
    EXPECT_EQ(test.state(), State::running) << "only the second run's start counts";
    h.advance(10);
    EXPECT_EQ(test.state(), State::failed);
    EXPECT_EQ(h.results, std::vector<std::string>{"failed"}) << "one run, one event";
}

}  // namespace
}  // namespace tolvane
