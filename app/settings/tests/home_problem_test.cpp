/*
 * Checks which single problem the home page shows for a set of HomeValues, how that problem is
 * named and worded, and when showing it is reported. The priority table starts each case from
 * healthy(), for which currentHomeProblem answers nothing, applies a change and compares the
 * answer, so a case states just what departs from that. Times are taken relative to the fixed now,
 * which lets the limits be checked to the second. The last test keeps one ProblemReports through
 * its calls, because what it has already sent decides the later answers.
 */
#include "app/settings/home_problem.h"

#include <gtest/gtest.h>

#include "app/settings/tests/fixed_now.h"

#include "platform/foundation/locale.h"

namespace tolvane {
namespace {

using PairStatus = TranslationSettingsStore::PairStatus;

using test_support::ago;
using test_support::now;

// English base; French and German translated automatically, Japanese on request, Italian detected
// but in no list; the extension seen an hour ago.
HomeValues healthy() {
    HomeValues values;
    values.settings.enabled = true;
    values.settings.baseLanguage = "en";
    // French stands before German here, and the cases with two missing packs rely on it: sorted by
    // code, German would come first.
    values.settings.detectLanguages = {"fr", "de", "ja", "it", "en"};
    values.settings.translateLanguages = {"fr", "de", "en"};
    values.settings.onRequestLanguages = std::vector<std::string>{"ja"};
    // The Italian pack is missing even in this state, yet no problem is expected, because a
    // language in neither list is not active.
    values.statuses = {{"fr", PairStatus::installed},
                       {"de", PairStatus::installed},
                       {"ja", PairStatus::installed},
                       {"it", PairStatus::notDownloaded},
                       {"en", PairStatus::sameAsBase}};
    values.extensionStatus.lastSeen = ago(3600);
    return values;
}

TEST(HomeProblemTest, KeysNameTheCaseWithoutItsPayload) {
    EXPECT_EQ(HomeProblem::mailQuiet(now).key(), "mail_quiet");
    EXPECT_EQ(HomeProblem::notDownloaded("fr").key(), "not_downloaded");
    EXPECT_EQ(HomeProblem::translationOff().key(), "translation_off");
    EXPECT_EQ(HomeProblem::notInMail().key(), "not_in_mail");
    EXPECT_EQ(HomeProblem::mailNeedsRestart().key(), "mail_needs_restart");
    // Equality looks at the payload that key() leaves out, so two problems can share a key and
    // still differ.
    EXPECT_NE(HomeProblem::notDownloaded("fr"), HomeProblem::notDownloaded("de"));
    EXPECT_NE(HomeProblem::mailQuiet(now), HomeProblem::mailQuiet(ago(1)));
}

TEST(HomeProblemTest, CurrentProblemFollowsTheFixedPriority) {
    struct Case {
        const char* name;
        std::function<void(HomeValues&)> change;
        std::optional<HomeProblem> expected;
    };
    // The quiet limit is strict: a last sighting exactly mailQuietInterval ago is still fine, and
    // one second more gives mailQuiet carrying that last sighting.
    const std::vector<Case> cases = {
        {"all well", [](HomeValues&) {}, std::nullopt},
        {"off and never seen",
         [](HomeValues& v) {
             // Both conditions hold here, and the switched-off setting wins over the extension
             // never having been seen.
             v.settings.enabled = false;
             v.extensionStatus.lastSeen.reset();
         },
         HomeProblem::translationOff()},
        {"never seen with a missing pack",
         [](HomeValues& v) {
             v.extensionStatus.lastSeen.reset();
             v.statuses["fr"] = PairStatus::notDownloaded;
         },
         HomeProblem::notInMail()},
        {"restart before quiet and missing packs",
         [](HomeValues& v) {
             // Three problems hold at once, so this case fails if either of the other two is
             // ranked above the restart.
             v.mailNeedsRestart = true;
             v.extensionStatus.lastSeen = ago(mailQuietInterval + 100);
             v.statuses["fr"] = PairStatus::notDownloaded;
         },
         HomeProblem::mailNeedsRestart()},
        {"last seen exactly 14 days ago",
         [](HomeValues& v) { v.extensionStatus.lastSeen = ago(mailQuietInterval); }, std::nullopt},
        {"last seen 14 days and 1 s ago",
         [](HomeValues& v) { v.extensionStatus.lastSeen = ago(mailQuietInterval + 1); },
         HomeProblem::mailQuiet(ago(mailQuietInterval + 1))},
        {"quiet before a missing pack",
         [](HomeValues& v) {
             v.extensionStatus.lastSeen = ago(mailQuietInterval + 1);
             v.statuses["de"] = PairStatus::notDownloaded;
         },
         HomeProblem::mailQuiet(ago(mailQuietInterval + 1))},
        {"two missing packs: the first in detection order",
         [](HomeValues& v) {
             // German is set first so that the order of these assignments cannot be what puts
             // French in front.
             v.statuses["de"] = PairStatus::notDownloaded;
             v.statuses["fr"] = PairStatus::notDownloaded;
         },
         HomeProblem::notDownloaded("fr")},
        {"the first is followed: the second",
         [](HomeValues& v) {
             v.statuses["de"] = PairStatus::notDownloaded;
             v.statuses["fr"] = PairStatus::notDownloaded;
             // A pack whose download is already followed is passed over, and the search goes on to
             // the next missing one.
             v.downloadingCode = "fr";
         },
         HomeProblem::notDownloaded("de")},
        {"the second is followed: the first again",
         [](HomeValues& v) {
             v.statuses["de"] = PairStatus::notDownloaded;
             v.statuses["fr"] = PairStatus::notDownloaded;
             v.downloadingCode = "de";
         },
         HomeProblem::notDownloaded("fr")},
        {"an on-request language counts",
         [](HomeValues& v) { v.statuses["ja"] = PairStatus::notDownloaded; },
         HomeProblem::notDownloaded("ja")},
        {"unknown status and no entry never make a card",
         [](HomeValues& v) {
             v.statuses["fr"] = PairStatus::unknown;
             // Erasing the entry differs from storing unknown, and both must be read as no
             // evidence of a missing pack.
             v.statuses.erase("de");
         },
         std::nullopt},
        {"unsupported excluded", [](HomeValues& v) { v.statuses["fr"] = PairStatus::unsupported; },
         std::nullopt},
        {"a language in no list is not active",
         [](HomeValues& v) { v.statuses["it"] = PairStatus::notDownloaded; }, std::nullopt},
    };
    for (const auto& c : cases) {
        // A fresh copy for each case keeps one change from leaking into the next.
        HomeValues values = healthy();
        c.change(values);
        EXPECT_EQ(currentHomeProblem(values, now), c.expected) << c.name;
    }
}

// Of the five detected languages, Italian is in no list, English is the base and German is
// unsupported, which leaves French and Japanese. Japanese stays although its entry is erased: here
// a missing status does not drop a language, while currentHomeProblem shows no card for one.
TEST(HomeProblemTest, LanguagesNeedingAttentionDropUnsupportedAndBase) {
    HomeValues values = healthy();
    values.statuses["de"] = PairStatus::unsupported;
    values.statuses.erase("ja");
    EXPECT_EQ(languagesNeedingAttention(values), (std::vector<std::string>{"fr", "ja"}));
}

TEST(HomeProblemTest, LastUsedTextSaysJustNowUnderAMinute) {
    // The expected texts are English, so the locale has to be set before the first call.
    Locale::setCurrentForTesting("en-US");
    EXPECT_EQ(lastUsedText(ago(0), now), "just now");
    EXPECT_EQ(lastUsedText(ago(59), now), "just now");
    EXPECT_EQ(lastUsedText(now.addingTimeInterval(3600), now), "just now");  // a future date
    // The minute starts at exactly 60 seconds, while 59 still reads as just now.
    EXPECT_EQ(lastUsedText(ago(60), now), "1 minute ago");
    EXPECT_EQ(lastUsedText(ago(3 * 86400), now), "3 days ago");
    Locale::setCurrentForTesting("");
}

TEST(HomeProblemTest, ProblemShownIsSentOncePerPlaceAndKey) {
    std::vector<PropertyValue::Dictionary> sent;
    auto track = [&](const std::string& event, const PropertyValue::Dictionary& properties) {
        EXPECT_EQ(event, "problem_shown");
        sent.push_back(properties);
    };
    ProblemReports reports;
    EXPECT_TRUE(reports.reportProblemShown(HomeProblem::notDownloaded("fr"), "home", track));
    // Another language but the same key, not_downloaded, so nothing is sent: the payload plays no
    // part in what counts as a repeat.
    EXPECT_FALSE(reports.reportProblemShown(HomeProblem::notDownloaded("de"), "home", track));
    EXPECT_FALSE(reports.reportProblemShown(HomeProblem::notDownloaded("fr"), "home", track));
    EXPECT_TRUE(reports.reportProblemShown(HomeProblem::notInMail(), "home", track));
    EXPECT_TRUE(reports.reportProblemShown(HomeProblem::notInMail(), "elsewhere", track));
    // Five calls send three events. The last of them repeats the key not_in_mail and counts as new
    // because its place differs.
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].at("problem"), PropertyValue("not_downloaded"));
    EXPECT_EQ(sent[0].at("where"), PropertyValue("home"));
    EXPECT_EQ(sent[1].at("problem"), PropertyValue("not_in_mail"));
}

}  // namespace
}  // namespace tolvane
