/*
 * Checks how relative times, numbers, lists and dates read as text in a known locale. The
 * formatters take no locale argument but follow a shared current one, so the fixture pins en-US
 * before each test and drops the override afterwards.
 */
#include "platform/foundation/formatters.h"

#include <gtest/gtest.h>

#include "platform/foundation/locale.h"

namespace tolvane {
namespace {

class FormattersTest : public ::testing::Test {
  protected:
    void SetUp() override { Locale::setCurrentForTesting("en-US"); }
    void TearDown() override { Locale::setCurrentForTesting(""); }
};

TEST_F(FormattersTest, RelativePhraseUsesTheLargestWholeUnit) {
    const Date now = Date::fromTimeIntervalSince1970(1'800'000'000);
    struct Case {
        double secondsAgo;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {60, "1 minute ago"},          {119, "1 minute ago"},       {3600, "1 hour ago"},
        {2 * 86400 + 5, "2 days ago"}, {14 * 86400, "2 weeks ago"}, {45 * 86400, "1 month ago"},
        {800 * 86400, "2 years ago"},  {-3 * 3600, "in 3 hours"},   {5, "5 seconds ago"},
    };
    for (const auto& c : cases) {
        // A positive secondsAgo puts the date in the past, a negative one in the future. The count
        // is cut, not rounded: 119 seconds is still 1 minute.
        EXPECT_EQ(Formatters::relativeDateTime(now.addingTimeInterval(-c.secondsAgo), now),
                  c.expected)
            << c.secondsAgo;
    }
}

TEST_F(FormattersTest, NumbersListsAndDatesFollowTheLocale) {
    EXPECT_EQ(Formatters::integer(20000), "20,000");
    EXPECT_EQ(Formatters::integer(0), "0");
    EXPECT_EQ(Formatters::andList({"Catalan", "Czech", "Greek"}), "Catalan, Czech, and Greek");
    EXPECT_EQ(Formatters::andList({"Catalan"}), "Catalan");
    // Noon UTC, so every zone shows the same day.
    EXPECT_EQ(Formatters::abbreviatedDate(Date::fromTimeIntervalSince1970(1764676800)),
              "Dec 2, 2025");
    // Switching in mid-test shows that the grouping mark is not kept from the en-US calls above.
    Locale::setCurrentForTesting("de-DE");
    EXPECT_EQ(Formatters::integer(20000), "20.000");
}

}  // namespace
}  // namespace tolvane
