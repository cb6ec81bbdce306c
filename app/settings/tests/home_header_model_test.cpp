/*
 * Checks what the home screen's header tiles and problem cards show for given store states. The
 * tests start from the fixture's values() or from a ready-made problem, and most run a table of
 * cases, comparing the model a function returns with the full expected one. The present is a fixed
 * instant handed to the functions that need it, and the locale is US English, so relative times,
 * dates and grouped digits come out the same on each run. The last test follows a failed write of
 * the settings file from its status, through the problem made of it, to the card's text.
 */
#include "app/settings/home_header_model.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "app/settings/tests/fixed_now.h"

#include "platform/foundation/locale.h"

namespace tolvane {
namespace {

using PairStatus = TranslationSettingsStore::PairStatus;

using test_support::ago;
using test_support::now;

class HomeHeaderModelTest : public ::testing::Test {
  protected:
    // The expected texts hang on this locale: "1,234" with a comma, "Dec 2, 2025" with the month
    // first, and "French" for the code "fr".
    void SetUp() override { Locale::setCurrentForTesting("en-US"); }
    // The locale is set through a static call and would outlast the fixture, so it is given up
    // before another test runs.
    void TearDown() override { Locale::setCurrentForTesting(""); }

    // A state in good order, from which a case changes only what it is about. Of the four chosen
    // languages, French and German are installed, Italian is unsupported and English is the base
    // language itself, so the languages tile reads "2 of 2". The extension was last seen 120 s
    // before the fixed present, recent enough for the mail tile to show it as active.
    static HomeValues values() {
        HomeValues v;
        v.settings.baseLanguage = "en";
        v.settings.detectLanguages = {"fr", "de", "it", "en"};
        v.settings.translateLanguages = {"fr", "de", "it", "en"};
        v.statuses = {{"fr", PairStatus::installed},
                      {"de", PairStatus::installed},
                      {"it", PairStatus::unsupported},
                      {"en", PairStatus::sameAsBase}};
        v.extensionStatus.lastSeen = ago(120);
        return v;
    }
};

// Besides the texts, the cases pin down which state wins when several hold: a needed restart comes
// before the recent use that values() sets, which would otherwise give "Active in Mail".
TEST_F(HomeHeaderModelTest, MailTileOverStoreStates) {
    struct Case {
        const char* name;
        std::function<void(HomeValues&)> change;
        StatusTileModel expected;
    };
    // The times sit on both sides of each limit. At 59 s the caption is "just now" and at 60 s "1
    // minute ago". An age equal to mailQuietInterval is still green; one second more turns the
    // symbol and tint to a warning, while title and caption stay the same.
    const std::vector<Case> cases = {
        {"off and never seen",
         [](HomeValues& v) {
             // Two changes at once: translation being off outranks the extension never having been
             // seen, which alone gives "Not in Mail yet".
             v.settings.enabled = false;
             v.extensionStatus.lastSeen.reset();
         },
         {"pause.circle.fill", Tint::secondary, "Paused", "Translation is switched off"}},
        {"restart needed",
         [](HomeValues& v) { v.mailNeedsRestart = true; },
         {"exclamationmark.circle.fill", Tint::orange, "Restart Mail", "Tolvane was updated"}},
        {"never seen",
         [](HomeValues& v) { v.extensionStatus.lastSeen.reset(); },
         {"exclamationmark.circle.fill", Tint::orange, "Not in Mail yet",
          "Turn it on in Mail's settings"}},
        {"59 s ago",
         [](HomeValues& v) { v.extensionStatus.lastSeen = ago(59); },
         {"checkmark.circle.fill", Tint::green, "Active in Mail", "Last used just now"}},
        {"60 s ago",
         [](HomeValues& v) { v.extensionStatus.lastSeen = ago(60); },
         {"checkmark.circle.fill", Tint::green, "Active in Mail", "Last used 1 minute ago"}},
        {"exactly 14 days ago",
         [](HomeValues& v) { v.extensionStatus.lastSeen = ago(mailQuietInterval); },
         {"checkmark.circle.fill", Tint::green, "Active in Mail", "Last used 2 weeks ago"}},
        {"14 days and 1 s ago",
         [](HomeValues& v) { v.extensionStatus.lastSeen = ago(mailQuietInterval + 1); },
         {"exclamationmark.circle.fill", Tint::orange, "Active in Mail", "Last used 2 weeks ago"}},
    };
    for (const auto& c : cases) {
        // Each case gets its own copy, so one case's change cannot carry over into the next.
        HomeValues v = values();
        c.change(v);
        EXPECT_EQ(mailTile(v, now), c.expected) << c.name;
    }
}

// The total leaves out unsupported languages and the base language: four chosen, less Italian and
// English, makes 2. The first number counts the installed ones among those. The tile is green only
// when both are equal, and a total of zero gives "None" in the secondary tint, not "0 of 0".
TEST_F(HomeHeaderModelTest, LanguagesTileCountsReadyAmongLanguagesNeedingAttention) {
    struct Case {
        const char* name;
        std::function<void(HomeValues&)> change;
        StatusTileModel expected;
    };
    const std::vector<Case> cases = {
        {"all ready, unsupported excluded",
         [](HomeValues&) {},
         {"globe", Tint::green, "2 of 2", "languages ready"}},
        {"one missing",
         [](HomeValues& v) { v.statuses["de"] = PairStatus::notDownloaded; },
         {"globe", Tint::orange, "1 of 2", "languages ready"}},
        {"a status not known yet counts in the total only",
         [](HomeValues& v) { v.statuses.erase("de"); },
         {"globe", Tint::orange, "1 of 2", "languages ready"}},
        {"no active language",
         [](HomeValues& v) {
             // detectLanguages keeps its four entries here, so the expected "None" also shows that
             // detecting a language does not by itself make it count.
             v.settings.translateLanguages.clear();
             v.settings.onRequestLanguages.reset();
         },
         {"globe", Tint::secondary, "None", "No language chosen"}},
        {"all active ones unsupported",
         [](HomeValues& v) {
             // With Italian unsupported from the start and English the base, nothing is left to
             // count, and the tile reads as if no language had been chosen.
             v.statuses["fr"] = PairStatus::unsupported;
             v.statuses["de"] = PairStatus::unsupported;
         },
         {"globe", Tint::secondary, "None", "No language chosen"}},
    };
    for (const auto& c : cases) {
        HomeValues v = values();
        c.change(v);
        EXPECT_EQ(languagesTile(v), c.expected) << c.name;
    }
}

TEST_F(HomeHeaderModelTest, MonthTileShowsZeroForAnOlderMonth) {
    HomeValues v = values();
    v.extensionStatus.month = "2027-01";
    v.extensionStatus.monthCount = 1234;
    EXPECT_EQ(monthTile(v, now), (StatusTileModel{"envelope.badge", Tint::accent, "1,234",
                                                  "emails translated this month"}));
    // monthCount still holds 1234, so the "0" comes from the month alone: a count saved for
    // December is not shown in January, even before the stored record is renewed.
    v.extensionStatus.month = "2026-12";
    EXPECT_EQ(monthTile(v, now).value, "0");
    EXPECT_EQ(monthTile(v, now).caption, "emails translated this month");
}

// The singular goes with exactly 1, the rule SettingsTexts::plural keeps. Zero and 2 take the
// plural, and 11 would catch a rule that looks only at the last digit.
TEST_F(HomeHeaderModelTest, MonthTileCaptionFollowsTheCount) {
    HomeValues v = values();
    v.extensionStatus.month = "2027-01";
    for (const auto& [count, caption] :
         std::vector<std::pair<int64_t, std::string>>{{1, "email translated this month"},
                                                      {0, "emails translated this month"},
                                                      {2, "emails translated this month"},
                                                      {11, "emails translated this month"}}) {
        v.extensionStatus.monthCount = count;
        EXPECT_EQ(monthTile(v, now).caption, caption) << count;
    }
}

TEST_F(HomeHeaderModelTest, CardTextsPerProblem) {
    // Noon UTC: the same day in every zone.
    const Date lastSeen = Date::fromTimeIntervalSince1970(1764676800);  // 2025-12-02
    struct Case {
        HomeProblem problem;
        // While a restart runs, the card has no button text and shows "Restarting Mail…" instead;
        // title and body stay.
        bool restarting;
        // When the user has to act, the body changes to the steps for quitting Mail by hand, and
        // the button stays as it was.
        bool needsUser;
        FixItCardModel expected;
    };
    const std::vector<Case> cases = {
        {HomeProblem::mailQuiet(lastSeen),
         false,
         false,
         {"Mail hasn't used Tolvane since Dec 2, 2025",
          "If you've read email in Mail since then, check that Tolvane is still ticked in Mail → "
          "Settings → Extensions.",
          "Show Me How", ""}},
        {HomeProblem::notDownloaded("fr"),
         false,
         false,
         {"French isn't downloaded",
          "French emails stay untranslated until it is. The download takes a few minutes.",
          "Download", ""}},
        {HomeProblem::translationOff(),
         false,
         false,
         {"Translation is switched off", "Emails arrive in their original language.", "Turn On",
          ""}},
        {HomeProblem::notInMail(),
         false,
         false,
         {"Tolvane isn't on in Mail yet",
          "Mail runs Tolvane only after it's ticked in Mail → Settings → Extensions.",
          "Show Me How", ""}},
        {HomeProblem::mailNeedsRestart(),
         false,
         false,
         {"Restart Mail to keep translating",
          "Tolvane was updated while Mail was open. Mail uses the new version only after a "
          "restart.",
          "Quit and Reopen Mail", ""}},
        {HomeProblem::mailNeedsRestart(),
         true,
         false,
         {"Restart Mail to keep translating",
          "Tolvane was updated while Mail was open. Mail uses the new version only after a "
          "restart.",
          "", "Restarting Mail…"}},
        {HomeProblem::mailNeedsRestart(),
         false,
         true,
         {"Restart Mail to keep translating", "Quit Mail with Ctrl+Q, then open it again.",
          "Quit and Reopen Mail", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixItCard(c.problem, c.restarting, c.needsUser), c.expected) << c.problem.key();
    }
}

// A settings file that reads but refused a change: the card names what refused and the remedy
// that mends it. A link's own folder is not where its write is made, so a link's card names the
// file it ends at and that file's folder; a link or a folder at the lock is no matter of rights;
// a limit on file sizes is no matter of room.
TEST_F(HomeHeaderModelTest, ACardForAChangeNotWrittenNamesWhatRefusedAndItsRemedy) {
    // The words between the reason and the remedy, shared by the cases whose refusal is told in
    // the common form. The link's case and those with a link or a folder at the lock word this
    // part differently, so they spell out their whole body.
    const std::string kept =
        ", so your last change wasn't saved. The file is kept as it is, with the settings shown "
        "here. ";
    struct Case {
        const char* name;
        // The path given last is the one the card's wording follows. The message before it, with
        // its temporary file name, does not appear in the expected bodies.
        Status written;
        std::string body;
    };
    // The words in brackets are the C library's texts for the error numbers, such as "Permission
    // denied" for EACCES. Where a link or a folder lies at the lock, the body names that obstacle
    // and leaves the system's text out.
    const Case cases[] = {
        {"no rights", Status::error(EACCES, "Could not create /h/.s.json.tmp-0", "/h/s.json"),
         "/h/s.json couldn't be written (Permission denied)" + kept +
             "Give your user account write rights to the file and its folder (for example: chown "
             "your name, chmod 600 the file and 700 the folder), then make the change again."},
        {"a full disk", Status::error(ENOSPC, "Could not write /h/.s.json.tmp-0", "/h/s.json"),
         "/h/s.json couldn't be written (No space left on device)" + kept +
             "Free some space on its disk, then make the change again."},
        {"a file-size limit", Status::error(EFBIG, "Could not write /h/.s.json.tmp-0", "/h/s.json"),
         "/h/s.json couldn't be written (File too large)" + kept +
             "A limit on file sizes refuses a file that large: start Tolvane without that limit "
             "(see ulimit -f), then make the change again."},
        {"a link whose target's folder refuses",
         Status::error(EACCES, "Could not create /d/.s.json.tmp-0", "/d/s.json"),
         "/h/s.json couldn't be written (Permission denied), so your last change wasn't saved. It "
         "is a link to /d/s.json, which is kept as it is, with the settings shown here. Give your "
         "user account write rights to that file and its folder, /d (for example: chown your "
         "name, chmod 600 the file and 700 the folder), then make the change again."},
        {"no rights to the lock",
         Status::error(EACCES, "Could not open the lock /h/s.json.lock", "/h/s.json.lock"),
         "/h/s.json couldn't be written (Permission denied)" + kept +
             "Give your user account write rights to the file, its lock /h/s.json.lock and their "
             "folder (for example: chown your name, chmod 600 the files and 700 the folder), then "
             "make the change again."},
        {"a link at the lock",
         Status::error(ELOOP, "Not locking /h/s.json.lock: it is a link", "/h/s.json.lock"),
         "/h/s.json couldn't be written, so your last change wasn't saved: its lock "
         "/h/s.json.lock is a link, which Tolvane doesn't follow. The file is kept as it is, with "
         "the settings shown here. Remove the link (Tolvane makes a new lock in its place), then "
         "make the change again."},
        {"a folder at the lock",
         Status::error(EISDIR, "Could not open the lock /h/s.json.lock", "/h/s.json.lock"),
         "/h/s.json couldn't be written, so your last change wasn't saved: its lock "
         "/h/s.json.lock is a folder. The file is kept as it is, with the settings shown here. "
         "Remove the folder (Tolvane makes a new lock in its place), then make the change "
         "again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The default first status stands for a read that went well, leaving only the failed
        // write. The settings path is the same in each case, so the status's path tells them
        // apart: /h/s.json is the file itself, /d/s.json the end of a link, and /h/s.json.lock the
        // lock.
        const auto problem = SettingsFileProblem::of(Status(), c.written, "/h/s.json");
        // Ends the whole test, not just this case, because the problem is dereferenced below.
        ASSERT_TRUE(problem);
        // settingsUnreadable carries failed writes as well as failed reads; the title tells that
        // it is the change that failed.
        const FixItCardModel card =
            fixItCard(HomeProblem::settingsUnreadable(*problem), false, false);
        EXPECT_EQ(card.title, "Tolvane couldn't save your change");
        EXPECT_EQ(card.body, c.body);
    }
}

}  // namespace
}  // namespace tolvane
