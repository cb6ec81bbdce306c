/*
 * Checks counters that gather events in memory and add them to a table of days and counts in the
 * shared defaults. The first event opens a window of 20 seconds, and one flush at its end stores
 * what came in meanwhile. The fixture puts in a fake clock, so a test moves time with pass and
 * then waits for the counters' queue before it reads the table. Tests that are not about timing
 * call flush themselves.
 */
#include "shared/usage_counters.h"

#include <gtest/gtest.h>

#include "platform/foundation/clock.h"
#include "platform/foundation/dispatch.h"
#include "shared/tests/shared_test_support.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace {

using Key = UsageCounters::Key;
constexpr double kNoon = 1772884800.0;  // 2026-03-07 12:00 UTC

class UsageCountersTest : public testing_support::IsolatedHome {
  protected:
    void SetUp() override {
        IsolatedHome::SetUp();
        // Day names in the expected tables are UTC days, so the zone is fixed whatever the machine
        // uses. tzset makes the C library take up the changed variable.
        setenv("TZ", "UTC", 1);
        tzset();
        clock_ = std::make_shared<FakeClock>(Date::fromTimeIntervalSince1970(kNoon));
        Clock::setShared(clock_);
        // The counters are static, so events still waiting from another test would be added to
        // this one's first flush.
        UsageCounters::resetForTesting();
        defaults_ = TranslationSettings::sharedDefaults();
    }
    void TearDown() override {
        UsageCounters::resetForTesting();
        Clock::setShared(nullptr);
        IsolatedHome::TearDown();
    }
    // Lets time pass on the fake clock, then waits until the counters' queue ran what fell due.
    void pass(double seconds) {
        clock_->advance(seconds);
        waitForQueue();
    }
    // Must not be called from the counters' queue: wait would block the very task that has to
    // signal. Waiting here also keeps the semaphore alive until that task has used it.
    void waitForQueue() {
        // The flush runs on the counters' own serial queue; a task queued after it runs after it.
        DispatchSemaphore done(0);
        UsageCounters::queueForTesting()->async([&] { done.signal(); });
        done.wait();
    }
    // Reads the store afresh on each call, so it shows flushed counts and not those still held in
    // memory.
    UsageCounters::Table stored() { return UsageCounters::load(*defaults_); }
    Date now() { return clock_->now(); }

    std::shared_ptr<FakeClock> clock_;
    std::shared_ptr<UserDefaults> defaults_;
};

TEST_F(UsageCountersTest, OneEventIsStoredTwentySecondsLater) {
    UsageCounters::record(Key::deadline, now());
    pass(19.9);
    EXPECT_TRUE(stored().empty());
    pass(0.1);
    EXPECT_EQ(stored()["2026-03-07"]["deadline"], 1);
}

TEST_F(UsageCountersTest, EventsInTheWindowJoinOneFlushAndLaterOnesTheNext) {
    // Events fall at 0 to 9 seconds and the loop ends at 10. The flush is due at 20, counted from
    // the first event; if each event restarted the window it would be due at 29 and nothing would
    // be stored yet.
    for (int i = 0; i < 10; ++i) {
        UsageCounters::record(Key::skipped, now());
        pass(1.0);
    }
    pass(10.0);  // 20 s after the first event
    EXPECT_EQ(stored()["2026-03-07"]["skipped"], 10);
    // This event opens a new window at 20 seconds. At 39 the table still says 10, and at 40 the
    // flush adds 1 to the stored count.
    UsageCounters::record(Key::skipped, now());
    pass(19.0);
    EXPECT_EQ(stored()["2026-03-07"]["skipped"], 10);
    pass(1.0);
    EXPECT_EQ(stored()["2026-03-07"]["skipped"], 11);
}

TEST_F(UsageCountersTest, EventsAroundMidnightLandOnTwoDays) {
    // Noon plus 12 hours less one second is 23:59:59, and the next event is at 00:00:00. The clock
    // stays at noon, so the day comes from the date passed to record and not from the time of the
    // flush.
    UsageCounters::record(Key::failed, Date::fromTimeIntervalSince1970(kNoon + 12 * 3600 - 1));
    UsageCounters::record(Key::failed, Date::fromTimeIntervalSince1970(kNoon + 12 * 3600));
    UsageCounters::flush(*defaults_);
    auto table = stored();
    EXPECT_EQ(table["2026-03-07"]["failed"], 1);
    EXPECT_EQ(table["2026-03-08"]["failed"], 1);
}

TEST_F(UsageCountersTest, TheSwitchDecidesWhetherEventsAreKept) {
    struct Case {
        std::optional<PropertyValue> stored;
        bool kept;
    };
    // Numbers count as booleans here, so 0 switches counting off and 0.5 leaves it on. A string is
    // ignored and the default, on, applies.
    const Case cases[] = {{std::nullopt, true},
                          {PropertyValue(false), false},
                          {PropertyValue(true), true},
                          {PropertyValue("off"), true},
                          {PropertyValue(int64_t{0}), false},
                          {PropertyValue(0.5), true}};
    for (const auto& c : cases) {
        // Counts kept by the case before would make the table non-empty and hide an event that was
        // dropped.
        defaults_->remove(UsageCounters::countersKey);
        if (c.stored)
            defaults_->set(UsageCounters::enabledKey, *c.stored);
        else
            defaults_->remove(UsageCounters::enabledKey);
        UsageCounters::record(Key::translated, now());
        UsageCounters::flush(*defaults_);
        EXPECT_EQ(!stored().empty(), c.kept);
    }
}

TEST_F(UsageCountersTest, FlushKeepsFourteenDaysAndDropsWhatItCannotRead) {
    PropertyValue::Dictionary table;
    for (int day = 1; day <= 14; ++day) {
        char key[16];
        // Zero padding makes the order of the strings the order of the dates.
        snprintf(key, sizeof key, "2026-02-%02d", day);
        table.emplace(
            key,
            PropertyValue(PropertyValue::Dictionary{{"translated", PropertyValue(int64_t{day})}}));
    }
    // Assigned and not emplaced, because emplace would leave the entry made by the loop in place.
    table["2026-02-14"] =
        PropertyValue(PropertyValue::Dictionary{{"translated", PropertyValue(int64_t{14})},
                                                {"custom", PropertyValue(int64_t{7})},
                                                {"broken", PropertyValue("x")}});
    table["2026-02-20"] = PropertyValue("not a day");
    defaults_->set(UsageCounters::countersKey, PropertyValue(table));

    UsageCounters::record(Key::samples, now());
    UsageCounters::flush(*defaults_);
    auto merged = stored();
    // 14 readable days and a new one: the oldest goes; the unreadable day goes too.
    EXPECT_EQ(merged.size(), 14u);
    EXPECT_FALSE(merged.contains("2026-02-01"));
    // The limit is on days in the table, not on age: 2 February is 33 days before the new entry
    // and still stays.
    EXPECT_TRUE(merged.contains("2026-02-02"));
    EXPECT_FALSE(merged.contains("2026-02-20"));
    // Reading is forgiving entry by entry: the string value is dropped, while the two integers
    // beside it are kept.
    EXPECT_EQ(merged["2026-02-14"], (UsageCounters::DayCounts{{"custom", 7}, {"translated", 14}}));
    EXPECT_EQ(merged["2026-03-07"]["samples"], 1);
}

TEST_F(UsageCountersTest, AStoredCountAtTheTopOfItsRangeStaysThere) {
    defaults_->set(UsageCounters::countersKey,
                   PropertyValue(PropertyValue::Dictionary{
                       {"2026-03-07", PropertyValue(PropertyValue::Dictionary{
                                          {"failed", PropertyValue(int64_t{INT64_MAX})}})}}));
    // Adding 1 to INT64_MAX would overflow, which is undefined for signed integers, so the sum has
    // to stop at the top.
    UsageCounters::record(Key::failed, now());
    UsageCounters::flush(*defaults_);
    EXPECT_EQ(stored()["2026-03-07"]["failed"], INT64_MAX);
}

TEST_F(UsageCountersTest, CompletedDaysAreBeforeTodayAndAfterTheLastReported) {
    PropertyValue::Dictionary table;
    for (const char* day : {"2026-03-05", "2026-03-06", "2026-03-07", "2026-03-08"})
        table.emplace(
            day,
            PropertyValue(PropertyValue::Dictionary{{"translated", PropertyValue(int64_t{1})}}));
    defaults_->set(UsageCounters::countersKey, PropertyValue(table));
    // With no last reported day, 5 and 6 March are returned in date order. 7 March is today and
    // can still grow, and 8 March lies ahead of the clock.
    auto all = UsageCounters::completedDays(std::nullopt, now(), *defaults_);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].first, "2026-03-05");
    EXPECT_EQ(all[1].first, "2026-03-06");
    // The last reported day is itself left out, so a caller can pass the day it reported last
    // without getting it twice.
    auto after = UsageCounters::completedDays("2026-03-05", now(), *defaults_);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0].first, "2026-03-06");
}

TEST_F(UsageCountersTest, KeyNames) {
    // Each key must come back from its raw value. Matching is case-sensitive, so "Translated" is
    // no key.
    for (Key key : UsageCounters::allKeys)
        EXPECT_EQ(UsageCounters::keyFromRawValue(UsageCounters::rawValue(key)), key);
    EXPECT_EQ(UsageCounters::keyFromRawValue("Translated"), std::nullopt);
}

}  // namespace
}  // namespace tolvane
