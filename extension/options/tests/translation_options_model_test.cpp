#include "extension/options/translation_options_model.h"

#include "extension/presentation/message_details_view_controller.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "options_test_support.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/notify.h"
#include "platform/foundation/testing/child_processes.h"
#include "platform/foundation/testing/file_modes_count.h"
#include "shared/translation_availability.h"

namespace tolvane {
namespace {

using Choice = TranslationOptionsModel::Choice;
using LanguageMode = TranslationSettings::LanguageMode;
using Mode = TranslationOverride::Mode;

using OptionsModelTest = OptionsFixture;

TEST(OptionsModelChoice, EveryChoiceRoundTripsThroughItsStoredWord) {
    const std::vector<std::pair<Choice, std::string>> words = {
        {Choice::automatic, "automatic"}, {Choice::always, "always"}, {Choice::never, "never"}};
    for (const auto& [choice, word] : words) {
        EXPECT_EQ(TranslationOptionsModel::rawValue(choice), word);
        EXPECT_EQ(TranslationOptionsModel::choiceFromRawValue(word), choice);
    }
    for (const char* word : {"", "Always", "sometimes"})
        EXPECT_EQ(TranslationOptionsModel::choiceFromRawValue(word), std::nullopt) << word;
}

TEST_F(OptionsModelTest, UnreadableRecordGivesAnEmptyModel) {
    for (const std::string bytes : {"", "not json", "[1,2]", R"({"message": 3})"}) {
        auto m = TranslationOptionsModel::make(bytes, services());
        EXPECT_FALSE(m->messageKey()) << bytes;
        EXPECT_EQ(m->choice(), Choice::automatic);
        EXPECT_EQ(m->languageChoice(), LanguageMode::onRequest);
        EXPECT_FALSE(m->offersTranslate());
        EXPECT_FALSE(m->offersShowOriginal());
        EXPECT_FALSE(m->asksWhyNotTranslated());
        EXPECT_FALSE(m->bannerOfferedTranslate());
        EXPECT_EQ(m->headline(), "No information about this email.");
        m->setChoice(Choice::never);  // nothing to save without a key
    }
    EXPECT_TRUE(reloads.empty());
    EXPECT_EQ(emails->count(), 0u);
}

TEST_F(OptionsModelTest, PrimaryActionOfEachResult) {
    using Primary = TranslationOptionsModel::PrimaryAction;
    struct Case {
        const char* name;
        nlohmann::json message;
        Primary primary;
    };
    const Case cases[] = {
        {"translated: the original",
         {{"key", "k"}, {"plan", "translate:es"}, {"translated", true}},
         Primary::showOriginal},
        // Translating is offered too, but it cannot work before the download.
        {"pack missing: the download", {{"key", "k"}, {"plan", "translate:ca"}}, Primary::download},
        {"no key, pack missing: the download", {{"plan", "translate:es"}}, Primary::download},
        {"on request: translate",
         {{"key", "k"}, {"plan", "not_switched_on:it"}},
         Primary::translate},
        {"translating: translate", {{"key", "k"}, {"plan", "translating:es"}}, Primary::translate},
        {"no key, on request: none", {{"plan", "not_switched_on:it"}}, Primary::none},
        {"unsupported: none",
         {{"key", "k"}, {"plan", "unsupported:xx"}, {"language", "xx"}},
         Primary::none},
        {"base language: none", {{"key", "k"}, {"plan", "base_language:it"}}, Primary::none},
    };
    for (const auto& c : cases) EXPECT_EQ(model(c.message)->primaryAction(), c.primary) << c.name;

    auto m = model({{"key", "k"}, {"plan", "not_switched_on:it"}});
    m->toggleTranslation();
    EXPECT_EQ(m->primaryAction(), Primary::showOriginal) << "after translating it here";
    m->toggleTranslation();
    EXPECT_EQ(m->primaryAction(), Primary::translate) << "and back";
}

TEST_F(OptionsModelTest, ReadsStoredChoices) {
    emails->set(TranslationOverride{std::nullopt, "fr", clock->now()}, "k1");
    senders->set(TranslationOverride{Mode::never, std::nullopt, clock->now()}, "a@b.example");
    auto m = model({{"key", "k1"}, {"sender", "a@b.example"}, {"plan", "translate:es"}});
    EXPECT_EQ(m->choice(), Choice::automatic);
    EXPECT_EQ(m->language(), "fr");
    EXPECT_EQ(m->senderChoice(), Choice::never);
    EXPECT_EQ(m->effectiveLanguage(), "fr");
    EXPECT_EQ(m->languageChoice(), LanguageMode::onRequest);
}

struct ShownCase {
    const char* name;
    nlohmann::json message;
    std::optional<std::string> effective;
    LanguageMode languageChoice;
    bool offersTranslate;
    bool offersShowOriginal;
    bool asksWhy;
    std::optional<std::string> download;
    std::string headline;
};

TEST_F(OptionsModelTest, WhatIsShownForEachResult) {
    const ShownCase cases[] = {
        {"translated",
         {{"key", "k"}, {"plan", "translate:es"}, {"translated", true}},
         "es",
         LanguageMode::automatic,
         false,
         true,
         false,
         std::nullopt,
         "Translated from " + name("es") + " into " + name("en") + "."},
        {"not translated: pack missing",
         {{"key", "k"}, {"plan", "translate:ca"}},
         "ca",
         LanguageMode::onRequest,
         true,
         false,
         true,
         "ca",
         "Couldn't translate from " + name("ca") +
             ". Its language pack may not be downloaded yet."},
        {"not translated: the second leg's pack missing",
         {{"key", "k"}, {"plan", "translate:fr"}, {"missingLanguage", "es"}},
         "fr",
         LanguageMode::onRequest,
         true,
         false,
         true,
         "es",
         "Couldn't translate from " + name("fr") +
             ". Its language pack may not be downloaded yet."},
        {"translated: a missing language recorded earlier offers nothing",
         {{"key", "k"}, {"plan", "translate:fr"}, {"translated", true}, {"missingLanguage", "es"}},
         "fr",
         LanguageMode::onRequest,
         false,
         true,
         false,
         std::nullopt,
         "Translated from " + name("fr") + " into " + name("en") + "."},
        {"on request: Translate This Email",
         {{"key", "k"}, {"plan", "not_switched_on:it"}},
         "it",
         LanguageMode::onRequest,
         true,
         false,
         true,
         std::nullopt,
         name("it") + " emails are translated when you ask."},
        {"low confidence",
         {{"key", "k"}, {"plan", "low_confidence:es"}, {"lowConfidence", true}},
         "es",
         LanguageMode::automatic,
         true,
         false,
         true,
         std::nullopt,
         "Not sure about the language (looks like " + name("es") + "), so it wasn't translated."},
        {"unsupported",
         {{"key", "k"}, {"plan", "unsupported:xx"}, {"language", "xx"}},
         std::nullopt,
         LanguageMode::onRequest,
         false,
         false,
         true,
         std::nullopt,
         "Apertium can't translate xx into " + name("en") + "."},
        {"too long",
         {{"key", "k"}, {"plan", "too_long:es"}},
         "es",
         LanguageMode::automatic,
         true,
         false,
         true,
         std::nullopt,
         "This " + name("es") +
             " email is too long to translate automatically. Choose Always translate to "
             "translate it in the background."},
        {"translating",
         {{"key", "k"}, {"plan", "translating:es"}},
         "es",
         LanguageMode::automatic,
         true,
         false,
         false,
         std::nullopt,
         "Translating from " + name("es") +
             " in the background. The email updates when it's done."},
        {"never (user)",
         {{"key", "k"}, {"plan", "user_never:es"}},
         "es",
         LanguageMode::automatic,
         true,
         false,
         true,
         std::nullopt,
         "You chose not to translate this email."},
        {"base language names the base",
         {{"key", "k"}, {"plan", "base_language:it"}},
         std::nullopt,
         LanguageMode::onRequest,
         false,
         false,
         false,
         std::nullopt,
         "Already in " + name("en") + "."},
        {"translation off",
         {{"key", "k"}, {"plan", "translation_off"}, {"language", "it"}},
         std::nullopt,
         LanguageMode::onRequest,
         false,
         false,
         false,
         std::nullopt,
         "Translation is switched off in Tolvane settings."},
        {"other language, untranslatable",
         {{"key", "k"}, {"plan", "other_language:zz"}},
         std::nullopt,
         LanguageMode::onRequest,
         false,
         false,
         true,
         std::nullopt,
         "Looks like zz. Apertium can't translate it yet."},
        {"other language, translatable",
         {{"key", "k"}, {"plan", "other_language:pt"}},
         "pt",
         LanguageMode::onRequest,
         true,
         false,
         true,
         std::nullopt,
         "Looks like " + name("pt") + ", which isn't in your languages in Tolvane."},
        {"empty detail",
         {{"key", "k"}, {"plan", "translate:"}, {"language", "es"}},
         std::nullopt,
         LanguageMode::onRequest,
         false,
         false,
         true,
         "",
         "Couldn't translate from . Its language pack may not be downloaded yet."},
        {"no detail, no language",
         {{"key", "k"}, {"plan", "low_confidence"}},
         std::nullopt,
         LanguageMode::onRequest,
         false,
         false,
         true,
         std::nullopt,
         "Not sure about the language (looks like this language), so it wasn't translated."},
        {"no reason",
         {{"key", "k"}},
         std::nullopt,
         LanguageMode::onRequest,
         false,
         false,
         false,
         std::nullopt,
         "Not translated."},
    };
    for (const auto& c : cases) {
        auto m = model(c.message);
        EXPECT_EQ(m->effectiveLanguage(), c.effective) << c.name;
        EXPECT_EQ(m->languageChoice(), c.languageChoice) << c.name;
        EXPECT_EQ(m->offersTranslate(), c.offersTranslate) << c.name;
        EXPECT_EQ(m->offersShowOriginal(), c.offersShowOriginal) << c.name;
        EXPECT_EQ(m->asksWhyNotTranslated(), c.asksWhy) << c.name;
        EXPECT_EQ(m->downloadLanguage(), c.download) << c.name;
        EXPECT_EQ(m->headline(), c.headline) << c.name;
    }
}

TEST_F(OptionsModelTest, AMissingSecondLegNamesItsLanguageInTheDetailLine) {
    auto m = model({{"key", "k"},
                    {"plan", "translate:fr"},
                    {"missingLanguage", "es"},
                    {"language", "fr"},
                    {"score", 0.9}});
    EXPECT_EQ(m->primaryAction(), TranslationOptionsModel::PrimaryAction::download);
    EXPECT_EQ(m->detailLine(), name("es") + " needs a one-time download first.");
    // Without the record the popup offers the message's own language, as before.
    auto plain =
        model({{"key", "k"}, {"plan", "translate:fr"}, {"language", "fr"}, {"score", 0.9}});
    EXPECT_EQ(plain->downloadLanguage(), "fr");
    EXPECT_EQ(plain->detailLine(), "Detected: " + name("fr") + ", 90% sure");
}

TEST_F(OptionsModelTest, DetectedLineRoundsHalvesUpAndNeedsAScore) {
    struct Case {
        nlohmann::json score;
        std::optional<std::string> line;
    };
    const Case cases[] = {
        {0.874, "Detected: " + name("es") + ", 87% sure"},
        {0.995, "Detected: " + name("es") + ", 100% sure"},
        {0.125, "Detected: " + name("es") + ", 13% sure"},
        {nullptr, std::nullopt},
        {"0.5", std::nullopt},
        {1e300, std::nullopt},
    };
    for (const auto& c : cases) {
        nlohmann::json message = {{"key", "k"}, {"plan", "translate:es"}, {"language", "es"}};
        if (!c.score.is_null()) message["score"] = c.score;
        EXPECT_EQ(model(message)->detectedLine(), c.line) << c.score.dump();
    }
    auto m = model({{"key", "k"}, {"plan", "translate:es"}, {"language", "es"}, {"score", 0.9}});
    m->setLanguage("fr");
    EXPECT_EQ(m->detectedLine(), "Language set by you: " + name("fr"));
    auto noScore = model({{"key", "k2"}, {"plan", "translate:es"}, {"language", "es"}});
    noScore->setLanguage("fr");
    EXPECT_EQ(noScore->detectedLine(), std::nullopt);
}

TEST_F(OptionsModelTest, PerMessageNeverIsSavedAndTheMessageReloaded) {
    auto m = model(
        {{"key", "k1"}, {"plan", "translate:es"}, {"translated", true}, {"cacheKey", "k1#abc"}});
    // The result the decode will look for once the choice is saved: the popup drops it, so the
    // reload decodes the message afresh.
    emails->set(TranslationOverride{Mode::never, std::nullopt, clock->now()}, "k1");
    storeResult("k1#abc", "k1", std::nullopt);
    emails->set(std::nullopt, "k1");
    m->setChoice(Choice::never);
    MainQueue::drain();
    auto entry = emails->lookup("k1");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->mode, Mode::never);
    EXPECT_EQ(entry->language, std::nullopt);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].first, "k1#abc");
    EXPECT_EQ(removed[0].second, currentSignature("k1", std::nullopt));
    EXPECT_FALSE(hasResult("k1#abc", "k1", std::nullopt));
    EXPECT_EQ(reloads, std::vector<std::string>{"options"});
    EXPECT_EQ(m->savedNote(), "Saved");
    EXPECT_EQ(m->headline(), "You chose not to translate this email.");
    EXPECT_TRUE(m->offersTranslate());
    EXPECT_TRUE(posted.empty());

    clock->advance(2.9);
    MainQueue::drain();
    EXPECT_EQ(m->savedNote(), "Saved");
    clock->advance(0.2);
    MainQueue::drain();
    EXPECT_EQ(m->savedNote(), std::nullopt);

    m->setChoice(Choice::automatic);
    EXPECT_EQ(emails->lookup("k1"), std::nullopt);
    m->setChoice(Choice::automatic);  // same value again: nothing more
    EXPECT_EQ(reloads.size(), 2u);
}

TEST_F(OptionsModelTest, SecondNoteKeepsItsOwnThreeSeconds) {
    auto m = model({{"key", "k1"}, {"plan", "translate:es"}});
    m->setChoice(Choice::never);
    clock->advance(2.0);
    m->setChoice(Choice::always);
    clock->advance(1.5);
    MainQueue::drain();
    EXPECT_EQ(m->savedNote(), "Saved");
    clock->advance(1.6);
    MainQueue::drain();
    EXPECT_EQ(m->savedNote(), std::nullopt);
}

TEST_F(OptionsModelTest, SenderAlwaysWritesARuleAndPredictsTheSentence) {
    auto m = model({{"key", "k1"}, {"sender", "ann@example.org"}, {"plan", "not_switched_on:it"}});
    m->setSenderChoice(Choice::always);
    auto rule = senders->lookup("ann@example.org");
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->mode, Mode::always);
    EXPECT_EQ(rule->language, std::nullopt);
    EXPECT_EQ(emails->lookup("k1"), std::nullopt);
    EXPECT_EQ(m->headline(), "Emails from ann@example.org will always be translated.");
    EXPECT_TRUE(m->offersShowOriginal());
    m->setSenderChoice(Choice::automatic);
    EXPECT_EQ(senders->lookup("ann@example.org"), std::nullopt);
}

TEST_F(OptionsModelTest, LanguageModeChangeRaisesTheVersionAndPosts) {
    auto m = model({{"key", "k1"}, {"plan", "not_switched_on:it"}});
    const auto before = settings().version;
    m->setLanguageChoice(LanguageMode::never);
    MainQueue::drain();
    auto after = settings();
    EXPECT_EQ(after.version, before + 1);
    EXPECT_EQ(after.mode("it"), LanguageMode::never);
    EXPECT_EQ(posted, std::vector<std::string>{TranslationSettings::changedNotification});
    EXPECT_TRUE(checks.empty());
    EXPECT_EQ(reloads.size(), 1u);
    EXPECT_EQ(m->headline(), name("it") + " is set to Never translate, so it's left as written.");
}

TEST_F(OptionsModelTest, AutomaticForAMissingPackOffersTheDownload) {
    auto m = model({{"key", "k1"}, {"plan", "not_switched_on:it"}});
    m->setLanguageChoice(LanguageMode::automatic);
    MainQueue::drain();
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].first, "it>en");
    checks[0].second(false);
    EXPECT_EQ(m->downloadNeeded(), "it");
    EXPECT_EQ(m->downloadLanguage(), "it");
    EXPECT_EQ(m->detailLine(), name("it") + " needs a one-time download first.");

    // An answer that arrives after the user moved on offers nothing.
    auto late = model({{"key", "k2"}, {"plan", "not_switched_on:fr"}});
    late->setLanguageChoice(LanguageMode::automatic);
    MainQueue::drain();
    late->setLanguageChoice(LanguageMode::never);
    checks.back().second(false);
    EXPECT_EQ(late->downloadNeeded(), std::nullopt);
}

TEST_F(OptionsModelTest, LanguageChoiceWithoutALanguageWritesNoSettingsButReloads) {
    auto m = model({{"key", "k1"}, {"plan", "no_language"}});
    const auto before = settings();
    m->setLanguageChoice(LanguageMode::automatic);
    EXPECT_EQ(settings(), before);
    EXPECT_EQ(removed.size(), 1u);
    EXPECT_EQ(reloads.size(), 1u);
}

TEST_F(OptionsModelTest, PickingALanguageSavesOnlyTheEntry) {
    auto m = model({{"key", "k1"}, {"plan", "unsupported:xx"}});
    const auto before = settings();
    m->setLanguage("es");
    EXPECT_EQ(m->languageChoice(), LanguageMode::automatic);
    EXPECT_EQ(m->savedLanguageChoice(), LanguageMode::automatic);
    EXPECT_EQ(settings(), before);
    auto entry = emails->lookup("k1");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->language, "es");
    EXPECT_EQ(entry->mode, std::nullopt);
    EXPECT_EQ(reloads.size(), 1u);
    m->setLanguage("");
    EXPECT_EQ(emails->lookup("k1"), std::nullopt);
}

TEST_F(OptionsModelTest, TranslateThisEmailSetsTheLanguageForAnotherLanguage) {
    auto m = model({{"key", "k1"}, {"plan", "other_language:pt"}});
    ASSERT_TRUE(m->offersTranslate());
    m->toggleTranslation();
    auto entry = emails->lookup("k1");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->mode, Mode::always);
    EXPECT_EQ(entry->language, "pt");
    EXPECT_EQ(reloads.size(), 1u);
    EXPECT_TRUE(m->offersShowOriginal());
}

TEST_F(OptionsModelTest, ShowOriginalPinsNeverOnlyWhenNeeded) {
    auto translated = model({{"key", "k1"}, {"plan", "translate:es"}, {"translated", true}});
    translated->toggleTranslation();
    EXPECT_EQ(emails->lookup("k1")->mode, Mode::never);

    emails->set(TranslationOverride{Mode::always, std::nullopt, clock->now()}, "k2");
    auto pinned = model({{"key", "k2"}, {"plan", "not_switched_on:it"}, {"translated", true}});
    pinned->toggleTranslation("Translated");
    EXPECT_EQ(emails->lookup("k2"), std::nullopt);
    // The note says what the message shows: the original, so the choice is "Saved".
    EXPECT_EQ(pinned->savedNote(), "Saved");
}

TEST_F(OptionsModelTest, BannerButtonCheckReadsTheStoresAfresh) {
    auto m = model({{"key", "k1"}, {"sender", "s@example.org"}, {"plan", "not_switched_on:it"}});
    EXPECT_TRUE(m->bannerOfferedTranslate());
    senders->set(TranslationOverride{Mode::always, std::nullopt, clock->now()}, "s@example.org");
    EXPECT_FALSE(m->bannerOfferedTranslate());
}

// Russian and Dutch: the engine knows them, but nothing brings them into English. A popup never
// offers to translate them, and a translation asked for anyway is told as the failure it is.
TEST_F(OptionsModelTest, ALanguageWithNoRouteIntoTheBaseIsNeverOfferedATranslation) {
    for (const std::string code : {"ru", "nl"}) {
        SCOPED_TRACE(code);
        auto unsupported = model({{"key", "k-" + code},
                                  {"plan", "unsupported:" + code},
                                  {"language", code},
                                  {"score", 0.9}});
        EXPECT_FALSE(unsupported->offersTranslate());
        EXPECT_FALSE(unsupported->bannerOfferedTranslate());
        EXPECT_EQ(unsupported->effectiveLanguage(), std::nullopt);
        EXPECT_EQ(unsupported->headline(),
                  "Apertium can't translate " + name(code) + " into " + name("en") + ".");
        EXPECT_EQ(model({{"key", "o-" + code}, {"plan", "other_language:" + code}})->headline(),
                  "Looks like " + name(code) + ". Apertium can't translate it yet.");

        // A record from before, whose banner offered "Translate": the click saves the choice but
        // the popup says what the message will show, and never "Translated".
        auto stale = model({{"key", "s-" + code}, {"plan", "not_switched_on:" + code}});
        EXPECT_FALSE(stale->offersTranslate());
        stale->toggleTranslation("Translated");
        EXPECT_FALSE(stale->showsTranslated());
        EXPECT_EQ(stale->headline(),
                  "Apertium can't translate " + name(code) + " into " + name("en") + ".");
        EXPECT_EQ(stale->savedNote(), "Saved");
    }
}

// Galician reaches English (apertium-en-gl), Spanish too (apertium-eng-spa): asked to translate,
// the popup tells at once whether it will happen, by what the real engine has installed.
TEST_F(OptionsModelTest, ATranslationAskedForIsToldAsItWillEnd) {
    auto servicesWith = [this] {
        OptionsServices s = services();
        s.installedNow = [](const std::string& source, const std::string& target) {
            return TranslationAvailability::statusOnce(source, target) ==
                   TranslationAvailability::Status::installed;
        };
        return s;
    };
    const bool galicianHere = TranslationAvailability::statusOnce("gl", "en") ==
                              TranslationAvailability::Status::installed;
    const bool spanishHere = TranslationAvailability::statusOnce("es", "en") ==
                             TranslationAvailability::Status::installed;
    if (galicianHere || !spanishHere)
        GTEST_SKIP() << "needs apertium-eng-spa installed and apertium-en-gl not";

    auto galician = TranslationOptionsModel::make(
        record({{"key", "g"}, {"plan", "not_switched_on:gl"}, {"language", "gl"}, {"score", 0.9}}),
        servicesWith());
    ASSERT_TRUE(galician->bannerOfferedTranslate());
    galician->toggleTranslation("Translated");
    EXPECT_EQ(galician->choice(), Choice::always) << "the choice is kept for after the download";
    EXPECT_FALSE(galician->showsTranslated());
    EXPECT_EQ(galician->headline(), "Couldn't translate from " + name("gl") +
                                        ". Its language pack may not be downloaded yet.");
    EXPECT_EQ(galician->detailLine(), name("gl") + " needs a one-time download first.");
    EXPECT_EQ(galician->downloadLanguage(), "gl");
    EXPECT_EQ(galician->primaryAction(), TranslationOptionsModel::PrimaryAction::download);
    EXPECT_EQ(galician->savedNote(), "Saved");
    // Back to as written: nothing is missing for that.
    galician->setChoice(Choice::never);
    EXPECT_EQ(galician->downloadLanguage(), std::nullopt);
    EXPECT_EQ(galician->headline(), "You chose not to translate this email.");

    auto spanish = TranslationOptionsModel::make(
        record({{"key", "s"}, {"plan", "not_switched_on:es"}, {"language", "es"}, {"score", 0.9}}),
        servicesWith());
    spanish->toggleTranslation("Translated");
    EXPECT_TRUE(spanish->showsTranslated());
    EXPECT_EQ(spanish->headline(), "Translated from " + name("es") + " into " + name("en") + ".");
    EXPECT_EQ(spanish->downloadLanguage(), std::nullopt);
    EXPECT_EQ(spanish->savedNote(), "Translated");
}

// A translation that failed with every pack of its way installed (the engine ran and gave the
// text back unchanged, or the pack came since) is not blamed on a download, and none is offered;
// a pack still missing is.
TEST_F(OptionsModelTest, AFailedTranslationBlamesADownloadOnlyWhileAPackIsMissing) {
    struct Case {
        std::string name;
        nlohmann::json summary;
        bool installed;
        std::string headline;
        std::optional<std::string> download;
    };
    const Case cases[] = {
        {"installed: the engine gave the text back",
         {{"key", "k1"}, {"plan", "translate:es"}, {"language", "ru"}, {"score", 0.9}},
         true,
         "Couldn't translate from " + name("es") + ".",
         std::nullopt},
        {"installed since a leg was recorded missing",
         {{"key", "k2"}, {"plan", "translate:fr"}, {"missingLanguage", "es"}},
         true,
         "Couldn't translate from " + name("fr") + ".",
         std::nullopt},
        {"missing",
         {{"key", "k3"}, {"plan", "translate:es"}},
         false,
         "Couldn't translate from " + name("es") + ". Its language pack may not be downloaded yet.",
         "es"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OptionsServices s = services();
        s.installedNow = [installed = c.installed](const std::string&, const std::string&) {
            return installed;
        };
        auto m = TranslationOptionsModel::make(record(c.summary), s);
        EXPECT_EQ(m->headline(), c.headline);
        EXPECT_EQ(m->downloadLanguage(), c.download);
        EXPECT_EQ(m->primaryAction() == TranslationOptionsModel::PrimaryAction::download,
                  c.download.has_value());
        if (!c.download) {
            const auto detail = m->detailLine();
            EXPECT_TRUE(!detail || detail->find("download") == std::string::npos) << *detail;
        }
    }
}

// The picker lists every listed language; a message set to one that cannot reach the base says
// so, naming it, and offers no translation.
TEST_F(OptionsModelTest, CorrectingToALanguageWithNoRouteEndsInCantTranslate) {
    auto m =
        model({{"key", "k"}, {"plan", "not_switched_on:fr"}, {"language", "fr"}, {"score", 0.9}});
    const auto options = m->languageOptions();
    EXPECT_NE(std::find(options.begin(), options.end(), "ja"), options.end());
    m->setLanguage("ja");
    EXPECT_EQ(emails->lookup("k")->language, "ja");
    EXPECT_FALSE(m->offersTranslate());
    EXPECT_EQ(m->headline(),
              "Apertium can't translate " + name("ja") + " into " + name("en") + ".");
    EXPECT_EQ(m->detailLine(), "Language set by you: " + name("ja"));
    m->setLanguage("");
    EXPECT_EQ(m->headline(), name("fr") + " emails are translated when you ask.");
}

// The picker offers every detected language, by name.
TEST_F(OptionsModelTest, LanguageOptionsSortedByName) {
    struct Case {
        std::string base;
        std::vector<std::string> detect;
        std::set<std::string> expected;
    };
    // Every listed language, also those nothing brings into the base (German, Japanese and
    // Breton into English, Swedish into Spanish): the correction is the user's to make.
    const std::vector<Case> cases = {
        {"en", {"en", "es", "de", "fr", "pt", "ja"}, {"en", "es", "de", "fr", "pt", "ja"}},
        {"en", {"en", "sv", "br", "ca"}, {"en", "sv", "br", "ca"}},
        {"es", {"es", "en", "de", "fr", "pt", "ja"}, {"es", "en", "de", "fr", "pt", "ja"}},
        {"es", {"es", "sv", "br", "ca"}, {"es", "sv", "br", "ca"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base);
        TranslationSettings::update(*TranslationSettings::sharedDefaults(),
                                    [&](TranslationSettings& s) {
                                        s.baseLanguage = c.base;
                                        s.detectLanguages = c.detect;
                                    });
        auto options = model({{"key", "k"}})->languageOptions();
        EXPECT_EQ(std::set<std::string>(options.begin(), options.end()), c.expected);
        for (size_t i = 1; i < options.size(); ++i) {
            EXPECT_LE(name(options[i - 1]), name(options[i]));
        }
    }
}

// Makes the next writes fail: a folder that is a file (a container nobody can write to, even
// root), or a disk that is full (a file-size limit of one byte, as the kernel reports it: EFBIG).
class WriteFailure {
  public:
    enum class Kind { unwritableFolder, fullDisk };
    WriteFailure(Kind kind, std::filesystem::path blocker)
        : kind_(kind), blocker_(std::move(blocker)) {
        if (kind_ == Kind::unwritableFolder) {
            std::ofstream(blocker_) << "x";
            return;
        }
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = saved_;
        tiny.rlim_cur = 1;
        setrlimit(RLIMIT_FSIZE, &tiny);
    }
    // Lets writes succeed again.
    void lift() {
        if (lifted_) return;
        lifted_ = true;
        if (kind_ == Kind::unwritableFolder) {
            std::filesystem::remove(blocker_);
            std::filesystem::create_directories(blocker_);
            return;
        }
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }
    ~WriteFailure() { lift(); }

  private:
    Kind kind_;
    std::filesystem::path blocker_;
    rlimit saved_{};
    sighandler_t previous_ = SIG_DFL;
    bool lifted_ = false;
};

// A choice whose file could not be written is not reported as saved, its saved copy keeps the
// stored value (so the prediction stays true), and the next save writes it.
TEST_F(OptionsModelTest, ChoiceThatCouldNotBeWrittenIsNotSaved) {
    enum class Store { email, sender, settings };
    struct Case {
        const char* name;
        Store store;
        WriteFailure::Kind failure;
    };
    const Case cases[] = {
        {"email, unwritable folder", Store::email, WriteFailure::Kind::unwritableFolder},
        {"email, full disk", Store::email, WriteFailure::Kind::fullDisk},
        {"sender, unwritable folder", Store::sender, WriteFailure::Kind::unwritableFolder},
        {"sender, full disk", Store::sender, WriteFailure::Kind::fullDisk},
        {"language mode, unwritable folder", Store::settings, WriteFailure::Kind::unwritableFolder},
        {"language mode, full disk", Store::settings, WriteFailure::Kind::fullDisk},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = "k" + std::to_string(++n);
        const std::filesystem::path blocker = home.root() / ("blocked" + std::to_string(n));
        const bool blocked = c.failure == WriteFailure::Kind::unwritableFolder;
        auto s = services();
        std::optional<TranslationOverrides> blockedStore;
        if (blocked && c.store == Store::email) {
            blockedStore.emplace(blocker / "TranslationOverrides.json");
            s.emails = &*blockedStore;
        } else if (blocked && c.store == Store::sender) {
            blockedStore.emplace(blocker / "SenderRules.json");
            s.senders = &*blockedStore;
        } else if (blocked) {
            s.defaults = UserDefaults::atPath(blocker / "settings.json");
        }
        auto m = TranslationOptionsModel::make(
            record({{"key", key}, {"sender", "ann@example.org"}, {"plan", "not_switched_on:it"}}),
            s);
        posted.clear();
        const auto versionBefore = TranslationSettings::load(*s.defaults).version;

        WriteFailure failure(c.failure, blocker);
        switch (c.store) {
            case Store::email:
                m->setChoice(Choice::never);
                EXPECT_EQ(m->savedChoice(), Choice::automatic);
                break;
            case Store::sender:
                m->setSenderChoice(Choice::always);
                EXPECT_EQ(m->savedSenderChoice(), Choice::automatic);
                break;
            case Store::settings:
                m->setLanguageChoice(LanguageMode::never);
                EXPECT_EQ(m->savedLanguageChoice(), LanguageMode::onRequest);
                break;
        }
        failure.lift();
        EXPECT_FALSE(m->lastSaveReachedStore());
        EXPECT_EQ(m->savedNote(), "Couldn't save this change.");
        EXPECT_EQ(m->headline(), name("it") + " emails are translated when you ask.");
        // Nothing reached the files: a fresh reader (another process) finds no change.
        TranslationOverrides freshEmails(s.emails->fileURL());
        TranslationOverrides freshSenders(s.senders->fileURL());
        EXPECT_EQ(freshEmails.lookup(key), std::nullopt);
        EXPECT_EQ(freshSenders.lookup("ann@example.org"), std::nullopt);
        EXPECT_EQ(TranslationSettings::load(*UserDefaults::atPath(s.defaults->path())).version,
                  versionBefore);
        EXPECT_TRUE(posted.empty());
        // A language mode that a file that reads could not take is told with the system's reason
        // and the remedy for a limit on file sizes; the mode stored stays known.
        const bool unwritten = c.store == Store::settings && !blocked;
        EXPECT_EQ(m->settingsProblem() &&
                      m->settingsProblem()->kind == SettingsFileProblem::Kind::unwritable,
                  unwritten);
        if (unwritten) {
            EXPECT_EQ(m->settingsProblem()->reason, "File too large");
            EXPECT_EQ(m->settingsNote(),
                      "Tolvane couldn't save this choice: " + s.defaults->path().string() +
                          " can't be written (File too large). The file is kept as it is. A "
                          "limit on file sizes refuses a file that large: start Mail without "
                          "that limit (see ulimit -f), then choose again.");
        }

        // A folder that is a file makes the settings file one that cannot be read: the row then
        // shows no mode as made, and the user chooses again; otherwise the lost write is tried
        // again by the next save.
        const bool unreadable = c.store == Store::settings && blocked;
        EXPECT_EQ(m->languageChoiceKnown(), !unreadable);
        if (unreadable) {
            EXPECT_EQ(m->languageChoice(), LanguageMode::onRequest);
            m->setLanguageChoice(LanguageMode::never);
        } else {
            m->apply("Saved");
        }
        EXPECT_TRUE(m->lastSaveReachedStore());
        EXPECT_TRUE(m->languageChoiceKnown());
        EXPECT_FALSE(m->settingsProblem());
        EXPECT_EQ(m->savedNote(), "Saved");
        switch (c.store) {
            case Store::email:
                EXPECT_EQ(TranslationOverrides(s.emails->fileURL()).lookup(key)->mode, Mode::never);
                break;
            case Store::sender:
                EXPECT_EQ(
                    TranslationOverrides(s.senders->fileURL()).lookup("ann@example.org")->mode,
                    Mode::always);
                senders->set(std::nullopt, "ann@example.org");
                break;
            case Store::settings:
                EXPECT_EQ(TranslationSettings::load(*s.defaults).mode("it"), LanguageMode::never);
                EXPECT_EQ(TranslationSettings::load(*s.defaults).version, versionBefore + 1);
                EXPECT_EQ(posted.size(), 1u);
                break;
        }
        MainQueue::drain();
    }
}

// A shared settings file the popup cannot read (the system refuses it, or it holds no settings):
// the popup says so, shows no language mode as made, refuses a mode with a note that says it was
// not saved (the file kept as it is), still saves the choices kept in files of their own, and
// follows the file once it reads again.
TEST_F(OptionsModelTest, ASettingsFileThatCannotBeReadIsToldAndNoModeIsShownAsMade) {
    struct Case {
        const char* name;
        std::optional<std::string> contents;  // none: a folder stands in the file's place
        SettingsFileProblem::Kind kind;
    };
    const Case cases[] = {
        {"damaged", std::string("{\"TolvaneTranslation.Settings\": "),
         SettingsFileProblem::Kind::damaged},
        {"refused by the system", std::nullopt, SettingsFileProblem::Kind::unreadable},
    };
    const auto file = defaults->path();
    const auto kept = file.string() + ".test-kept";
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string key = "unread" + std::to_string(++n);
        std::filesystem::rename(file, kept);
        if (c.contents) {
            std::ofstream(file) << *c.contents;
        } else {
            std::filesystem::create_directory(file);
        }
        // Spanish is set to "Always translate" in the file the popup cannot read.
        auto m = TranslationOptionsModel::make(
            record({{"key", key}, {"sender", "ana@example.es"}, {"plan", "not_switched_on:es"}}),
            services());
        ASSERT_TRUE(m->settingsProblem());
        EXPECT_EQ(m->settingsProblem()->kind, c.kind);
        EXPECT_EQ(m->settingsProblem()->file, file.string());
        EXPECT_FALSE(m->languageChoiceKnown());
        // The decode's "when you ask" came from the defaults, not from the user.
        EXPECT_EQ(m->headline(),
                  "Not translated: Tolvane's settings can't be read, so the defaults were used.");
        EXPECT_EQ(m->settingsNote(),
                  "Tolvane can't read its settings, so a choice for a language can't be saved. "
                  "Tolvane Settings\u2026 says why.");

        posted.clear();
        for (const auto mode : {LanguageMode::automatic, LanguageMode::onRequest}) {
            // Also the mode the defaults happen to give is a choice the user made, and refused.
            m->setLanguageChoice(mode);
            EXPECT_FALSE(m->lastSaveReachedStore());
            EXPECT_EQ(m->savedNote(), "Couldn't save this change.");
            EXPECT_FALSE(m->languageChoiceKnown());
            EXPECT_EQ(m->languageChoice(), m->savedLanguageChoice());
            EXPECT_EQ(m->headline(),
                      "Not translated: Tolvane's settings can't be read, so the defaults were "
                      "used.");
        }
        EXPECT_TRUE(posted.empty());
        if (c.contents) {
            std::ifstream in(file);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), *c.contents);
        }

        // The per-message choice has a file of its own, and is saved.
        m->setChoice(Choice::always);
        EXPECT_TRUE(m->lastSaveReachedStore());
        EXPECT_EQ(m->savedNote(), "Saved");
        EXPECT_EQ(emails->lookup(key)->mode, Mode::always);
        EXPECT_FALSE(m->languageChoiceKnown());

        std::filesystem::remove_all(file);
        std::filesystem::rename(kept, file);
        m->setLanguageChoice(LanguageMode::never);
        EXPECT_TRUE(m->lastSaveReachedStore());
        EXPECT_TRUE(m->languageChoiceKnown());
        EXPECT_EQ(m->settingsNote(), std::nullopt);
        EXPECT_EQ(settings().mode("es"), LanguageMode::never);
        MainQueue::drain();
    }
}

// Rights taken away after the popup opened (chmod 000, for a user whose rights count): a language
// mode chosen then is refused for the read, so the row shows no mode as made and the header says
// the settings can't be read, never that a file that reads refused the write.
TEST_F(OptionsModelTest, ASettingsFileMadeUnreadableAfterThePopupOpenedShowsNoModeAsMade) {
    const auto file = defaults->path();
    auto m = model({{"key", "k1"}, {"sender", "ana@example.es"}, {"plan", "not_switched_on:es"}});
    ASSERT_TRUE(m->languageChoiceKnown());
    ASSERT_EQ(m->languageChoice(), LanguageMode::automatic);  // Spanish: always, in the file
    test_support::FileModesCount::letThrough(home.root(), file);
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    {
        test_support::FileModesCount asUser;
        if (!asUser.active()) GTEST_SKIP() << "root may not change its file-system user here";
        m->setLanguageChoice(LanguageMode::never);
    }
    ASSERT_TRUE(m->settingsProblem());
    EXPECT_EQ(m->settingsProblem()->kind, SettingsFileProblem::Kind::unreadable);
    EXPECT_EQ(m->settingsProblem()->reason, std::strerror(EACCES));
    EXPECT_FALSE(m->languageChoiceKnown());
    EXPECT_EQ(m->languageChoice(), m->savedLanguageChoice());
    EXPECT_FALSE(m->lastSaveReachedStore());
    EXPECT_EQ(m->savedNote(), "Couldn't save this change.");
    EXPECT_EQ(m->settingsNote(),
              "Tolvane can't read its settings, so a choice for a language can't be saved. "
              "Tolvane Settings\u2026 says why.");
    EXPECT_TRUE(posted.empty());
    // Still unreadable at the next check: nothing changes.
    {
        test_support::FileModesCount asUser;
        clock->advance(TranslationOptionsModel::settingsCheckSeconds);
        MainQueue::drain();
    }
    EXPECT_FALSE(m->languageChoiceKnown());
    // Its rights back, the popup shows the file's mode again within one check, and saves.
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    EXPECT_EQ(settings().mode("es"), LanguageMode::automatic);
    clock->advance(TranslationOptionsModel::settingsCheckSeconds);
    MainQueue::drain();
    EXPECT_FALSE(m->settingsProblem());
    EXPECT_TRUE(m->languageChoiceKnown());
    EXPECT_EQ(m->languageChoice(), LanguageMode::automatic);
    EXPECT_EQ(m->settingsNote(), std::nullopt);
    m->setLanguageChoice(LanguageMode::never);
    EXPECT_TRUE(m->lastSaveReachedStore());
    EXPECT_EQ(settings().mode("es"), LanguageMode::never);
    MainQueue::drain();
}

// A popup opened on a message decoded while the settings file was absent, which then comes back
// damaged: the reason stays the decode's until the decode under the defaults comes in (the
// extension asks for it when the file's state changes), which the popup then tells as the
// defaults', never "when you ask" beside "Tolvane can't read its settings".
TEST_F(OptionsModelTest, AFileThatComesBackDamagedIsToldOnceTheMessageIsDecodedAgain) {
    const auto file = defaults->path();
    std::filesystem::remove(file);
    const nlohmann::json decoded = {
        {"key", "k1"}, {"sender", "ana@example.es"}, {"plan", "not_switched_on:es"}};
    auto m = model(decoded);
    ASSERT_FALSE(m->settingsProblem());
    EXPECT_EQ(m->headline(), name("es") + " emails are translated when you ask.");

    std::ofstream(file) << "{\"TolvaneTranslation.Settings\": ";
    clock->advance(TranslationOptionsModel::settingsCheckSeconds);
    MainQueue::drain();
    ASSERT_TRUE(m->settingsProblem());
    EXPECT_TRUE(m->settingsProblem()->damaged());
    m->followReload(record(decoded));
    EXPECT_EQ(m->headline(),
              "Not translated: Tolvane's settings can't be read, so the defaults were used.");
}

// A popup opened while the settings file could not be read shows the file's modes once it reads
// again, within one check, as the settings window does. The message on screen was decoded under
// the defaults: its reason stands where the file's settings give the same, and is otherwise told
// as the defaults' (never "when you ask" beside "Always translate") until the decode under the
// file's settings, which the extension asks for, comes in.
TEST_F(OptionsModelTest, APopupOpenedOnAnUnreadableSettingsFileFollowsItWhenItReadsAgain) {
    const auto file = defaults->path();
    const std::string defaultsUsed =
        "Not translated: Tolvane's settings can't be read, so the defaults were used.";
    struct Case {
        const char* what;
        LanguageMode stored;  // Spanish's mode in the file
        std::string headlineOnceItReads;
    };
    const Case cases[] = {
        {"the file gives another reason", LanguageMode::automatic, defaultsUsed},
        {"the file gives the same reason", LanguageMode::onRequest,
         name("es") + " emails are translated when you ask."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto stored = settings();
        stored.setMode(c.stored, "es");
        TranslationSettings::save(stored, *defaults, [](const std::string&) { return true; });
        test_support::FileModesCount::letThrough(home.root(), file);
        ASSERT_EQ(chmod(file.c_str(), 0), 0);
        const nlohmann::json decodedOnDefaults = {
            {"key", "k1"}, {"sender", "ana@example.es"}, {"plan", "not_switched_on:es"}};
        std::shared_ptr<TranslationOptionsModel> m;
        {
            test_support::FileModesCount asUser;
            if (!asUser.active()) GTEST_SKIP() << "root may not change its file-system user here";
            m = model(decodedOnDefaults);
        }
        ASSERT_TRUE(m->settingsProblem());
        EXPECT_FALSE(m->languageChoiceKnown());
        EXPECT_EQ(m->headline(), defaultsUsed);
        ASSERT_EQ(chmod(file.c_str(), 0600), 0);
        clock->advance(TranslationOptionsModel::settingsCheckSeconds);
        MainQueue::drain();
        EXPECT_FALSE(m->settingsProblem());
        EXPECT_TRUE(m->languageChoiceKnown());
        EXPECT_EQ(m->languageChoice(), c.stored);
        EXPECT_EQ(m->headline(), c.headlineOnceItReads);

        // A choice made now is foretold from the file's settings, not the defaults.
        const std::string never =
            name("es") + " is set to Never translate, so it's left as written.";
        if (c.stored == LanguageMode::automatic) {
            m->setLanguageChoice(LanguageMode::never);
            EXPECT_TRUE(m->lastSaveReachedStore());
            EXPECT_EQ(m->headline(), never);
        }
        // The message decoded again under the file's settings: the popup tells that decode.
        m->followReload(
            record({{"key", "k1"},
                    {"sender", "ana@example.es"},
                    {"plan", c.stored == LanguageMode::automatic ? "never_language:es"
                                                                 : "not_switched_on:es"}}));
        EXPECT_EQ(m->headline(),
                  c.stored == LanguageMode::automatic ? never : c.headlineOnceItReads);
        MainQueue::drain();
    }
}

// What the popup saves is what the application reads: a second process finds each choice in the
// shared records, and the settings change is announced system-wide.
TEST_F(OptionsModelTest, ChoicesSavedInThePopupAreReadByAnotherProcess) {
    DispatchSemaphore announced(0);
    auto token =
        Notify::registerDispatch(TranslationSettings::changedNotification,
                                 DispatchQueue::global(QoS::utility), [&] { announced.signal(); });
    ASSERT_NE(token, 0u);
    auto s = services();
    s.postNotification = Notify::post;
    auto m = TranslationOptionsModel::make(
        record(
            {{"key", "mid-cross"}, {"sender", "ann@example.org"}, {"plan", "not_switched_on:it"}}),
        s);
    const auto before = settings().version;
    m->setChoice(Choice::never);
    m->setSenderChoice(Choice::always);
    m->setLanguageChoice(LanguageMode::never);
    EXPECT_TRUE(announced.wait(10.0));
    Notify::cancel(token);
    setenv("TOLVANE_TEST_SETTINGS_VERSION", std::to_string(before + 1).c_str(), 1);
    EXPECT_EQ(test_support::runChildProcess("ReadsThePopupsChoices"), 0);
    unsetenv("TOLVANE_TEST_SETTINGS_VERSION");
    MainQueue::drain();
}

// Run by the test above in a process of its own, reading the records as the application does.
TEST(ChildProcess, ReadsThePopupsChoices) {
    CHILD_PROCESS_ONLY();
    auto entry = TranslationOverrides::emails().lookup("mid-cross");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->mode, Mode::never);
    auto rule = TranslationOverrides::senders().lookup("ann@example.org");
    ASSERT_TRUE(rule);
    EXPECT_EQ(rule->mode, Mode::always);
    auto stored = TranslationSettings::load(*TranslationSettings::sharedDefaults());
    EXPECT_EQ(stored.mode("it"), LanguageMode::never);
    EXPECT_EQ(std::to_string(stored.version), getenv("TOLVANE_TEST_SETTINGS_VERSION"));
}

// "Copied" is the view's word for a true answer here.
TEST_F(OptionsModelTest, CopyReportsWhetherTheClipboardTookTheText) {
    auto m = model({{"key", "k1"}, {"plan", "translate:es"}});
    EXPECT_TRUE(m->copyDiagnostics());
    EXPECT_EQ(clipboard, m->detailsText());
    // The details are the message details report of the same record.
    EXPECT_EQ(m->detailsText(), MessageDetailsViewController::report(
                                    record({{"key", "k1"}, {"plan", "translate:es"}})));
    EXPECT_NE(m->detailsText().find("translate:es"), std::string::npos);
    clipboardTakes = false;
    EXPECT_FALSE(m->copyDiagnostics());
}

}  // namespace
}  // namespace tolvane
