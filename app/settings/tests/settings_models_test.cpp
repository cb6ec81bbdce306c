#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <map>

#include <QUrl>
#include <QUrlQuery>

#include "app/settings/add_language_model.h"
#include "app/settings/languages_tab_model.h"
#include "app/settings/settings_tab_model.h"
#include "platform/foundation/locale.h"

namespace tolvane {
namespace {

using PairStatus = TranslationSettingsStore::PairStatus;
using Mode = TranslationSettings::LanguageMode;

class SettingsModelsTest : public ::testing::Test {
  protected:
    void SetUp() override { Locale::setCurrentForTesting("en-US"); }
    void TearDown() override { Locale::setCurrentForTesting(""); }
};

TEST_F(SettingsModelsTest, LanguageRowsAndTheirDetails) {
    HomeValues values;
    values.settings.baseLanguage = "en";
    values.settings.detectLanguages = {"fr", "de", "es", "it", "pt", "ja", "en", "sv", "nl"};
    values.settings.translateLanguages = {"fr", "de", "es", "ja", "sv"};
    values.settings.onRequestLanguages = std::vector<std::string>{"nl"};
    values.settings.neverLanguages = std::vector<std::string>{"pt"};
    values.statuses = {{"fr", PairStatus::installed},     {"de", PairStatus::notDownloaded},
                       {"es", PairStatus::notDownloaded}, {"it", PairStatus::notDownloaded},
                       {"pt", PairStatus::installed},     {"ja", PairStatus::unsupported},
                       {"en", PairStatus::sameAsBase},    {"nl", PairStatus::installed}};
    values.downloadingCode = "es";
    values.downloadConfirmed = true;  // the user said Download
    const auto rows = languageRows(values);
    ASSERT_EQ(rows.size(), 9u);

    struct Expected {
        const char* code;
        std::optional<std::string> detail;
        bool download;
        bool downloading;
        bool picker;
        bool pickerEnabled;
        bool remove;
        Mode mode;
    };
    const std::string downloadingText =
        "Downloading in the background. You can close the download window; this updates when "
        "it's done.";
    const std::vector<Expected> expected = {
        {"fr", "Downloaded", false, false, true, true, true, Mode::automatic},
        {"de", "Not downloaded yet; emails stay untranslated", true, false, true, true, true,
         Mode::automatic},
        {"es", downloadingText, true, true, true, true, true, Mode::automatic},
        // Detected but in no list: "When I ask", no detail, no download control.
        {"it", std::nullopt, false, false, true, true, true, Mode::onRequest},
        // Installed but never translated: nothing to say about its pack.
        {"pt", std::nullopt, false, false, true, true, true, Mode::never},
        {"ja", "Apertium can't translate it into English", false, false, true, false, true,
         Mode::automatic},
        // The base language: "Never translated" in place of the picker, and it cannot be removed.
        {"en", "Base language", false, false, false, true, false, Mode::onRequest},
        // Before the first status refresh: nothing but the picker and the remove button.
        {"sv", std::nullopt, false, false, true, true, true, Mode::automatic},
        {"nl", "Downloaded", false, false, true, true, true, Mode::onRequest},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        const auto& e = expected[i];
        const auto& row = rows[i];
        SCOPED_TRACE(e.code);
        EXPECT_EQ(row.code, e.code);
        EXPECT_EQ(row.detail, e.detail);
        EXPECT_EQ(row.showsDownloadControl, e.download);
        EXPECT_EQ(row.downloading, e.downloading);
        EXPECT_EQ(row.showsModePicker, e.picker);
        EXPECT_EQ(row.modePickerEnabled, e.pickerEnabled);
        EXPECT_EQ(row.removeEnabled, e.remove);
        EXPECT_EQ(row.mode, e.mode);
    }
    // With the settings file unreadable the modes are the defaults', no one's choice: none.
    HomeValues unreadable = values;
    unreadable.settingsFileStatus = ::tolvane::Status::error(EACCES, "Permission denied");
    for (const auto& row : languageRows(unreadable)) EXPECT_EQ(row.mode, std::nullopt) << row.code;
    EXPECT_EQ(rows[0].pickerHelp, "How Tolvane handles French emails");
    EXPECT_EQ(rows[0].removeHelp, "Stop detecting French");
    // Downloading shows its text even for a language that is not active.
    EXPECT_EQ(languageRowDetail(PairStatus::notDownloaded, false, true, "en"), downloadingText);
    EXPECT_EQ(languagesFooterTexts(values).at(2),
              "The download window lists both languages of the pair. English is downloaded once "
              "and reused for every language.");
}

TEST_F(SettingsModelsTest, RowsAreChosenLanguagesAndDefaultsThatReachTheBase) {
    struct Case {
        const char* name;
        std::string base;
        std::vector<std::string> detect;
        std::vector<std::string> translate;
        std::vector<std::string> onRequest;
        std::vector<std::string> never;
        std::vector<std::string> rows;
        bool footerClaimsOnlyTranslatable;
    };
    const std::vector<Case> cases = {
        {"untouched defaults into English: only those that reach it",
         "en",
         {"en", "es", "fr", "de", "it", "pt", "nl", "ru", "uk", "pl", "tr", "ar", "zh", "ja", "ko"},
         {},
         {},
         {},
         {"en", "es", "fr", "it", "pt"},
         true},
        {"a default given a mode is the user's choice, even where it can't be translated",
         "en",
         {"es", "de", "ru", "ja"},
         {"de"},
         {},
         {"ja"},
         {"es", "de", "ja"},
         false},
        {"a language the user added is a row without a mode",
         "en",
         {"es", "sv", "ko"},
         {},
         {},
         {},
         {"es", "sv"},
         true},
        {"chosen into Spanish, the base's own row among them",
         "es",
         {"en", "es", "ca", "de"},
         {"ca"},
         {"en"},
         {},
         {"en", "es", "ca"},
         true},
        {"a base written with a region is still the base",
         "pt-BR",
         {"pt", "es"},
         {},
         {},
         {},
         {"pt", "es"},
         true},
    };
    const std::string claim = "Only languages Apertium can translate are listed.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HomeValues values;
        values.settings.baseLanguage = c.base;
        values.settings.detectLanguages = c.detect;
        values.settings.translateLanguages = c.translate;
        values.settings.onRequestLanguages = c.onRequest;
        values.settings.neverLanguages = c.never;
        std::vector<std::string> codes;
        for (const auto& row : languageRows(values)) codes.push_back(row.code);
        EXPECT_EQ(codes, c.rows);
        const std::string footer = languagesFooterTexts(values).at(0);
        EXPECT_EQ(footer.ends_with(claim), c.footerClaimsOnlyTranslatable) << footer;
        EXPECT_TRUE(footer.starts_with("Always translate: emails are translated as they arrive."));
    }
}

// "Downloaded" says a language Tolvane translates is ready; a language it does not translate (set
// to "Never translate", or detected and left in no list) gets no line, installed or not.
TEST_F(SettingsModelsTest, AnInstalledLanguageIsDownloadedOnlyWhileItIsTranslated) {
    EXPECT_EQ(languageRowDetail(PairStatus::installed, true, false, "en"), "Downloaded");
    EXPECT_EQ(languageRowDetail(PairStatus::installed, false, false, "en"), std::nullopt);
    HomeValues values;
    values.settings.baseLanguage = "en";
    values.settings.detectLanguages = {"es", "fr", "it", "pt"};
    values.settings.translateLanguages = {"es"};
    values.settings.onRequestLanguages = std::vector<std::string>{"fr"};
    values.settings.neverLanguages = std::vector<std::string>{"it"};
    for (const char* code : {"es", "fr", "it", "pt"}) values.statuses[code] = PairStatus::installed;
    const std::map<std::string, std::optional<std::string>> expected = {
        {"es", "Downloaded"},   // Always translate
        {"fr", "Downloaded"},   // When I ask
        {"it", std::nullopt},   // Never translate
        {"pt", std::nullopt}};  // in no list: "When I ask" in its picker, but not translated
    const auto rows = languageRows(values);
    ASSERT_EQ(rows.size(), expected.size());
    for (const auto& row : rows) EXPECT_EQ(row.detail, expected.at(row.code)) << row.code;
}

TEST_F(SettingsModelsTest, AddLanguageCandidates) {
    for (const std::string base : {"en", "es"}) {
        SCOPED_TRACE(base);
        const auto all = addLanguageCandidates(base, {}, "");
        const auto translatable = TranslationSettings::translatableLanguages(base);
        // Each language once, by the names people use, never the base: as many as the limits
        // note counts.
        std::set<std::string> offered(translatable.begin(), translatable.end());
        offered.erase(base);
        offered.erase("sh");
        EXPECT_EQ(std::set<std::string>(all.begin(), all.end()), offered);
        EXPECT_EQ(static_cast<long long>(all.size()),
                  TranslationSettings::translatableLanguageCount(base));
        for (const char* standard : {"bs", "hr", "sr"})
            EXPECT_EQ(std::count(all.begin(), all.end(), standard), 1) << standard;
        for (size_t i = 1; i < all.size(); ++i) {
            EXPECT_LT(QString::fromStdString(TranslationSettings::displayName(all[i - 1]))
                          .compare(QString::fromStdString(TranslationSettings::displayName(all[i])),
                                   Qt::CaseInsensitive),
                      0);
        }
        EXPECT_TRUE(
            addLanguageCandidates(base, {translatable.begin(), translatable.end()}, "").empty());
    }

    struct Case {
        std::string base;
        std::set<std::string> existing;
        const char* query;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        // Names containing "en" in any case, the code "en" by its prefix.
        {"en", {}, "EN", {"fr", "sl"}},
        {"en", {"fr"}, "EN", {"sl"}},
        // Languages that cannot reach the base are never offered.
        {"en", {}, "DE", {}},
        {"en", {}, "norw", {}},
        {"en", {}, "swe", {"sv"}},
        // One letter: every code starting with it, even when the name does not hold it.
        {"en", {}, "h", {"hr", "fr", "es", "sv"}},
        // Not trimmed: a leading space matches no code prefix and no name.
        {"en", {}, " fr", {}},
        // Into Spanish, Swedish needs three legs; Breton comes through French.
        {"es", {"es"}, "EN", {"en", "fr"}},
        {"es", {}, "swe", {}},
        {"es", {}, "bre", {"br"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(addLanguageCandidates(c.base, c.existing, c.query), c.expected)
            << c.base << " " << c.query;
    }
}

TEST_F(SettingsModelsTest, TranslationLimitsText) {
    const auto limits = translationLimitsText("en");
    EXPECT_EQ(limits.languages,
              "Apertium translates 19 languages on this computer. Not yet: Russian, German, "
              "Japanese and others.");
    EXPECT_EQ(translationLimitsText("es").languages,
              "Apertium translates 17 languages on this computer. Not yet: Russian, German, "
              "Japanese and others.");
    EXPECT_EQ(limits.length,
              "Very long emails (over 20,000 characters, like big newsletters) aren't translated "
              "automatically. Translate This Email in Mail's Options still does it.");
}

// The Settings tab shows the file's values, and none while the file cannot be read (refused by the
// system, or damaged); a file that reads but refused the last change still shows its values.
TEST_F(SettingsModelsTest, TheSettingsTabShowsNoValueWhileTheFileCannotBeRead) {
    HomeValues values;
    values.settings.enabled = false;
    values.settings.baseLanguage = "de";
    values.settings.alwaysShowBanner = true;
    const SettingsTabOptions fileValues{false, "de", true, true};
    const std::pair<const char*, ::tolvane::Status> cases[] = {
        {"reads", {}},
        {"unreadable", ::tolvane::Status::error(EACCES, "Permission denied")},
        {"damaged", ::tolvane::Status::error(EILSEQ, "not a JSON object")},
    };
    for (const auto& [what, status] : cases) {
        values.settingsFileStatus = status;
        EXPECT_EQ(settingsTabOptions(values, true), status.ok() ? fileValues : SettingsTabOptions{})
            << what;
    }
    values.settingsFileStatus = {};
    values.settingsSaveStatus = ::tolvane::Status::error(ENOSPC, "No space left on device");
    EXPECT_EQ(settingsTabOptions(values, true), fileValues);
}

TEST_F(SettingsModelsTest, ChannelBadgePerChannel) {
    using Channel = AppInfo::Channel;
    struct Case {
        Channel channel;
        ChannelBadgeModel expected;
    };
    const std::vector<Case> cases = {
        {Channel::local, {true, AppInfo::displayName(Channel::local), Tint::orange, "line"}},
        {Channel::testFlight,
         {true, AppInfo::displayName(Channel::testFlight), Tint::blue, "line"}},
        {Channel::appStore, {}},
        {Channel::direct, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(channelBadge(c.channel, "line"), c.expected) << AppInfo::rawValue(c.channel);
    }
    EXPECT_EQ(channelTint(Channel::direct), std::nullopt);
}

TEST_F(SettingsModelsTest, FeedbackLinkCarriesSubjectAndBuildLine) {
    const QUrl url(QString::fromStdString(
        feedbackURL("help@example.org", "Tolvane 1.2 (7), Local build", "Debian GNU/Linux 12")));
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path(), "help@example.org");
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItems(QUrl::FullyDecoded).at(0).first, "subject");
    EXPECT_EQ(query.queryItemValue("subject", QUrl::FullyDecoded), "Tolvane feedback");
    EXPECT_EQ(query.queryItemValue("body", QUrl::FullyDecoded),
              "\n\n--\nTolvane 1.2 (7), Local build, Debian GNU/Linux 12");
    // A "&" in the texts cannot split the query.
    const QUrlQuery tricky(QUrl(QString::fromStdString(feedbackURL("a@b.c", "x&body=y", "z"))));
    EXPECT_EQ(tricky.queryItems().size(), 2);
    EXPECT_EQ(resetChoicesTitle(3), "Reset Per-Email Choices (3)");
    EXPECT_EQ(senderRuleText(TranslationOverride::Mode::never), "Don't translate");
}

}  // namespace
}  // namespace tolvane
