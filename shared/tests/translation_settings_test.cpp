/*
 * Checks the translation settings record from its locale-dependent default through loading,
 * normalising, changing and saving, and the language lists drawn from the installed translation
 * service. Tests of storage put a record in the shared defaults store, as raw JSON or through save
 * and update, and read it back with load. Versions tie the write paths together: a save stores one
 * more than the higher of the given and the stored version. A callback stands in for the
 * notification where posts are counted. Two tests start others by name in child processes and see
 * their work through the store, a notification or files in the home folder.
 */
#include "shared/translation_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/locale.h"
#include "platform/foundation/notify.h"
#include "platform/translation/apertium_translation_service.h"
#include "platform/translation/testing/fake_translation_service.h"
#include "shared/tests/shared_test_support.h"

namespace tolvane {
namespace {

using Strings = std::vector<std::string>;

class TranslationSettingsTest : public testing_support::IsolatedHome {
  protected:
    // The locale is set through a static call, so a value set in one test would outlive its
    // fixture object. Googletest runs TearDown even after a failed ASSERT, so this is reached
    // however the test body ends.
    void TearDown() override {
        Locale::setCurrentForTesting("");
        IsolatedHome::TearDown();
    }
    std::shared_ptr<UserDefaults> defaults() { return TranslationSettings::sharedDefaults(); }
    // Writes the bytes under the key that load reads, going round save. The version stays as
    // written, nothing is posted, and text that save would not produce can be stored.
    void storeJSON(const std::string& json) {
        defaults()->set(TranslationSettings::defaultsKey, Data(json.begin(), json.end()));
    }
};

TEST_F(TranslationSettingsTest, DefaultRecordFollowsTheCurrentLocale) {
    Locale::setCurrentForTesting("sv-SE");
    TranslationSettings settings = TranslationSettings::load(*defaults());
    // The base goes in front of the stock detect list when its label is not in that list yet. For
    // sv-SE the region is dropped and "sv" comes first, followed by the stock labels in their own
    // order.
    Strings expected = {"sv"};
    for (const auto& code : TranslationSettings::defaultDetectLanguages()) expected.push_back(code);
    EXPECT_TRUE(settings.enabled);
    EXPECT_EQ(settings.baseLanguage, "sv");
    EXPECT_EQ(settings.detectLanguages, expected);
    EXPECT_TRUE(settings.translateLanguages.empty());
    // The optional must hold an empty list here: an unset optional compares unequal to Strings{},
    // so this also tells "no choices" from "not given".
    EXPECT_EQ(settings.onRequestLanguages, Strings{});
    EXPECT_EQ(settings.neverLanguages, Strings{});
    EXPECT_FALSE(settings.alwaysShowBanner);
    EXPECT_EQ(settings.version, 1);

    // The base keeps its script and loses its region, giving "zh-Hant". Its detector label is
    // plain "zh", which the stock list already has at index 12, so nothing is put in front this
    // time.
    Locale::setCurrentForTesting("zh-Hant-TW");
    settings = TranslationSettings::defaultValue();
    EXPECT_EQ(settings.baseLanguage, "zh-Hant");
    EXPECT_EQ(settings.detectLanguages, TranslationSettings::defaultDetectLanguages());
    EXPECT_EQ(settings.detectLanguages[12], "zh");
}

TEST_F(TranslationSettingsTest, LoadReadsOptionalListsAndFallsBackOnAnyBadRequiredKey) {
    Locale::setCurrentForTesting("en-US");
    // The two optional lists are left out and an unknown key is added. Missing optional lists load
    // as empty ones, the unknown key does no harm, and the stored version is kept as it is, since
    // loading does not raise it.
    storeJSON(R"({"enabled":false,"baseLanguage":"en","detectLanguages":["en","fr"],)"
              R"("translateLanguages":["fr"],"alwaysShowBanner":true,"version":5,"extra":1})");
    TranslationSettings loaded = TranslationSettings::load(*defaults());
    EXPECT_FALSE(loaded.enabled);
    EXPECT_EQ(loaded.translateLanguages, Strings{"fr"});
    EXPECT_EQ(loaded.onRequestLanguages, Strings{});
    EXPECT_EQ(loaded.neverLanguages, Strings{});
    EXPECT_EQ(loaded.version, 5);

    // The default depends on the current locale, so it has to be built under the same locale as
    // the loads it is compared with.
    const TranslationSettings fallback = TranslationSettings::defaultValue();
    // One bad required key discards the whole record, with no repair of single fields. The entries
    // that parse have an empty detect list while the default's is not empty, so a record accepted
    // in part would differ from the fallback and be noticed.
    for (
        const char* bad : {
            R"({"enabled":true,"baseLanguage":"en","detectLanguages":[],"translateLanguages":[],"alwaysShowBanner":false})",
            R"({"enabled":"yes","baseLanguage":"en","detectLanguages":[],"translateLanguages":[],"alwaysShowBanner":false,"version":2})",
            R"({"enabled":true,"baseLanguage":"en","detectLanguages":[1],"translateLanguages":[],"alwaysShowBanner":false,"version":2})",
            R"({"enabled":true,"baseLanguage":"en","detectLanguages":[],"translateLanguages":[],"alwaysShowBanner":false,"version":2.5})",
            // Beyond the signed 64-bit range: unreadable, not wrapped to a negative version.
            R"({"enabled":true,"baseLanguage":"en","detectLanguages":[],"translateLanguages":[],"alwaysShowBanner":false,"version":9223372036854775808})",
            R"(not json)",
        }) {
        storeJSON(bad);
        EXPECT_EQ(TranslationSettings::load(*defaults()), fallback) << bad;
    }
    // A string where data is expected is no stored record either.
    defaults()->set(TranslationSettings::defaultsKey, std::string("{}"));
    EXPECT_EQ(TranslationSettings::load(*defaults()), fallback);
}

// Normalising reduces the lists to detector labels without repeats, makes sure the base is
// detected, and leaves a code in at most one mode list. Modes are settled in the order automatic,
// never, on request, and a code taken by an earlier one is dropped from the later ones.
TEST_F(TranslationSettingsTest, NormalisationKeepsEveryChoiceWithItsFirstMode) {
    struct Case {
        const char* name;
        TranslationSettings input;
        // The expected lists are ordered never, then onRequest, while make takes onRequest before
        // never. Swapping the two in a new case compiles and checks the wrong thing.
        Strings detect, translate, never, onRequest;
    };
    // Fills the aggregate by position, so the order must follow the field order of
    // TranslationSettings. The unset optionals let a case start from a record that lacks those
    // lists, and version 3 is there to show that normalising leaves it alone.
    auto make = [](std::string base, Strings detect, Strings translate,
                   std::optional<Strings> onRequest, std::optional<Strings> never) {
        return TranslationSettings{true,
                                   std::move(base),
                                   std::move(detect),
                                   std::move(translate),
                                   std::move(onRequest),
                                   std::move(never),
                                   false,
                                   3};
    };
    // Two cases traced. With automatic {en, de}, never {de, en} and on request {fr, de}, automatic
    // takes en and de, never is left empty and on request keeps fr. With base de, automatic {es}
    // is dropped because es is not detected; never {fr, fr} becomes {fr}; on request {fr, it}
    // loses fr and keeps it.
    const Case cases[] = {
        {"repeats and non-labels go, base keeps its place",
         make("en", {"fr", "en", "fr", "xx"}, {}, std::nullopt, std::nullopt),
         {"fr", "en"},
         {},
         {},
         {}},
        {"nb base becomes no, put in front; nb entry dropped",
         make("nb", {"en", "nb"}, {}, std::nullopt, std::nullopt),
         {"no", "en"},
         {},
         {},
         {}},
        {"the base keeps its mode for later; automatic beats never",
         make("en", {"en", "de", "fr"}, {"en", "de"}, Strings{"fr", "de"}, Strings{"de", "en"}),
         {"en", "de", "fr"},
         {"en", "de"},
         {},
         {"fr"}},
        {"never beats on request; undetected codes dropped",
         make("de", {"de", "fr", "it"}, {"es"}, Strings{"fr", "it"}, Strings{"fr", "fr"}),
         {"de", "fr", "it"},
         {},
         {"fr"},
         {"it"}},
        {"zh-Hant base is zh",
         make("zh-Hant", {"en"}, {"en"}, std::nullopt, std::nullopt),
         {"zh", "en"},
         {"en"},
         {},
         {}},
        {"codes that do not reach the base keep their place and mode",
         make("en", {"ca", "cs", "en", "no", "de"}, {"ca", "cs"}, std::nullopt, std::nullopt),
         {"ca", "cs", "en", "no", "de"},
         {"ca", "cs"},
         {},
         {}},
        {"what reaches one base need not reach another, and is kept for it",
         make("ru", {"ru", "en", "ca", "es"}, {"ca"}, Strings{"es"}, std::nullopt),
         {"ru", "en", "ca", "es"},
         {"ca"},
         {},
         {"es"}},
    };
    for (const auto& c : cases) {
        TranslationSettings n = c.input.normalized();
        EXPECT_EQ(n.detectLanguages, c.detect) << c.name;
        EXPECT_EQ(n.translateLanguages, c.translate) << c.name;
        EXPECT_EQ(n.neverLanguages, c.never) << c.name;
        EXPECT_EQ(n.onRequestLanguages, c.onRequest) << c.name;
        // The base is compared with the input and not with its label: "nb" and "zh-Hant" stay as
        // given in baseLanguage, while the detect list holds "no" and "zh".
        EXPECT_EQ(n.baseLanguage, c.input.baseLanguage) << c.name;
        EXPECT_EQ(n.version, c.input.version) << c.name;
    }
}

TEST_F(TranslationSettingsTest, LanguageHelpers) {
    // Two code sets meet here. Detector labels use "no" for Norwegian and the engine uses "nb";
    // translatableCode goes from label to engine code and accepts an engine code as it is, while
    // normalizedLanguage goes back to the label. Codes must be turned into the right set before
    // they are compared.
    EXPECT_EQ(TranslationSettings::translatableCode("no"), "nb");
    EXPECT_EQ(TranslationSettings::translatableCode("nb"), "nb");
    EXPECT_EQ(TranslationSettings::translatableCode("es"), "es");
    EXPECT_EQ(TranslationSettings::translatableCode("ca"), "ca");
    EXPECT_EQ(TranslationSettings::translatableCode("sr"), "sr");
    EXPECT_EQ(TranslationSettings::translatableCode("de"), std::nullopt);  // no package has it
    EXPECT_EQ(TranslationSettings::translatableCode("zh-Hant"), std::nullopt);
    EXPECT_EQ(TranslationSettings::normalizedLanguage("nb"), "no");
    EXPECT_EQ(TranslationSettings::normalizedLanguage("zh-Hant"), "zh");
    EXPECT_EQ(TranslationSettings::normalizedLanguage("pt_BR"), "pt");

    // The list test below relies on this total: translatable and not yet translatable labels
    // together must add up to it.
    EXPECT_EQ(TranslationSettings::detectorLanguageLabels().size(), 176u);

    // Display names are localised, so the locale is fixed before an English name is expected. A
    // code without a name is shown as the code itself.
    Locale::setCurrentForTesting("en-US");
    EXPECT_EQ(TranslationSettings::displayName("de"), "German");
    EXPECT_EQ(TranslationSettings::displayName("qqq"), "qqq");
}

// The lists follow the engine's table of Debian's packages: a label is translatable exactly when
// it reaches the base, directly or through one other language; "not yet" is the rest in the
// detector's order of frequency.
TEST_F(TranslationSettingsTest, ListsFollowWhatReachesTheBase) {
    struct Case {
        std::string base;
        Strings translatable;
        std::vector<std::string> notYetFirst;
        long long count;
        size_t notYetSize;
    };
    // For "en" 21 labels are translatable. Less the base and "sh" that leaves 19 to offer, and 176
    // - 21 = 155 are not yet translatable. For "es" it is 19, so 17 and 157. "en-GB" gives the
    // same lists as "en" because the region plays no part.
    const std::vector<Case> cases = {
        {"en",
         {"en", "fr", "it", "es", "pt", "eo", "sv", "ca", "sr", "bg", "mk",
          "ro", "hr", "sh", "gl", "eu", "sl", "bs", "oc", "is", "an"},
         {"ru", "de", "ja", "ceb", "tr"},
         19,
         155},
        {"en-GB",
         {"en", "fr", "it", "es", "pt", "eo", "sv", "ca", "sr", "bg", "mk",
          "ro", "hr", "sh", "gl", "eu", "sl", "bs", "oc", "is", "an"},
         {"ru", "de", "ja", "ceb", "tr"},
         19,
         155},
        // Through English, Icelandic, Macedonian and Serbo-Croatian reach Spanish too; Swedish,
        // Bulgarian and Slovenian would need a third leg. Breton comes through French.
        {"es",
         {"en", "fr", "it", "es", "pt", "eo", "ca", "sr", "mk", "ro", "hr", "sh", "gl", "eu", "bs",
          "oc", "is", "br", "an"},
         {"ru", "de", "ja", "ceb", "tr"},
         17,
         157},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        const Strings translatable = TranslationSettings::translatableLanguages(c.base);
        EXPECT_EQ(translatable, c.translatable);
        const Strings notYet = TranslationSettings::notYetTranslatableLanguages(c.base);
        // Fatal on purpose: the next line adds notYetFirst.size() to begin(), which is undefined
        // behaviour when the list is shorter than that.
        ASSERT_GE(notYet.size(), c.notYetFirst.size());
        EXPECT_EQ(Strings(notYet.begin(), notYet.begin() + c.notYetFirst.size()), c.notYetFirst);
        EXPECT_EQ(notYet.size(), c.notYetSize);
        // The count is that of the entries offered: the base and the umbrella "sh" aside, so
        // Bosnian, Croatian and Serbian each count.
        const Strings offered = TranslationSettings::offeredLanguages(c.base);
        EXPECT_EQ(static_cast<long long>(offered.size()), c.count);
        EXPECT_EQ(TranslationSettings::translatableLanguageCount(c.base), c.count);
        EXPECT_EQ(std::count(offered.begin(), offered.end(), "sh"), 0);
        EXPECT_EQ(std::count(offered.begin(), offered.end(),
                             TranslationSettings::normalizedLanguage(c.base)),
                  0);
        // Every label is in exactly one of the two lists, the base's own in neither of "not yet".
        EXPECT_EQ(translatable.size() + notYet.size(),
                  TranslationSettings::detectorLanguageLabels().size());
        // This set holds engine codes while the translatable list holds detector labels, so "no"
        // would have to be looked up as "nb".
        const auto supported = TranslationSettings::supportedTranslationLanguages(c.base);
        for (const auto& code : translatable)
            EXPECT_TRUE(supported.contains(code == "no" ? "nb" : code)) << code;
    }
    // A base nothing reaches has no lists, and its own code is never "not yet".
    EXPECT_TRUE(TranslationSettings::translatableLanguages("de").empty());
    EXPECT_TRUE(TranslationSettings::supportedTranslationLanguages("de").empty());
    EXPECT_EQ(TranslationSettings::translatableLanguageCount("de"), 0);
    const Strings german = TranslationSettings::notYetTranslatableLanguages("de");
    EXPECT_EQ(std::count(german.begin(), german.end(), "de"), 0);
}

// The lists are the installed translation service's: an engine that knows no language offers
// none, whatever another engine could reach.
TEST_F(TranslationSettingsTest, ListsAreThoseOfTheInstalledTranslationService) {
    // The shared service belongs to the whole process, so the installed one is kept and put back
    // at the end, or later tests would run against the fake. The checks in between are EXPECTs,
    // which carry on after a failure; an ASSERT would return before the restore.
    const auto installed = TranslationService::shared();
    auto table = std::make_shared<ApertiumTranslationService>();
    auto scripted = std::make_shared<testing::FakeTranslationService>();
    TranslationService::setShared(scripted);
    EXPECT_TRUE(TranslationSettings::translatableLanguages("en").empty());
    EXPECT_TRUE(TranslationSettings::supportedTranslationLanguages("en").empty());
    EXPECT_EQ(TranslationSettings::translatableLanguageCount("en"), 0);
    EXPECT_EQ(TranslationSettings::translatableCode("es"), std::nullopt);

    // The same fake now answers from the Apertium table. The count for "en" was 0 a moment ago and
    // must now be 19, so a result remembered from before the catalogue changed would fail here.
    scripted->setCatalogue(table);
    EXPECT_EQ(TranslationSettings::translatableLanguageCount("en"), 19);
    EXPECT_EQ(TranslationSettings::translatableCode("no"), "nb");
    TranslationService::setShared(installed);
}

TEST_F(TranslationSettingsTest, AChangeOfBaseAndBackLosesNothing) {
    using Mode = TranslationSettings::LanguageMode;
    // Under base "en" two languages are automatic and one is on request, so the round trip covers
    // both kinds of choice.
    TranslationSettings start{
        true, "en", {"en", "es", "ca", "fr"}, {"es", "ca"}, Strings{"fr"}, Strings{}, false, 1};
    start = start.normalized();
    // The three bases differ in what they put at risk: "es" is itself a detected language with a
    // mode, "ru" is not detected at the start, and "de" is a base that nothing reaches.
    for (const std::string base : {"es", "ru", "de"}) {
        SCOPED_TRACE(base);
        TranslationSettings away = start;
        away.baseLanguage = base;
        // For "ru" this puts the base in front, giving {ru, en, es, ca, fr}. For "es" the detect
        // list stays as it was, since "es" is already in it.
        away = away.normalized();
        // Nothing the user chose is lost while the base is elsewhere, and the base is not active.
        EXPECT_EQ(away.mode("es"), Mode::automatic);
        EXPECT_EQ(away.mode("ca"), Mode::automatic);
        EXPECT_EQ(away.mode("fr"), Mode::onRequest);
        // The base keeps its stored mode but is left out of the active languages. That split is
        // what brings "es" back as automatic once the base is "en" again.
        const Strings active = away.activeLanguages();
        EXPECT_EQ(std::count(active.begin(), active.end(), base), 0);
        TranslationSettings back = away;
        back.baseLanguage = "en";
        back = back.normalized();
        // The base of the while stays detected (its mail is told apart), choosing nothing.
        Strings detected = back.detectLanguages;
        // "es" was detected from the start and must still be there, so it is not erased. "ru" and
        // "de" were added on the way and are taken out before comparing.
        if (std::count(start.detectLanguages.begin(), start.detectLanguages.end(), base) == 0)
            std::erase(detected, base);
        EXPECT_EQ(detected, start.detectLanguages);
        EXPECT_EQ(back.translateLanguages, start.translateLanguages);
        EXPECT_EQ(back.onRequestLanguages, start.onRequestLanguages);
        // Active languages come as the automatic ones in their order, then the on-request ones,
        // without the base.
        EXPECT_EQ(back.activeLanguages(), (Strings{"es", "ca", "fr"}));
    }
}

TEST_F(TranslationSettingsTest, ModesAndActiveLanguages) {
    TranslationSettings s{
        true, "en", {"en", "de", "fr", "it"}, {"de"}, std::nullopt, Strings{"fr"}, false, 1};
    EXPECT_EQ(s.mode("de"), TranslationSettings::LanguageMode::automatic);
    EXPECT_EQ(s.mode("fr"), TranslationSettings::LanguageMode::never);
    // "it" is detected but stands in no mode list, and the on-request list is unset. On request is
    // what such a language falls back to.
    EXPECT_EQ(s.mode("it"), TranslationSettings::LanguageMode::onRequest);

    // Setting a mode moves the code: "de" leaves the automatic list and goes to the end of the
    // never list. It is already detected, so the detect list must not gain a second entry.
    s.setMode(TranslationSettings::LanguageMode::never, "de");
    EXPECT_EQ(s.translateLanguages, Strings{});
    // The extra parentheses keep the comma in the braces from being read by the preprocessor as
    // another macro argument.
    EXPECT_EQ(s.neverLanguages, (Strings{"fr", "de"}));
    EXPECT_EQ(std::count(s.detectLanguages.begin(), s.detectLanguages.end(), "de"), 1);

    // "es" was not detected. Giving it a mode also adds it to the detect list, where normalising
    // would otherwise drop the choice, and creates the on-request list that was unset until now.
    s.setMode(TranslationSettings::LanguageMode::onRequest, "es");
    EXPECT_EQ(s.detectLanguages.back(), "es");
    EXPECT_EQ(s.onRequestLanguages, Strings{"es"});
    s.setMode(TranslationSettings::LanguageMode::automatic, "it");
    // "fr" and "de" are set to never and "en" is the base, which leaves "it" as automatic and "es"
    // on request.
    EXPECT_EQ(s.activeLanguages(), (Strings{"it", "es"}));

    // Raw values must survive a round trip for each mode, and matching is case-sensitive, as the
    // next check shows.
    for (auto mode : LanguageModes::allCases)
        EXPECT_EQ(LanguageModes::fromRawValue(LanguageModes::rawValue(mode)), mode);
    EXPECT_EQ(LanguageModes::fromRawValue("Automatic"), std::nullopt);
    EXPECT_EQ(LanguageModes::title(TranslationSettings::LanguageMode::onRequest), "When I ask");
}

TEST_F(TranslationSettingsTest,
       SaveRaisesTheVersionAboveGivenAndStoredStoresCompactJsonAndPostsOnce) {
    // Every post is seen here: the notification layer may merge a burst into one delivery.
    std::vector<std::string> posts;
    const TranslationSettings::Poster record = [&](const std::string& name) {
        posts.push_back(name);
        return true;
    };

    TranslationSettings higher = TranslationSettings::defaultValue();
    higher.version = 20;
    // Nothing is stored yet, so the given version decides: 20 becomes 21.
    EXPECT_EQ(TranslationSettings::save(higher, *defaults(), record).version, 21);
    EXPECT_EQ(posts, std::vector<std::string>{TranslationSettings::changedNotification});
    posts.clear();

    TranslationSettings s = TranslationSettings::defaultValue();
    s.version = 7;
    s.translateLanguages = {"de"};
    // A mode is kept by normalising only for a detected language, so "de" goes into both lists.
    s.detectLanguages.push_back("de");
    TranslationSettings stored = TranslationSettings::save(s, *defaults(), record);
    // Above the version already stored (21) too, so no two records ever share a version.
    EXPECT_EQ(stored.version, 22);
    // The returned record is the one that was stored, raised version included, so a caller can go
    // on with it instead of loading again.
    EXPECT_EQ(TranslationSettings::load(*defaults()), stored);
    auto data = defaults()->data(TranslationSettings::defaultsKey);
    ASSERT_TRUE(data);
    std::string json(data->begin(), data->end());
    EXPECT_EQ(json.find('\n'), std::string::npos);
    // The empty list is written out as [] and not left out. The missing space after the colon,
    // like the missing line break above, shows the compact form.
    EXPECT_NE(json.find(R"("onRequestLanguages":[])"), std::string::npos);
    EXPECT_EQ(posts, std::vector<std::string>{TranslationSettings::changedNotification});
}

TEST_F(TranslationSettingsTest, UpdateBuildsOnTheRecordStoredNowAndRaisesItsVersion) {
    Locale::setCurrentForTesting("en-US");
    int posts = 0;
    // Counts the posts and reports success, since the raised count is above zero.
    const TranslationSettings::Poster count = [&](const std::string&) { return ++posts > 0; };
    // What this process loaded earlier is out of date: another process saved meanwhile.
    const TranslationSettings old = TranslationSettings::load(*defaults());
    storeJSON(R"({"enabled":true,"baseLanguage":"en","detectLanguages":["en","fr"],)"
              R"("translateLanguages":["fr"],"alwaysShowBanner":false,"version":9})");
    int calls = 0;
    // The record handed to the callback is read from the store during the call, so the callback
    // sees "fr" as automatic, which the older copy lacks. Changes should be made inside it; saving
    // the older copy would undo the other process's choice.
    auto stored = TranslationSettings::update(
        *defaults(),
        [&](TranslationSettings& record) {
            ++calls;
            EXPECT_EQ(record.translateLanguages, Strings{"fr"});
            record.alwaysShowBanner = true;
        },
        count);
    ASSERT_TRUE(stored);
    // The change is applied once, and a single save takes version 9 to 10. The older copy is a
    // separate value and stays at 1.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(old.version, 1);
    EXPECT_EQ(stored->version, 10);
    EXPECT_EQ(stored->translateLanguages, Strings{"fr"});
    EXPECT_TRUE(stored->alwaysShowBanner);
    EXPECT_EQ(TranslationSettings::load(*defaults()), *stored);
}

// Twenty processes change one language each in the record at the same moment, as the
// application and the options popup do: every change is kept and every save has its own version.
TEST(ChildProcess, ChangesOneLanguagesMode) {
    CHILD_PROCESS_ONLY();
    const auto languages = TranslationSettings::translatableLanguages("en");
    // The list for "en" has 21 entries, so twenty children use indices 1 to 20 and no two share a
    // language. Should the list get shorter, at() throws instead of reading past the end.
    const std::string code = languages.at(1 + test_support::childIndex());  // after "en"
    auto stored = TranslationSettings::update(
        *TranslationSettings::sharedDefaults(), [&](TranslationSettings& record) {
            record.setMode(TranslationSettings::LanguageMode::never, code);
        });
    ASSERT_TRUE(stored);
    // The version this child was given is lost with the process and later saves replace it in the
    // store, so it is left in a file named after the language for the parent to read.
    std::ofstream(std::filesystem::path(getenv("HOME")) / ("version-" + code)) << stored->version;
}

TEST_F(TranslationSettingsTest, TwentyProcessesChangingTheRecordAtOnceKeepEveryChange) {
    Locale::setCurrentForTesting("en-US");
    TranslationSettings start = TranslationSettings::defaultValue();
    start.baseLanguage = "en";
    start.detectLanguages = {"en"};
    // The save below stores 5. The twenty children then raise it one at a time, so their versions
    // run from 6 to 25.
    start.version = 4;
    ASSERT_TRUE(TranslationSettings::trySave(start, *defaults(), [](const auto&) { return true; }));
    ASSERT_TRUE(testing_support::runChildProcessesTogether("ChangesOneLanguagesMode", 20));

    const TranslationSettings final = TranslationSettings::load(*defaults());
    const auto languages = TranslationSettings::translatableLanguages("en");
    // Two children that built on the same stored record would report the same version, and the set
    // would end up with fewer than twenty members.
    std::set<int64_t> versions;
    for (int i = 0; i < 20; ++i) {
        const std::string& code = languages.at(1 + i);
        EXPECT_EQ(final.mode(code), TranslationSettings::LanguageMode::never) << code;
        std::ifstream file(std::filesystem::path(getenv("HOME")) / ("version-" + code));
        int64_t version = 0;
        ASSERT_TRUE(file >> version) << code;
        versions.insert(version);
    }
    // Checks for lost changes from both sides: no language is missing from the list and none was
    // added twice. Twenty different versions with 6 the lowest and 25 stored last leave no gap.
    EXPECT_EQ(final.neverLanguages->size(), 20u);
    EXPECT_EQ(versions.size(), 20u);
    EXPECT_EQ(*versions.begin(), 6);
    EXPECT_EQ(final.version, 25);
}

TEST_F(TranslationSettingsTest, TextThatIsNotUtf8IsNotStoredAndDoesNotThrow) {
    TranslationSettings s = TranslationSettings::defaultValue();
    // The byte 0xFF cannot occur in valid UTF-8, so this base cannot be written as JSON text.
    s.baseLanguage = std::string("e\xff");
    s.version = 2;
    TranslationSettings returned = TranslationSettings::save(s, *defaults());
    // save returns the raised record, 2 to 3, although nothing was stored. Its result therefore
    // does not tell whether the write succeeded; trySave does.
    EXPECT_EQ(returned.version, 3);
    EXPECT_FALSE(defaults()->data(TranslationSettings::defaultsKey).has_value());
}

// A record that did not reach its file changed nothing for other processes: nothing is announced,
// and trySave tells the caller so that it can say the change was lost.
TEST_F(TranslationSettingsTest, ARecordThatDidNotReachItsFileIsNotAnnounced) {
    std::vector<std::string> posts;
    const TranslationSettings::Poster record = [&](const std::string& name) {
        posts.push_back(name);
        return true;
    };
    // A plain file stands where the settings file needs a folder. This makes the write fail for
    // the superuser too, which taking away permissions would not.
    const std::filesystem::path notAFolder = std::filesystem::path(getenv("HOME")) / "not-a-folder";
    { std::ofstream(notAFolder) << "x"; }
    auto blocked = UserDefaults::atPath(notAFolder / "settings.json");
    TranslationSettings s = TranslationSettings::defaultValue();
    s.version = 4;
    EXPECT_EQ(TranslationSettings::trySave(s, *blocked, record), std::nullopt);
    // Again 5 and not 6: the failed trySave left no version 5 behind in this store for the next
    // save to build on.
    EXPECT_EQ(TranslationSettings::save(s, *blocked, record).version, 5);
    EXPECT_TRUE(posts.empty());

    auto stored = TranslationSettings::trySave(s, *defaults(), record);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->version, 5);
    EXPECT_EQ(TranslationSettings::load(*defaults()), *stored);
    // One post after three attempts: it belongs to the save that reached its file.
    EXPECT_EQ(posts, std::vector<std::string>{TranslationSettings::changedNotification});
}

TEST_F(TranslationSettingsTest, ASaveInOneProcessIsReadAndAnnouncedInAnother) {
    DispatchSemaphore arrived(0);
    // Registered before the child starts, so that its post cannot come too early to be seen. A
    // token of 0 means that registering failed.
    auto token =
        Notify::registerDispatch(TranslationSettings::changedNotification,
                                 DispatchQueue::global(QoS::utility), [&] { arrived.signal(); });
    ASSERT_NE(token, 0u);
    // Read once first, so the parent holds a cached copy that the child's write must replace.
    EXPECT_EQ(TranslationSettings::load(*defaults()).version, 1);

    ASSERT_EQ(testing_support::runChildProcess("SavesSettingsVersion41"), 0);
    EXPECT_TRUE(arrived.wait(10.0));
    // The callback refers to the semaphore on this stack frame, so the registration is ended
    // before the test returns.
    Notify::cancel(token);
    TranslationSettings seen = TranslationSettings::load(*defaults());
    // The child saves with version 41 and the store raises it to 42; a stale cached copy would
    // still say 1.
    EXPECT_EQ(seen.version, 42);
    EXPECT_TRUE(seen.alwaysShowBanner);
}

// Run by the cross-process test above in a process of its own.
TEST(ChildProcess, SavesSettingsVersion41) {
    CHILD_PROCESS_ONLY();
    TranslationSettings s = TranslationSettings::defaultValue();
    s.version = 41;
    s.alwaysShowBanner = true;
    TranslationSettings::save(s, *TranslationSettings::sharedDefaults());
}

}  // namespace
}  // namespace tolvane
