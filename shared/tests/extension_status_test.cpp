/*
 * Exercises the record of the mail extension's activity: when it was last seen, what it
 * translated, and the counts per month and in total. Most tests write through the static calls,
 * which load the record from a suite file, change it and store it, then read it back with
 * stored(); the range and bounds tests call countMessage on a record in memory. Besides the file,
 * the code keeps state per process, namely the last stamp and the pending usage counters, so the
 * fixture resets both. The last two tests work as a pair, one being the body that the other runs
 * in twenty processes.
 */
#include "shared/extension_status.h"

#include <gtest/gtest.h>

#include "platform/foundation/testing/file_contents.h"
#include "shared/calendar_keys.h"
#include "shared/tests/shared_test_support.h"
#include "shared/translation_settings.h"
#include "shared/usage_counters.h"

namespace tolvane {
namespace {

// 2026-03-07 12:00:00 UTC.
constexpr double kNoon = 1772884800.0;

Date at(double seconds) {
    return Date::fromTimeIntervalSince1970(seconds);
}

class ExtensionStatusTest : public testing_support::IsolatedHome {
  protected:
    // The base set-up comes first because the suite file lies under its root(). UTC fixes the day
    // and month keys the tests spell out, and the resets keep an earlier test's stamp or pending
    // counts from leaking into this one.
    void SetUp() override {
        IsolatedHome::SetUp();
        setenv("TZ", "UTC", 1);
        tzset();
        ExtensionStatus::resetProcessStateForTesting();
        UsageCounters::resetForTesting();
        defaults_ = UserDefaults::atPath(root() / "suite.json");
    }
    void TearDown() override {
        UsageCounters::resetForTesting();
        IsolatedHome::TearDown();
    }
    ExtensionStatus stored() { return ExtensionStatus::load(*defaults_); }
    // Pads n to 64 hex digits, so small numbers differ within the last 16 characters, the part
    // that tells messages apart. key(1) ends in fifteen zeros and a 1. The buffer has one byte
    // more for the terminator.
    std::string key(int n) {
        char digits[65];
        snprintf(digits, sizeof digits, "%064x", n);
        return std::string("mid-") + digits;
    }
    std::shared_ptr<UserDefaults> defaults_;
};

TEST_F(ExtensionStatusTest, NothingStoredReadsAsTheEmptyRecord) {
    ExtensionStatus status = stored();
    EXPECT_EQ(status, ExtensionStatus{});
    // Without a window the question is whether it was ever seen; with 600, whether that was in the
    // last 600 seconds. An empty record answers no to both.
    EXPECT_FALSE(status.wasSeen(std::nullopt, at(kNoon)));
    EXPECT_FALSE(status.wasSeen(600, at(kNoon)));
    EXPECT_EQ(status.translationsInMonth(at(kNoon)), 0);
}

TEST_F(ExtensionStatusTest, MarkSeenWritesAtMostOncePerThirtySeconds) {
    ExtensionStatus::markSeen(at(kNoon), *defaults_);
    // 29.9 seconds after the stored stamp is too soon and writes nothing; exactly 30.0 is enough.
    ExtensionStatus::markSeen(at(kNoon + 29.9), *defaults_);
    EXPECT_EQ(stored().lastSeen, at(kNoon));
    ExtensionStatus::markSeen(at(kNoon + 30.0), *defaults_);
    EXPECT_EQ(stored().lastSeen, at(kNoon + 30.0));
    // A clock set back counts as too soon.
    ExtensionStatus::markSeen(at(kNoon - 100), *defaults_);
    EXPECT_EQ(stored().lastSeen, at(kNoon + 30.0));

    // A translation stamps the record too, whatever the interval. The markSeen after it is
    // measured from that stamp, 110 - 100 = 10 seconds, and is skipped.
    ExtensionStatus::recordTranslation("es", "body", key(1), at(kNoon + 100), *defaults_);
    ExtensionStatus::markSeen(at(kNoon + 110), *defaults_);
    EXPECT_EQ(stored().lastSeen, at(kNoon + 100));
    // The window includes its end: 700 - 100 = 600 seconds still counts as seen, 600.5 does not.
    EXPECT_TRUE(stored().wasSeen(600, at(kNoon + 700)));
    EXPECT_FALSE(stored().wasSeen(600, at(kNoon + 700.5)));
}

// The record lives in the settings file: a file moved away, or replaced by a copy, takes the
// stamp with it while Mail goes on running the extension. restoreSeen writes this process's last
// stamp back wherever the record lacks it or holds an older one, and leaves everything else.
TEST_F(ExtensionStatusTest, RestoreSeenWritesBackTheLastStampTheFileLost) {
    const std::filesystem::path file = defaults_->path();
    const std::string kept = file.string() + ".aside";

    ExtensionStatus::restoreSeen(*defaults_);
    EXPECT_FALSE(std::filesystem::exists(file)) << "never stamped: nothing to restore";

    ExtensionStatus::recordTranslation("es", "body", key(1), at(kNoon + 0.123), *defaults_);
    std::filesystem::rename(file, kept);  // moved away
    ExtensionStatus::restoreSeen(*defaults_);
    EXPECT_EQ(stored().lastSeen, at(kNoon + 0.123));
    EXPECT_FALSE(stored().totalCount) << "only the stamp is this process's to tell";

    // Put back by rename, a copy holding an older stamp: the stamp is raised, the counts kept.
    {
        // The copy is changed at its aside path, before it is renamed into place. Its stamp of
        // 1000 milliseconds is one second after the epoch, so this process's stamp is the newer.
        auto copy = UserDefaults::atPath(kept);
        std::string older = R"({"lastSeen":1000,"totalCount":7})";
        ASSERT_TRUE(copy->set(ExtensionStatus::defaultsKey, Data(older.begin(), older.end())));
    }
    std::filesystem::rename(kept, file);
    ExtensionStatus::restoreSeen(*defaults_);
    EXPECT_EQ(stored().lastSeen, at(kNoon + 0.123));
    EXPECT_EQ(stored().totalCount, 7);

    // A record that holds the stamp (read back to the millisecond) or a newer one is not written.
    const auto before = test_support::fileContents(file);
    ExtensionStatus::restoreSeen(*defaults_);
    EXPECT_EQ(test_support::fileContents(file), before);
    // This is kNoon + 100 in milliseconds, newer than the process's own stamp at kNoon + 0.123, so
    // restoring must not lower it.
    std::string newer = R"({"lastSeen":1772884900000})";
    ASSERT_TRUE(defaults_->set(ExtensionStatus::defaultsKey, Data(newer.begin(), newer.end())));
    ExtensionStatus::restoreSeen(*defaults_);
    EXPECT_EQ(stored().lastSeen, at(kNoon + 100));

    // A damaged file is never written over.
    ASSERT_TRUE(test_support::replaceFileContents(file, "{\"damaged"));
    ExtensionStatus::restoreSeen(*defaults_);
    EXPECT_EQ(test_support::fileContents(file), "{\"damaged");
}

TEST_F(ExtensionStatusTest, StoredFormIsCompactJsonWithMillisecondDates) {
    ExtensionStatus::recordTranslation("es", "body", key(1), at(kNoon + 0.25), *defaults_);
    auto data = defaults_->data(ExtensionStatus::defaultsKey);
    ASSERT_TRUE(data);
    std::string json(data->begin(), data->end());
    // Dates are stored as milliseconds since 1970: 1772884800.25 seconds becomes 1772884800250.0.
    EXPECT_NE(json.find(R"("lastSeen":1772884800250.0)"), std::string::npos) << json;
    EXPECT_NE(json.find(R"("month":"2026-03")"), std::string::npos);
    EXPECT_NE(json.find(R"("activeDays":["2026-03-07"])"), std::string::npos);
    // An absent field is left out of the JSON, not written as null.
    EXPECT_EQ(json.find("lastSampleLanguage"), std::string::npos);
    EXPECT_EQ(json.find('\n'), std::string::npos);

    // Both integer and fractional milliseconds read back; null reads as absent.
    auto decoded =
        ExtensionStatus::fromJSON(R"({"lastSeen":1000,"firstTranslation":1500.5,"month":null})");
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->lastSeen, at(1.0));
    EXPECT_EQ(decoded->firstTranslation, at(1.5005));
    EXPECT_FALSE(decoded->month);
    // One value of the wrong type makes the whole record unreadable, as does a count one past
    // INT64_MAX; it is not clamped. The largest count that fits still reads.
    EXPECT_FALSE(ExtensionStatus::fromJSON(R"({"monthCount":"3"})"));
    EXPECT_FALSE(ExtensionStatus::fromJSON(R"({"totalCount":9223372036854775808})"));
    EXPECT_EQ(ExtensionStatus::fromJSON(R"({"totalCount":9223372036854775807})")->totalCount,
              INT64_MAX);
    EXPECT_FALSE(ExtensionStatus::fromJSON(R"({"activeDays":["2026-01-01",3]})"));
    EXPECT_FALSE(ExtensionStatus::fromJSON("[]"));
    // Records nested too deeply to walk safely read as none, in both records.
    const std::string deep =
        R"({"totalCount":1,"x":)" + std::string(20'000, '[') + std::string(20'000, ']') + "}";
    // The fields around the nesting are valid, so it is the 20,000 levels alone that make the
    // record read as none.
    EXPECT_FALSE(ExtensionStatus::fromJSON(deep));
    EXPECT_FALSE(TranslationSettings::fromJSON(deep));
}

TEST_F(ExtensionStatusTest, RecordTranslationCountsEachMessageOncePerMonth) {
    ExtensionStatus::recordTranslation("es", "body", key(1), at(kNoon), *defaults_);
    // The same key again moves the last times and the language on, but leaves the first
    // translation and both counts as they were.
    ExtensionStatus::recordTranslation("fr", "body", key(1), at(kNoon + 60), *defaults_);
    ExtensionStatus s = stored();
    EXPECT_EQ(s.firstTranslation, at(kNoon));
    EXPECT_EQ(s.lastTranslation, at(kNoon + 60));
    EXPECT_EQ(s.lastSeen, at(kNoon + 60));
    EXPECT_EQ(s.lastTranslatedLanguage, "fr");
    EXPECT_EQ(s.monthCount, 1);
    EXPECT_EQ(s.totalCount, 1);
    EXPECT_EQ(UsageCounters::pendingForTesting()["2026-03-07"]["translated"], 1);

    // Keys ending in the same 16 characters are one message.
    std::string lookalike = "raw-" + std::string(48, 'f') + key(1).substr(key(1).size() - 16);
    ExtensionStatus::recordTranslation("es", "body", lookalike, at(kNoon + 120), *defaults_);
    EXPECT_EQ(stored().monthCount, 1);

    // A new month starts afresh; the total keeps growing.
    const double april = kNoon + 31 * 86400.0;
    // Thirty-one days after 7 March is 7 April. The marks of counted messages belong to a month,
    // so key(1) counts again and the total becomes 2.
    ExtensionStatus::recordTranslation("es", "body", key(1), at(april), *defaults_);
    s = stored();
    EXPECT_EQ(s.month, "2026-04");
    EXPECT_EQ(s.monthCount, 1);
    EXPECT_EQ(s.totalCount, 2);
    EXPECT_EQ(s.translationsInMonth(at(april)), 1);
    // Just one month's count is kept, so asking about March after April has begun gives 0.
    EXPECT_EQ(s.translationsInMonth(at(kNoon)), 0);
}

TEST_F(ExtensionStatusTest, CountsAtTheTopOfTheirRangeStayThere) {
    ExtensionStatus s;
    // The month is set to match the date passed below; otherwise countMessage would start a new
    // month and the month's count would not be tested at its limit. The message is new, so the
    // call still returns true.
    s.month = monthKey(at(kNoon));
    s.monthCount = INT64_MAX;
    s.totalCount = INT64_MAX;
    EXPECT_TRUE(s.countMessage(key(1), at(kNoon)));
    EXPECT_EQ(s.monthCount, INT64_MAX);
    EXPECT_EQ(s.totalCount, INT64_MAX);
}

TEST_F(ExtensionStatusTest, ATranslationWithoutALanguageLeavesTheLanguageAbsent) {
    ExtensionStatus::recordTranslation("es", "body", key(1), at(kNoon), *defaults_);
    // The language describes the latest translation, so the absent one clears the earlier "es"
    // instead of leaving it beside a newer time.
    ExtensionStatus::recordTranslation(std::nullopt, "body", key(2), at(kNoon + 1), *defaults_);
    ExtensionStatus s = stored();
    EXPECT_FALSE(s.lastTranslatedLanguage);
    EXPECT_EQ(s.lastTranslation, at(kNoon + 1));
    EXPECT_EQ(s.monthCount, 2);
}

TEST_F(ExtensionStatusTest, MonthMessagesAndActiveDaysAreBounded) {
    ExtensionStatus s;
    // The list of marks holds 500 and drops the oldest first: after keys 0 to 500, key(0) is gone
    // and key(1) is in front. The count is separate and reaches 501.
    for (int i = 0; i < 501; ++i) EXPECT_TRUE(s.countMessage(key(i), at(kNoon)));
    EXPECT_EQ(s.monthCount, 501);
    ASSERT_EQ(s.monthMessages->size(), 500u);
    EXPECT_EQ(s.monthMessages->front(), key(1).substr(key(1).size() - 16));
    // The price of the bound is that a message whose mark was dropped counts once more. That call
    // marks it again, so the next one returns false.
    EXPECT_TRUE(s.countMessage(key(0), at(kNoon)));  // its mark was dropped
    EXPECT_FALSE(s.countMessage(key(0), at(kNoon)));

    ExtensionStatus days;
    // Steps of 12 hours from noon on 7 March end 30 days later, on 6 April, which makes 31 dates.
    // The list runs on across the change of month, unlike the marks.
    for (int d = 0; d < 61; ++d) days.countMessage(key(d), at(kNoon + d * 3600.0 * 12));
    // Two messages a day for about a month: one entry per day.
    EXPECT_EQ(days.activeDays->size(), 31u);
    // These calls add 139 further days, one each, and the newest 60 stay.
    for (int d = 61; d < 200; ++d) days.countMessage(key(d), at(kNoon + d * 86400.0));
    EXPECT_EQ(days.activeDays->size(), 60u);
    EXPECT_EQ(days.activeDays->back(), dayKey(at(kNoon + 199 * 86400.0)));

    // A day already listed, though not last (the clock went back), is not added again.
    ExtensionStatus back;
    back.countMessage(key(1), at(kNoon));
    back.countMessage(key(2), at(kNoon + 86400.0));
    back.countMessage(key(3), at(kNoon + 60));
    EXPECT_EQ(back.activeDays, (std::vector<std::string>{"2026-03-07", "2026-03-08"}));
}

TEST_F(ExtensionStatusTest, SampleMessagesAreRecordedEveryTimeWithoutCounting) {
    // The header makes this a sample. The same key three times shows that samples skip the
    // once-per-message rule: each goes to the samples counter and moves the sample time on, while
    // the counts stay absent, not 0.
    const std::string sample = "From: a\r\nX-Tolvane-Sample: es\r\n\r\nHola";
    for (int i = 0; i < 3; ++i)
        ExtensionStatus::recordTranslation("es", sample, key(9), at(kNoon + i), *defaults_);
    ExtensionStatus s = stored();
    EXPECT_EQ(s.lastSampleTranslation, at(kNoon + 2));
    EXPECT_EQ(s.lastSampleLanguage, "es");
    EXPECT_FALSE(s.monthCount);
    EXPECT_FALSE(s.totalCount);
    EXPECT_EQ(UsageCounters::pendingForTesting()["2026-03-07"]["samples"], 3);
}

TEST_F(ExtensionStatusTest, SampleHeaderScan) {
    const std::string marker = "X-Tolvane-Sample: ";
    // Builds a message in which the marker ends at byte markerEnd and the value follows directly.
    // The filler has no line break, so the marker is also found in the middle of a line. markerEnd
    // must be at least the marker's length, or the subtraction wraps.
    auto padded = [&](size_t markerEnd, const std::string& value) {
        return std::string(markerEnd - marker.size(), 'a') + marker + value;
    };
    struct Case {
        std::string message;
        std::optional<std::string> expected;
    };
    // The scan covers the first 16384 bytes: a value starting at 16384 is missed, while "es"
    // starting at 16382 just fits. The name must match in case, spaces and tabs around the value
    // are trimmed, and an empty value gives none. A value is cut at 16 bytes: 14 letters and a
    // two-byte character fit, but after 15 letters the character is split and its half becomes
    // U+FFFD.
    const Case cases[] = {
        {marker + "es\r\n", "es"},
        {"Subject: x\n" + marker + " \t es \t\r\nBody", "es"},
        {marker + "abcdefghijklmnopqrstuv", "abcdefghijklmnop"},
        {marker + "\r\nes", std::nullopt},
        {marker + "   \n", std::nullopt},
        {"x-tolvane-sample: es\r\n", std::nullopt},
        {padded(16384, "es"), std::nullopt},
        {padded(16385, "es"), std::nullopt},
        {padded(16382, "es\r\n"), "es"},
        {marker + "abcdefghijklmn\xc3\xa9", "abcdefghijklmn\xc3\xa9"},
        {marker + "abcdefghijklmno\xc3\xa9", "abcdefghijklmno\xef\xbf\xbd"},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtensionStatus::sampleLanguage(c.message), c.expected)
            << c.message.substr(0, 60);
}

TEST_F(ExtensionStatusTest, DayKeysFollowTheLocalTimeZone) {
    setenv("TZ", "America/New_York", 1);
    tzset();
    // New York is five hours behind UTC that night: local midnight is 05:00 UTC.
    EXPECT_EQ(dayKey(at(1772945999.0)), "2026-03-07");
    EXPECT_EQ(dayKey(at(1772946000.0)), "2026-03-08");
    EXPECT_EQ(monthKey(at(1772946000.0)), "2026-03");
    // The time zone belongs to the whole process, so it is put back for whatever runs next.
    setenv("TZ", "UTC", 1);
    tzset();
}

TEST_F(ExtensionStatusTest, AnUnreadableStoredRecordIsReplacedOnTheNextWrite) {
    std::string bad = R"({"monthCount":"12","totalCount":40})";
    defaults_->set(ExtensionStatus::defaultsKey, Data(bad.begin(), bad.end()));
    // The month's count is a string, so the record reads as empty and the valid total of 40 is not
    // salvaged. The next write starts from that empty record.
    EXPECT_EQ(stored(), ExtensionStatus{});
    ExtensionStatus::markSeen(at(kNoon), *defaults_);
    EXPECT_EQ(stored().lastSeen, at(kNoon));
    EXPECT_FALSE(stored().totalCount);
}

// A suite file the extension cannot read (one value nested 100,000 levels) still holds the user's
// settings: the status writes of a decode leave it as it is instead of writing their record alone.
TEST_F(ExtensionStatusTest, AStatusWriteNeverReplacesASuiteFileItCouldNotRead) {
    const std::filesystem::path file = defaults_->path();
    const std::string content = R"({"TolvaneTranslation.Settings":{"$data":"e30="},"deep":)" +
                                std::string(100'000, '[') + std::string(100'000, ']') + "}";
    ASSERT_TRUE(test_support::replaceFileContents(file, content));
    ExtensionStatus::markSeen(at(kNoon), *defaults_);
    ExtensionStatus::recordTranslation("es", "body", key(1), at(kNoon + 60), *defaults_);
    // The bytes are compared because the record alone could not show whether the user's settings
    // survived: it reads as empty either way.
    EXPECT_EQ(test_support::fileContents(file), content);
    EXPECT_EQ(stored(), ExtensionStatus{});
}

// Twenty processes record a translation each at the same moment: every one is counted.
TEST(ChildProcess, RecordsOneTranslation) {
    // Body of the child processes that the next test starts by this test's name. It does not use
    // the fixture, so it sets UTC itself and finds the parent's suite file through HOME. The
    // child's index gives each process a key of its own; a shared key would count once.
    CHILD_PROCESS_ONLY();
    setenv("TZ", "UTC", 1);
    tzset();
    auto defaults = UserDefaults::atPath(std::filesystem::path(getenv("HOME")) / "suite.json");
    ExtensionStatus::recordTranslation(
        "es", "body", "mid-" + std::to_string(testing_support::childIndex()), at(kNoon), *defaults);
}

TEST_F(ExtensionStatusTest, TranslationsRecordedByTwentyProcessesAtOnceAreAllCounted) {
    // The folder is made before the children start, so none of them depends on another to create
    // it.
    std::filesystem::create_directories(getenv("HOME"));
    ASSERT_TRUE(testing_support::runChildProcessesTogether("RecordsOneTranslation", 20));
    auto status = ExtensionStatus::load(
        *UserDefaults::atPath(std::filesystem::path(getenv("HOME")) / "suite.json"));
    // Had two processes loaded the same record and each stored its own change, one translation
    // would be lost and the total would fall below 20.
    EXPECT_EQ(status.totalCount, 20);
    EXPECT_EQ(status.monthCount, 20);
    EXPECT_EQ(status.monthMessages->size(), 20u);
}

}  // namespace
}  // namespace tolvane
