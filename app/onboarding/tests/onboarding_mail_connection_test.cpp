/*
 * Tests the mail step: when the mail client counts as connected, which hint a long wait brings,
 * and when the model polls, shows the panel or restarts the client. Some tests call
 * refreshMailStatus with a date of their own and so walk along a time line without a timer. Others
 * start polling and let the fake clock bring the refreshes. In both, the sign of a connection is a
 * status record the test writes to the shared settings, which the model reads at a refresh.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include "app/onboarding/onboarding_model.h"
#include "app/onboarding/tests/onboarding_fixture.h"

namespace tolvane {
namespace {

using Step = OnboardingState::Step;
using Hint = OnboardingModel::MailHint;

class MailConnectionTest : public test_support::OnboardingFixture {
  protected:
    // The progress is saved before make() because the model takes its step from there. Events from
    // building it are cleared, so a test counts only what it causes itself.
    OnboardingModel& makeAtMail() {
        OnboardingState state;
        state.step = Step::mail;
        state.startedAt = clock->now();
        saveState(state);
        make();
        events.clear();
        return *model;
    }
    // Only writes the record; the model notices it at its next refresh.
    void seenAt(Date date) {
        ExtensionStatus status;
        status.lastSeen = date;
        saveStatus(status);
    }
};

// The limit itself counts: 600 s ago is connected, 600.5 s is not. A time ahead of the clock
// counts too, as -30 puts lastSeen 30 s after now. Each case has a new model, because a connection
// once made is kept.
TEST_F(MailConnectionTest, SeenWithinSixHundredSecondsCounts) {
    struct Case {
        const char* name;
        double secondsAgo;
        bool connected;
    };
    const std::vector<Case> cases = {
        {"just now", 0, true},         {"600 s ago", 600, true},    {"600.5 s ago", 600.5, false},
        {"later than now", -30, true}, {"a day ago", 86400, false},
    };
    for (const auto& c : cases) {
        makeAtMail();
        const Date now = clock->now();
        seenAt(now.addingTimeInterval(-c.secondsAgo));
        model->refreshMailStatus(now);
        EXPECT_EQ(model->connected(), c.connected) << c.name;
        EXPECT_EQ(eventNames().size(), c.connected ? 1u : 0u) << c.name;
    }
    // Never seen at all.
    makeAtMail();
    // Takes away the record the last case left, so the refresh finds none at all.
    shared->remove(ExtensionStatus::defaultsKey);
    model->refreshMailStatus(clock->now());
    EXPECT_FALSE(model->connected());
}

// One model goes through all the cases, so the first refresh, at 0, starts the wait and the later
// ones measure from it. Both limits are inclusive: 20 s brings the first hint and 80 s the second.
TEST_F(MailConnectionTest, HintsFollowAContinuousWait) {
    struct Case {
        double waited;
        Hint hint;
    };
    const std::vector<Case> cases = {{0, Hint::none},         {19.9, Hint::none},
                                     {20, Hint::clickEmail},  {79.9, Hint::clickEmail},
                                     {80, Hint::restartMail}, {500, Hint::restartMail}};
    mailRunning = true;
    makeAtMail();
    const Date start = clock->now();
    for (const auto& c : cases) {
        model->refreshMailStatus(start.addingTimeInterval(c.waited));
        EXPECT_EQ(model->mailHint(), c.hint) << c.waited << " s";
    }
}

TEST_F(MailConnectionTest, TheMailClientQuittingMidWaitStartsTheWaitAgain) {
    mailRunning = true;
    makeAtMail();
    const Date start = clock->now();
    model->refreshMailStatus(start);
    model->refreshMailStatus(start.addingTimeInterval(30));
    EXPECT_EQ(model->mailHint(), Hint::clickEmail);

    mailRunning = false;
    model->refreshMailStatus(start.addingTimeInterval(31));
    EXPECT_EQ(model->mailHint(), Hint::none);
    EXPECT_FALSE(model->mailIsRunning());

    mailRunning = true;
    // The new wait begins at 40 s on the time line. At 59.9 s there is no hint yet, which there
    // would be if the time from before the quit still counted; it comes at 60 s.
    const Date again = start.addingTimeInterval(40);
    model->refreshMailStatus(again);
    EXPECT_TRUE(model->mailIsRunning());
    model->refreshMailStatus(again.addingTimeInterval(19.9));
    EXPECT_EQ(model->mailHint(), Hint::none) << "the wait restarted from zero";
    model->refreshMailStatus(again.addingTimeInterval(20));
    EXPECT_EQ(model->mailHint(), Hint::clickEmail);
}

TEST_F(MailConnectionTest, TheConnectionReportsTheHintShownThenDropsIt) {
    mailRunning = true;
    makeAtMail();
    const Date start = clock->now();
    model->refreshMailStatus(start);
    model->refreshMailStatus(start.addingTimeInterval(90));
    ASSERT_EQ(model->mailHint(), Hint::restartMail);
    seenAt(start.addingTimeInterval(91));
    model->refreshMailStatus(start.addingTimeInterval(92));
    EXPECT_TRUE(model->connected());
    EXPECT_EQ(model->mailHint(), Hint::none);
    ASSERT_EQ(eventNames(), std::vector<std::string>{"onboarding_mail_connected"});
    // The event names the hint that was on show, although mailHint() is already none, so the model
    // has to take the hint down for the event before it drops it.
    EXPECT_EQ(events[0].properties,
              (PropertyValue::Dictionary{{"step", "mail"}, {"waited_hint", "restart_mail"}}));
    // Once connected it stays so, and is reported once.
    model->refreshMailStatus(start.addingTimeInterval(5000));
    EXPECT_TRUE(model->connected());
    EXPECT_EQ(events.size(), 1u);
}

// Starting twice must not register twice. The record is written after watching began and goes
// unnoticed until the tick one second later; lastSeen is then one second behind the clock.
TEST_F(MailConnectionTest, WatchingRunsEverySecondWithOneTimerAndOneRegistration) {
    makeAtMail();
    model->startPolling();
    model->startPolling();
    EXPECT_EQ(activationRegistrations, 1);
    EXPECT_TRUE(model->isPolling());
    seenAt(clock->now());
    EXPECT_FALSE(model->connected());
    wait(1.0);
    EXPECT_TRUE(model->connected()) << "the timer refreshed";
    EXPECT_EQ(model->extensionStatus().lastSeen, clock->now().addingTimeInterval(-1.0));

    model->stopPolling();
    EXPECT_FALSE(model->isPolling());
    EXPECT_EQ(activationRemovals, 1);
    // Only a refresh would pick this change up, so the model still taking the client as not
    // running shows that no tick came.
    mailRunning = true;
    wait(5.0);
    EXPECT_FALSE(model->mailIsRunning()) << "no refresh after stopping";
}

TEST_F(MailConnectionTest, ATickQueuedBeforeARestartOfWatchingLeavesOneTimer) {
    makeAtMail();
    model->startPolling();
    // The tick falls due but has not run when watching stops and starts again.
    clock->advance(1.0);
    model->stopPolling();
    model->startPolling();
    settle();
    // Taken after the late tick has run, so only the three seconds that follow are counted. Had
    // that tick set a timer of its own beside the restarted one, they would bring six refreshes
    // instead of three.
    const int before = mailChecks;
    wait(1.0);
    wait(1.0);
    wait(1.0);
    EXPECT_EQ(mailChecks - before, 3) << "one refresh a second";
    EXPECT_EQ(clock->pendingTimers(), 1u);
}

TEST_F(MailConnectionTest, TheTimerStopsWithTheModel) {
    makeAtMail();
    model->startPolling();
    ASSERT_TRUE(model->isPolling());
    // Polling is not stopped first: destroying the model has to cancel the timer and end the
    // registration by itself.
    model.reset();
    EXPECT_EQ(activationRemovals, 1);
    EXPECT_EQ(clock->pendingTimers(), 0u) << "the refresh timer went with the model";
    wait(3.0);  // nothing runs against the gone model
}

TEST_F(MailConnectionTest, ActivatingTheMailClientShowsThePanelOnlyWhileWaitingAtMail) {
    QWidget window;
    mainWindowValue = &window;
    struct Case {
        const char* name;
        Step step;
        bool connected;
        bool panelAlreadyShown;
        bool shows;
    };
    const std::vector<Case> cases = {
        {"waiting at mail", Step::mail, false, false, true},
        {"languages step", Step::languages, false, false, false},
        {"connected", Step::mail, true, false, false},
        {"panel already shown", Step::mail, false, true, false},
    };
    for (const auto& c : cases) {
        OnboardingState state;
        state.step = c.step;
        state.startedAt = clock->now();
        saveState(state);
        // The record is put in place or removed before make(), as the one from the case before
        // would otherwise still be in the shared settings.
        if (c.connected) {
            seenAt(clock->now());
        } else {
            shared->remove(ExtensionStatus::defaultsKey);
        }
        make();
        model->startPolling();
        panelShown = c.panelAlreadyShown;
        // Cleared after polling has started, so only a panel shown by the activation is counted.
        panelShows.clear();
        ASSERT_TRUE(mailActivated) << c.name;
        mailActivated();
        settle();
        EXPECT_EQ(panelShows.size(), c.shows ? 1u : 0u) << c.name;
        if (c.shows) {
            EXPECT_EQ(panelShows[0], &window);
        }
        // Ends this case's registration, which empties mailActivated; the check in the next case
        // then proves that a new one was made.
        model.reset();
    }
}

// The first call opens the client, starts polling and shows the panel over the main window. The
// second, once connected, still opens the client but adds no panel.
TEST_F(MailConnectionTest, OpenMailStartsWatchingAndShowsThePanelUntilConnected) {
    QWidget window;
    mainWindowValue = &window;
    makeAtMail();
    model->openMail();
    EXPECT_EQ(mailOpens, 1);
    EXPECT_TRUE(model->isPolling());
    ASSERT_EQ(panelShows.size(), 1u);
    EXPECT_EQ(panelShows[0], &window);

    seenAt(clock->now());
    wait(1.0);
    ASSERT_TRUE(model->connected());
    model->openMail();
    EXPECT_EQ(mailOpens, 2);
    EXPECT_EQ(panelShows.size(), 1u) << "connected: no panel";
}

TEST_F(MailConnectionTest, RestartingTheMailClient) {
    makeAtMail();
    // Not running: it is opened instead.
    model->restartMail();
    EXPECT_EQ(mailOpens, 1);
    EXPECT_TRUE(restarts.empty());

    mailRunning = true;
    const Date start = clock->now();
    model->refreshMailStatus(start);
    model->refreshMailStatus(start.addingTimeInterval(85));
    ASSERT_EQ(model->mailHint(), Hint::restartMail);
    model->restartMail();
    EXPECT_TRUE(model->restartingMail());
    // 86 s is past the 80 s limit, so it is the restart under way that holds the hint back.
    model->refreshMailStatus(start.addingTimeInterval(86));
    EXPECT_EQ(model->mailHint(), Hint::none) << "no hint while restarting";
    ASSERT_EQ(restarts.size(), 1u);

    // A failed restart needs the user, for good.
    restarts[0](false);
    settle();
    EXPECT_FALSE(model->restartingMail());
    EXPECT_TRUE(model->restartNeedsUser());
    ASSERT_NE(lastEvent("restart_mail"), nullptr);
    EXPECT_EQ(lastEvent("restart_mail")->properties,
              (PropertyValue::Dictionary{{"source", "onboarding"}, {"result", "needs_user"}}));

    // A successful one starts the wait again from zero.
    model->restartMail();
    // Half a minute passes before the restart answers. The new wait counts from the answer: if it
    // ran from the request, 19.9 s later would already make 49.9 s and show a hint.
    wait(30);
    restarts[1](true);
    settle();
    EXPECT_EQ(lastEvent("restart_mail")->properties.at("result"), PropertyValue("restarted"));
    EXPECT_TRUE(model->restartNeedsUser()) << "stays set";
    const Date after = clock->now();
    model->refreshMailStatus(after.addingTimeInterval(19.9));
    EXPECT_EQ(model->mailHint(), Hint::none);
    model->refreshMailStatus(after.addingTimeInterval(20));
    EXPECT_EQ(model->mailHint(), Hint::clickEmail);
}

}  // namespace
}  // namespace tolvane
