/*
 * Checks how CheckSetup turns one HomeValues snapshot into the sheet's rows, problem codes and
 * test language, with no window or store involved. The helpers build the two inputs: values()
 * gives a set-up with English as base that Mail used five minutes ago, and environment() gives the
 * names and functions the rows take from outside. A test changes the fields it is about, then
 * compares row ids, texts, states and fixes. The current time is passed in as the fixed now, so
 * ages are exact to the second.
 */
#include "app/setup/check_setup_model.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <set>

#include "app/settings/home_header_model.h"

namespace tolvane {
namespace {

using Mode = TranslationSettings::LanguageMode;
using PairStatus = TranslationSettingsStore::PairStatus;
using State = CheckRow::State;

// A fixed moment, so that a limit such as 14 days can be hit to the second and dates in expected
// texts can be worked out by hand.
const Date now = Date::fromTimeIntervalSince1970(1'800'000'000);
constexpr double day = 86'400;

// The moment the given seconds before now: ago(300) is 1'799'999'700 seconds since 1970.
Date ago(double seconds) {
    return Date::fromTimeIntervalSince1970(now.timeIntervalSince1970() - seconds);
}

// Gives fixed answers to what rows() and testLanguage() ask of their surroundings, so expected
// texts don't depend on the machine's locale or time zone. The flag decides which of the two
// details the system row shows.
CheckSetup::Environment environment(bool inEmailBannerByDefault = true) {
    CheckSetup::Environment e;
    e.systemName = "Debian GNU/Linux 12 (bookworm)";
    e.inEmailBannerByDefault = inEmailBannerByDefault;
    e.displayName = [](const std::string& code) {
        static const std::map<std::string, std::string> names = {
            {"en", "English"},  {"es", "Spanish"}, {"fr", "French"},  {"de", "German"},
            {"ja", "Japanese"}, {"ko", "Korean"},  {"it", "Italian"}, {"pt", "Portuguese"}};
        auto it = names.find(code);
        // A code that isn't listed comes back unchanged, so a missing name shows up in a failed
        // comparison as a bare code instead of an empty word.
        return it == names.end() ? code : it->second;
    };
    // Korean is the one language without a sample. TestLanguage relies on this to show that being
    // installed isn't enough to be tested with.
    e.hasSample = [](const std::string& code) { return code != "ko"; };
    // Whole seconds behind a D, so a date in a title can be computed: 14 days and a second before
    // now reads D1798790399.
    e.abbreviatedDate = [](Date date) {
        return "D" + std::to_string(static_cast<long long>(date.timeIntervalSince1970()));
    };
    // Ignores both dates, so the expected detail is the same for any age. The tests check that
    // this text is used, not how it is worked out.
    e.lastUsedText = [](Date, Date) { return std::string("5 minutes ago"); };
    return e;
}

// English base, recently seen, every language given a mode in the order given.
HomeValues values(std::vector<std::pair<std::string, Mode>> languages,
                  std::map<std::string, PairStatus> statuses = {}) {
    HomeValues v;
    v.settings.baseLanguage = "en";
    v.settings.detectLanguages = {"en"};
    // The order of the pairs is kept and matters: language rows come out in it, and testLanguage()
    // takes the first fitting language of equal mode. A language given the mode never is still
    // added to the detected ones.
    for (const auto& [code, mode] : languages) {
        v.settings.detectLanguages.push_back(code);
        v.settings.setMode(mode, code);
    }
    // A language left out of the map is one whose status hasn't been computed yet, which differs
    // from the status unknown, though neither gives a row.
    v.statuses = std::move(statuses);
    // 300 seconds is far inside the 14 days after which the mail row turns into a warning, so
    // tests about other rows get no mail code.
    v.extensionStatus.lastSeen = ago(300);
    return v;
}

// Returns a pointer into the given vector, or null when no row has the id. The vector must stay
// alive as long as the pointer is used, so keep the result of rows() in a variable first.
const CheckRow* find(const std::vector<CheckRow>& rows, const std::string& id) {
    for (const auto& row : rows) {
        if (row.id == id) return &row;
    }
    return nullptr;
}

// The row ids in the order shown, so that one comparison covers which rows exist, how many there
// are and how they are ordered.
std::vector<std::string> ids(const std::vector<CheckRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.id);
    return out;
}

TEST(CheckSetupModelTest, NothingSetUpYet) {
    HomeValues v = values({});
    v.settings.enabled = false;
    v.extensionStatus.lastSeen.reset();
    const auto rows = CheckSetup::rows(v, SetupTest::State::notRun, now, environment());
    // An ASSERT, because the checks below index up to rows[4] and a shorter list would be read out
    // of bounds.
    ASSERT_EQ(ids(rows),
              (std::vector<std::string>{"system", "translation", "mail", "noLanguage", "test"}));
    EXPECT_EQ(rows[0].state, State::ok);
    EXPECT_EQ(rows[0].title, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(rows[1].title, "Translation is switched off");
    EXPECT_EQ(rows[1].detail, "Emails arrive in their original language.");
    // The parts of a Fix are the button's label, the problem it deals with, whether the sheet
    // closes first, and the language to test with. This one names a problem, so it has no
    // language.
    EXPECT_EQ(rows[1].fix,
              (CheckRow::Fix{"Turn On", HomeProblem::translationOff(), false, std::nullopt}));
    EXPECT_EQ(rows[2].state, State::problem);
    EXPECT_EQ(rows[2].title, "Tolvane isn't on in Mail yet");
    EXPECT_EQ(rows[2].fix,
              (CheckRow::Fix{"Show Me How", HomeProblem::notInMail(), true, std::nullopt}));
    EXPECT_EQ(rows[3].title, "No language chosen");
    EXPECT_EQ(rows[3].state, State::problem);
    EXPECT_FALSE(rows[3].fix);
    EXPECT_EQ(rows[4].state, State::info);
    EXPECT_EQ(rows[4].title, "Test in Mail");
    EXPECT_EQ(rows[4].detail, "Needs a downloaded language first.");
    // Without a downloaded language there is nothing to run the test with, so the row has no
    // button, only the detail that says what is needed.
    EXPECT_FALSE(rows[4].fix);
    // The codes follow the order of the rows. problemCodes() isn't given the state of the sample
    // test, so the test row can't add one.
    EXPECT_EQ(CheckSetup::problemCodes(v, now),
              (std::vector<std::string>{"translation_off", "not_in_mail", "no_language"}));
}

// A settings file that cannot be read gives default values: no language, never seen in Mail, no
// test language. None of that is the user's: the sheet names the file's problem in the settings
// window's own words (reason and remedy) in place of every row the file decides, with no fix, as
// the card has none (only the user can give the file back).
TEST(CheckSetupModelTest, ASettingsFileThatCannotBeReadIsNamedInPlaceOfTheRowsItDecides) {
    struct Case {
        const char* what;
        Status status;
        std::string inBody;
    };
    // The two statuses lead to different wording: EACCES keeps the system's reason in brackets,
    // while EILSEQ is told as damage to the file.
    const Case cases[] = {
        {"refused by the system", Status::error(EACCES, "Permission denied"),
         "/home/u/.config/shared.json can't be read (Permission denied)."},
        {"damaged", Status::error(EILSEQ, "not a JSON object"),
         "/home/u/.config/shared.json is damaged: it doesn't hold settings Tolvane can read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HomeValues v = values({});
        v.extensionStatus.lastSeen.reset();
        v.settingsFileStatus = c.status;
        v.settingsFile = "/home/u/.config/shared.json";
        // A test that failed earlier must not bring the test row back, so both states have to give
        // the same two rows.
        for (const auto test : {SetupTest::State::notRun, SetupTest::State::failed}) {
            const auto rows = CheckSetup::rows(v, test, now, environment());
            ASSERT_EQ(ids(rows), (std::vector<std::string>{"system", "settingsFile"}));
            const FixItCardModel card =
                fixItCard(HomeProblem::settingsUnreadable(
                              *SettingsFileProblem::of(c.status, "/home/u/.config/shared.json")),
                          false, false);
            const CheckRow& row = rows[1];
            EXPECT_EQ(row.state, State::problem);
            EXPECT_EQ(row.title, "Tolvane can't read its settings");
            EXPECT_EQ(row.title, card.title);
            EXPECT_EQ(row.detail, card.body);
            // Comparing with the card alone would still pass if row and card were wrong in the
            // same way, so the detail is also held to literal text.
            EXPECT_NE(row.detail->find(c.inBody), std::string::npos) << *row.detail;
            EXPECT_FALSE(row.fix);
        }
        // The code stands alone. Taken at face value, these values would give not_in_mail and
        // no_language, which would blame the user for what the unreadable file hides.
        EXPECT_EQ(CheckSetup::problemCodes(v, now),
                  std::vector<std::string>{"settings_unreadable"});
        EXPECT_EQ(CheckSetup::testLanguage(v, environment()), std::nullopt);
    }
    // A file that reads but refused the last change still holds the user's values: the rows are
    // the file's.
    HomeValues refused = values({{"es", Mode::automatic}}, {{"es", PairStatus::installed}});
    // Only the save status is set and settingsFileStatus keeps its default, so this separates a
    // refused write from a failed read. The refused write changes neither the rows nor the codes.
    refused.settingsSaveStatus = Status::error(ENOSPC, "No space left on device");
    refused.settingsFile = "/home/u/.config/shared.json";
    EXPECT_EQ(ids(CheckSetup::rows(refused, SetupTest::State::notRun, now, environment())),
              (std::vector<std::string>{"system", "translation", "mail", "language-es", "test"}));
    EXPECT_EQ(CheckSetup::problemCodes(refused, now), std::vector<std::string>{});
}

TEST(CheckSetupModelTest, SystemRowByTheBannersDefault) {
    const HomeValues v = values({});
    // The two calls differ only in the environment's flag. Both rows stay ok and have no fix,
    // since where the banner appears is information and nothing the user has to put right.
    const auto inEmail = CheckSetup::rows(v, SetupTest::State::notRun, now, environment(true));
    EXPECT_EQ(inEmail[0].detail,
              "On this version Tolvane's banner appears inside the email. For options, click the "
              "extension icon at the top of the email.");
    const auto mailBanner = CheckSetup::rows(v, SetupTest::State::notRun, now, environment(false));
    EXPECT_EQ(mailBanner[0].detail, "Fully supported.");
    for (const auto& row : {inEmail[0], mailBanner[0]}) {
        EXPECT_EQ(row.title, "Debian GNU/Linux 12 (bookworm)");
        EXPECT_EQ(row.state, State::ok);
        EXPECT_FALSE(row.fix);
    }
}

TEST(CheckSetupModelTest, MailClientRowAndItsCode) {
    struct Case {
        const char* what;
        // Seconds before now; empty means that Mail has never used Tolvane.
        std::optional<double> seenAgo;
        bool needsRestart;
        State state;
        std::string title;
        std::optional<std::string> detail;
        std::optional<HomeProblem> fix;
        // Also picks the expected label in the loop below: in the mail row, the fix that closes
        // the sheet is Show Me How, and the one that leaves it open is Quit and Reopen Mail.
        bool dismissFirst;
        std::vector<std::string> codes;
    };
    // 14 days are 1'209'600 seconds, and one second more is the first age that counts as quiet.
    const std::string quietSince = "D" + std::to_string(1'800'000'000LL - 1'209'601LL);
    // The cases fix the limit and the order of the checks. Exactly 14 days is still ok, so quiet
    // means more than 14 days. Never seen comes before the restart flag, and the restart flag
    // comes before the quiet warning: at 20 days with the flag set, the row asks for a restart and
    // the code is mail_needs_restart alone.
    const Case cases[] = {
        {"seen 5 minutes ago",
         300,
         false,
         State::ok,
         "Tolvane is on in Mail",
         "Last used 5 minutes ago",
         std::nullopt,
         false,
         {}},
        {"exactly 14 days ago",
         14 * day,
         false,
         State::ok,
         "Tolvane is on in Mail",
         "Last used 5 minutes ago",
         std::nullopt,
         false,
         {}},
        {"14 days and a second ago",
         14 * day + 1,
         false,
         State::warning,
         "Mail hasn't used Tolvane since " + quietSince,
         "If you've read email in Mail since then, check that Tolvane is still ticked in Mail → "
         "Settings → Extensions.",
         HomeProblem::notInMail(),
         true,
         {"mail_quiet"}},
        {"needs a restart: wins over the quiet warning",
         20 * day,
         true,
         State::problem,
         "Restart Mail to keep translating",
         "Tolvane was updated while Mail was open. Mail uses the new version only after a "
         "restart.",
         HomeProblem::mailNeedsRestart(),
         false,
         {"mail_needs_restart"}},
        {"never seen: not on, whatever the restart flag says",
         std::nullopt,
         true,
         State::problem,
         "Tolvane isn't on in Mail yet",
         "Mail runs Tolvane only after it's ticked in Mail → Settings → Extensions.",
         HomeProblem::notInMail(),
         true,
         {"not_in_mail"}},
    };
    for (const Case& c : cases) {
        // One chosen and installed language keeps the language rows free of problems, so the codes
        // compared at the end can come only from the mail row.
        HomeValues v = values({{"es", Mode::automatic}}, {{"es", PairStatus::installed}});
        // The optional is spelled out because a plain Date and std::nullopt have no common type
        // for the conditional.
        v.extensionStatus.lastSeen =
            c.seenAgo ? std::optional<Date>(ago(*c.seenAgo)) : std::nullopt;
        v.mailNeedsRestart = c.needsRestart;
        const auto rows = CheckSetup::rows(v, SetupTest::State::notRun, now, environment());
        const CheckRow* row = find(rows, "mail");
        ASSERT_TRUE(row) << c.what;
        EXPECT_EQ(row->state, c.state) << c.what;
        EXPECT_EQ(row->title, c.title) << c.what;
        EXPECT_EQ(row->detail, c.detail) << c.what;
        // Compared before the details, which are looked at only when both sides have a fix.
        // Without this line a missing or unexpected fix would go unnoticed.
        EXPECT_EQ(row->fix.has_value(), c.fix.has_value()) << c.what;
        if (row->fix && c.fix) {
            EXPECT_EQ(row->fix->problem, c.fix) << c.what;
            EXPECT_EQ(row->fix->dismissFirst, c.dismissFirst) << c.what;
            EXPECT_EQ(row->fix->label, c.dismissFirst ? "Show Me How" : "Quit and Reopen Mail");
        }
        EXPECT_EQ(CheckSetup::problemCodes(v, now), c.codes) << c.what;
    }
}

TEST(CheckSetupModelTest, OneRowPerActiveLanguageByItsStatus) {
    // French and German share the status notDownloaded and differ in that French is the one being
    // followed, which alone makes one row running and the other a problem. Italian has the status
    // unknown, while Portuguese has no status at all.
    HomeValues v = values({{"es", Mode::automatic},
                           {"fr", Mode::onRequest},
                           {"de", Mode::automatic},
                           {"ja", Mode::onRequest},
                           {"it", Mode::automatic},
                           {"pt", Mode::automatic},
                           {"ko", Mode::never}},
                          {{"es", PairStatus::installed},
                           {"fr", PairStatus::notDownloaded},
                           {"de", PairStatus::notDownloaded},
                           {"ja", PairStatus::unsupported},
                           {"it", PairStatus::unknown},
                           {"ko", PairStatus::notDownloaded},
                           {"en", PairStatus::sameAsBase}});
    // The field holds a single code, so one download is followed at a time; German, also not
    // downloaded, keeps its problem row.
    v.downloadingCode = "fr";
    const auto rows = CheckSetup::rows(v, SetupTest::State::notRun, now, environment());
    EXPECT_EQ(ids(rows),
              (std::vector<std::string>{"system", "translation", "mail", "language-es",
                                        "language-fr", "language-de", "language-ja", "test"}))
        << "no row for an unknown status, none yet computed, the base or a never language";
    const CheckRow& es = *find(rows, "language-es");
    EXPECT_EQ(es.state, State::ok);
    EXPECT_EQ(es.title, "Spanish is downloaded");
    EXPECT_FALSE(es.detail);
    const CheckRow& fr = *find(rows, "language-fr");
    EXPECT_EQ(fr.state, State::running);
    EXPECT_EQ(fr.title, "French is downloading");
    EXPECT_FALSE(fr.fix);
    const CheckRow& de = *find(rows, "language-de");
    EXPECT_EQ(de.state, State::problem);
    EXPECT_EQ(de.title, "German isn't downloaded");
    EXPECT_EQ(de.detail,
              "German emails stay untranslated until it is. The download takes a few minutes.");
    EXPECT_EQ(de.fix,
              (CheckRow::Fix{"Download", HomeProblem::notDownloaded("de"), false, std::nullopt}));
    // An unsupported pair is a warning, not a problem, yet it still adds a code below. A row's
    // state therefore doesn't tell by itself whether it is counted.
    const CheckRow& ja = *find(rows, "language-ja");
    EXPECT_EQ(ja.state, State::warning);
    EXPECT_EQ(ja.title, "Apertium can't translate Japanese into English");
    // German gives not_downloaded and Japanese gives unsupported_pair. French adds nothing while
    // its download is followed, and Korean adds nothing because its mode is never, although its
    // status is notDownloaded.
    EXPECT_EQ(CheckSetup::problemCodes(v, now),
              (std::vector<std::string>{"not_downloaded", "unsupported_pair"}));
}

TEST(CheckSetupModelTest, LanguageCodesCountOnceAndAFollowedDownloadIsNoProblem) {
    struct Case {
        const char* what;
        std::map<std::string, PairStatus> statuses;
        std::optional<std::string> downloading;
        std::vector<std::string> codes;
    };
    // A code says that a kind of problem exists, not how many languages have it, so two missing
    // languages give one not_downloaded. Following a download clears only its own language: with
    // es missing and fr followed, es still counts.
    const Case cases[] = {
        {"two not downloaded",
         {{"es", PairStatus::notDownloaded}, {"fr", PairStatus::notDownloaded}},
         std::nullopt,
         {"not_downloaded"}},
        {"two unsupported",
         {{"es", PairStatus::unsupported}, {"fr", PairStatus::unsupported}},
         std::nullopt,
         {"unsupported_pair"}},
        {"the only missing one is followed", {{"es", PairStatus::notDownloaded}}, "es", {}},
        {"another one is followed", {{"es", PairStatus::notDownloaded}}, "fr", {"not_downloaded"}},
        {"all installed",
         {{"es", PairStatus::installed}, {"fr", PairStatus::installed}},
         std::nullopt,
         {}},
    };
    for (const Case& c : cases) {
        // Both languages are active in every case. Where a case gives French no status, it adds no
        // code, so the result rests on Spanish alone.
        HomeValues v = values({{"es", Mode::automatic}, {"fr", Mode::onRequest}}, c.statuses);
        v.downloadingCode = c.downloading;
        EXPECT_EQ(CheckSetup::problemCodes(v, now), c.codes) << c.what;
    }
}

TEST(CheckSetupModelTest, TestLanguage) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, Mode>> languages;
        std::map<std::string, PairStatus> statuses;
        std::optional<std::string> expected;
    };
    // A language must be installed and have a sample to be considered. Among those left, automatic
    // beats onRequest, and the order of the list decides between equal modes. In the third case es
    // would win by its mode, but it isn't downloaded, so fr is taken.
    const Case cases[] = {
        {"an always-translate language wins over an earlier when-asked one",
         {{"fr", Mode::onRequest}, {"es", Mode::automatic}},
         {{"fr", PairStatus::installed}, {"es", PairStatus::installed}},
         "es"},
        {"only when-asked languages: the first",
         {{"fr", Mode::onRequest}, {"de", Mode::onRequest}},
         {{"fr", PairStatus::installed}, {"de", PairStatus::installed}},
         "fr"},
        {"not installed is never used",
         {{"es", Mode::automatic}, {"fr", Mode::onRequest}},
         {{"es", PairStatus::notDownloaded}, {"fr", PairStatus::installed}},
         "fr"},
        {"a language without a sample is never used",
         {{"ko", Mode::automatic}},
         {{"ko", PairStatus::installed}},
         std::nullopt},
        {"nothing installed", {{"es", Mode::automatic}}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckSetup::testLanguage(values(c.languages, c.statuses), environment()),
                  c.expected)
            << c.what;
    }
}

TEST(CheckSetupModelTest, TestRowByTestState) {
    using TestState = SetupTest::State;
    // French comes first in the list, but Spanish is automatic, so the test language is es and the
    // expected texts and fix name Spanish.
    const HomeValues automatic =
        values({{"fr", Mode::onRequest}, {"es", Mode::automatic}},
               {{"fr", PairStatus::installed}, {"es", PairStatus::installed}});
    const HomeValues whenAsked = values({{"fr", Mode::onRequest}}, {{"fr", PairStatus::installed}});
    const HomeValues none = values({{"es", Mode::automatic}}, {{"es", PairStatus::notDownloaded}});
    // Settings started afresh (the file moved aside): nothing chosen, whatever is downloaded.
    const HomeValues nothingChosen = values({{"es", Mode::never}}, {{"es", PairStatus::installed}});
    struct Case {
        const char* what;
        // A reference to one of the snapshots above, which must outlive the cases; they are locals
        // of the same test, so they do.
        const HomeValues& values;
        TestState test;
        State state;
        std::string title;
        std::optional<std::string> detail;
        std::optional<std::pair<std::string, std::string>> fix;  // label, language
    };
    // The running text depends on the mode of the test language: an automatic one is translated
    // without a click, an onRequest one needs the user to click Translate. A failed test offers
    // Run Again only while a test language is left, but keeps its advice either way.
    const Case cases[] = {
        {"not run", automatic, TestState::notRun, State::info, "Test in Mail",
         "Opens a short sample email in Spanish and checks that Mail shows it translated.",
         std::pair<std::string, std::string>{"Run Test", "es"}},
        {"not run, no chosen language downloaded", none, TestState::notRun, State::info,
         "Test in Mail", "Needs a downloaded language first.", std::nullopt},
        {"not run, no language chosen", nothingChosen, TestState::notRun, State::info,
         "Test in Mail", "Needs a downloaded language first.", std::nullopt},
        {"running, always translated", automatic, TestState::running, State::running,
         "Testing in Mail…",
         "Mail opens the sample. If nothing happens, click the sample email in Mail.",
         std::nullopt},
        {"running, when asked", whenAsked, TestState::running, State::running, "Testing in Mail…",
         "Mail opens the sample. Click Translate on its banner, or Tolvane's icon at the top of "
         "the email.",
         std::nullopt},
        {"passed", automatic, TestState::passed, State::ok, "Mail showed the sample translated",
         std::nullopt, std::nullopt},
        {"failed", whenAsked, TestState::failed, State::problem,
         "Mail didn't show the sample translated",
         "Click the sample email in Mail. If it still isn't translated, quit Mail and open it "
         "again, then run the test again.",
         std::pair<std::string, std::string>{"Run Again", "fr"}},
        {"failed, no language left", none, TestState::failed, State::problem,
         "Mail didn't show the sample translated",
         "Click the sample email in Mail. If it still isn't translated, quit Mail and open it "
         "again, then run the test again.",
         std::nullopt},
    };
    for (const Case& c : cases) {
        const auto rows = CheckSetup::rows(c.values, c.test, now, environment());
        // The test row comes last whenever the settings could be read, so back() finds it, and the
        // id check guards that assumption.
        const CheckRow& row = rows.back();
        EXPECT_EQ(row.id, "test") << c.what;
        EXPECT_EQ(row.state, c.state) << c.what;
        EXPECT_EQ(row.title, c.title) << c.what;
        EXPECT_EQ(row.detail, c.detail) << c.what;
        // An ASSERT, because row.fix is dereferenced below as soon as the case expects a fix.
        ASSERT_EQ(row.fix.has_value(), c.fix.has_value()) << c.what;
        if (c.fix) {
            EXPECT_EQ(row.fix->label, c.fix->first) << c.what;
            EXPECT_EQ(row.fix->testLanguage, c.fix->second) << c.what;
            // The test row's fix carries a language and no problem, the reverse of the fixes in
            // the other rows.
            EXPECT_FALSE(row.fix->problem) << c.what;
        }
    }
}

TEST(CheckSetupModelTest, EachStateHasItsSymbol) {
    // EXPECT_STREQ compares characters, where EXPECT_EQ on two C strings would compare addresses.
    // The running state has an empty name, not a null one.
    EXPECT_STREQ(symbolName(State::ok), "checkmark.circle.fill");
    EXPECT_STREQ(symbolName(State::warning), "exclamationmark.triangle.fill");
    EXPECT_STREQ(symbolName(State::problem), "xmark.circle.fill");
    EXPECT_STREQ(symbolName(State::running), "");
    EXPECT_STREQ(symbolName(State::info), "play.circle");
}

}  // namespace
}  // namespace tolvane
