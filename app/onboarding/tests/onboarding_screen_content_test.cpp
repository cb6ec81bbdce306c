/*
 * Tests the functions that turn onboarding values into what the screens show: sample messages,
 * titles, symbols, button texts and flags for what is enabled or visible. No widget is created;
 * plain values go in and the returned ones are compared, often row by row from a table. Many of
 * these functions choose between several conditions that can hold at once, so the tables also fix
 * which condition wins.
 */
#include <gtest/gtest.h>

#include "app/onboarding/download_strip_model.h"
#include "app/onboarding/languages_screen_model.h"
#include "app/onboarding/mail_setup_content.h"
#include "app/onboarding/onboarding_texts.h"
#include "app/onboarding/onboarding_view_model.h"
#include "app/onboarding/proof_screen_model.h"
#include "app/onboarding/sample_text.h"
#include "app/onboarding/welcome_screen_model.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace {

// Expected sentences are built with the same lookup of language names as the settings use, so the
// tests fix the wording around a name and not the name itself.
std::string name(const std::string& code) {
    return TranslationSettings::displayName(code);
}

TEST(SampleTextTest, TenLanguagesAndEnglishForAnyOther) {
    EXPECT_EQ(SampleText::table().size(), 10u);
    EXPECT_EQ(SampleText::email("es").subject, "Reunión de padres el jueves");
    // A regional code finds the sample of its language, so pt-BR gets the Portuguese message. A
    // code without a sample, and the empty code, get the English one. A caller therefore cannot
    // tell from the message alone whether the language has a sample of its own.
    EXPECT_EQ(SampleText::email("pt-BR").subject, "Reunião de pais na quinta-feira");
    EXPECT_EQ(SampleText::email("ko"), SampleText::email("en"));
    EXPECT_EQ(SampleText::email(""), SampleText::email("en"));
}

TEST(WelcomeScreenModelTest, SampleSource) {
    // The source is the first suggestion that has a sample, differs from the base and can be
    // translated into it. For {"ko", "de", "fr"} into English the first two fall out and fr is
    // taken. If no suggestion fits, Spanish is tried and then French, which is why the base es
    // gives fr. If that fails as well, the result is empty.
    const struct {
        std::string base;
        std::vector<std::string> suggestions;
        std::optional<std::string> source;
    } cases[] = {
        {"es", {}, "fr"},
        {"en", {}, "es"},
        {"en", {"ko", "de", "fr"}, "fr"},  // no sample in Korean; German never reaches English
        {"pt-BR", {"pt", "it"}, "it"},     // the base normalises to "pt"
        {"es-ES", {"es"}, "fr"},           // only the base itself was suggested
        {"en", {"DE"}, "es"},              // suggestions are compared as they stand
        {"fr", {"fr", "fr", "ja"}, "es"},  // Japanese does not reach French
        // Nothing with a sample reaches Russian: no translation is shown rather than a false one.
        {"ru", {"es"}, std::nullopt},
        {"de", {}, std::nullopt},
    };
    // Only the base is printed on a failure, and "en" stands in several rows, so compare the
    // expected source too when looking for the row.
    for (const auto& c : cases) {
        EXPECT_EQ(WelcomeScreenModel::sampleSource(c.base, c.suggestions), c.source) << c.base;
    }
}

TEST(WelcomeScreenModelTest, CardSides) {
    // The last argument chooses the side of the card. The untranslated side shows the stored
    // sample of the source, here Spanish, under the plain language name.
    const auto foreign = WelcomeScreenModel::card("es", "en", false);
    EXPECT_EQ(foreign.symbol, "character.bubble");
    EXPECT_EQ(foreign.caption, name("es"));
    EXPECT_EQ(foreign.subject, SampleText::email("es").subject);
    EXPECT_EQ(foreign.body, SampleText::email("es").body);

    // The translated side shows the stored sample of the base language, so its subject is the
    // English one, while the caption still names the source.
    const auto translated = WelcomeScreenModel::card("es", "en", true);
    EXPECT_EQ(translated.symbol, "character.bubble.fill");
    EXPECT_EQ(translated.caption, "Translated from " + name("es"));
    EXPECT_EQ(translated.subject, SampleText::email("en").subject);

    // A base without a sample shows the English message under the source's name.
    const auto korean = WelcomeScreenModel::card("fr", "ko", true);
    EXPECT_EQ(korean.subject, SampleText::email("en").subject);
    EXPECT_EQ(korean.caption, "Translated from " + name("fr"));
}

TEST(WelcomeScreenModelTest, PickerHoldsTheBaseUntilChoicesAreLoaded) {
    // Without choices the list would be empty and the picker could not show the current language,
    // so the base stands in as the one entry.
    EXPECT_EQ(WelcomeScreenModel::pickerEntries({}, "de"), std::vector<std::string>{"de"});
    // Loaded choices are taken as they are: the base "de" is not added to them, even though it is
    // missing from the list.
    EXPECT_EQ(WelcomeScreenModel::pickerEntries({"en", "fr"}, "de"),
              (std::vector<std::string>{"en", "fr"}));
}

TEST(OnboardingTextsTest, PlatformNamesBecomeTheLinuxTruth) {
    // Text is written with the names of the other platform and rewritten on lookup: "this Mac"
    // becomes "this computer" and the shortcut becomes Ctrl+Q. A text with nothing to replace,
    // such as "Open Mail", comes back unchanged.
    EXPECT_EQ(OnboardingTexts::localized("Translated on this Mac. Your emails never leave it."),
              "Translated on this computer. Your emails never leave it.");
    EXPECT_EQ(OnboardingTexts::localized("Quit Mail with ⌘Q, then open it again."),
              "Quit Mail with Ctrl+Q, then open it again.");
    EXPECT_EQ(OnboardingTexts::localized("Open Mail"), "Open Mail");
    // Placeholders are filled from left to right, and %lld takes its number as text like the
    // others. A placeholder without an argument becomes empty, so one argument for two places
    // gives "a and " and not an error.
    EXPECT_EQ(OnboardingTexts::format("%@ and %@ (%lld)", {"a", "b", "3"}), "a and b (3)");
    EXPECT_EQ(OnboardingTexts::format("%@ and %@", {"a"}), "a and ");
    const auto note = LanguagesScreenModel::downloadNote("en");
    // The rewriting must also reach the longer texts built by the screen models, not just direct
    // lookups.
    EXPECT_EQ(note.find("macOS"), std::string::npos);
    EXPECT_NE(note.find("lists " + name("en") + "; that's expected."), std::string::npos);
}

TEST(LanguagesScreenModelTest, ButtonAndToggleFollowPendingDownloads) {
    // Two counts steer the screen. The pending count decides the title, the notify toggle and the
    // download note; the selected count decides the mode rows and, together with a running
    // confirmation, whether the button can be pressed. With 2 selected and 0 pending the button
    // says "Continue" and stays enabled, but the toggle is off.
    const struct {
        size_t selected;
        size_t pending;
        bool confirming;
        std::string title;
        bool enabled;
        bool notify;
        bool modeRows;
    } cases[] = {
        {2, 2, false, "Download 2 and Continue", true, true, true},
        {2, 0, false, "Continue", true, false, true},
        {1, 1, true, "Download 1 and Continue", false, true, true},
        {0, 0, false, "Continue", false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LanguagesScreenModel::continueTitle(c.pending), c.title);
        EXPECT_EQ(LanguagesScreenModel::continueEnabled(c.selected, c.confirming), c.enabled);
        EXPECT_EQ(LanguagesScreenModel::notifyEnabled(c.pending), c.notify);
        // The note is expected wherever the toggle is enabled: both depend on there being
        // something to download, so they share one column.
        EXPECT_EQ(LanguagesScreenModel::showsDownloadNote(c.pending), c.notify);
        EXPECT_EQ(LanguagesScreenModel::showsModeRows(c.selected), c.modeRows);
    }
}

TEST(LanguagesScreenModelTest, ChipsAndHeading) {
    EXPECT_EQ(LanguagesScreenModel::chip("fr", true, true),
              (LanguagesScreenModel::Chip{name("fr"), "checkmark.circle.fill", "Downloaded"}));
    // A caption that does not apply is an empty string, not a missing value.
    EXPECT_EQ(LanguagesScreenModel::chip("fr", false, false),
              (LanguagesScreenModel::Chip{name("fr"), "circle", ""}));
    // The base language is named twice, as the target of the translation and as the language whose
    // emails are left alone.
    EXPECT_EQ(LanguagesScreenModel::explanation("en"),
              "Tolvane translates them into " + name("en") +
                  ", automatically or when you ask. Emails already in " + name("en") +
                  " are never touched.");
}

TEST(MailSetupContentTest, ChecklistTicks) {
    using Watch = MailSetupContent::Watch;
    // Each step shows its number until it is done and a tick afterwards. A running mail client
    // completes the first step; a connection completes all three, so the ticks cannot contradict
    // each other when the connection is seen first.
    const struct {
        Watch watch;
        std::vector<std::string> symbols;
    } cases[] = {
        {Watch{}, {"1.circle", "2.circle", "3.circle"}},
        {Watch{.mailIsRunning = true}, {"checkmark.circle.fill", "2.circle", "3.circle"}},
        // Seen by the extension while the mail client is reported as not running.
        {Watch{.connected = true},
         {"checkmark.circle.fill", "checkmark.circle.fill", "checkmark.circle.fill"}},
    };
    for (const auto& c : cases) {
        const auto steps = MailSetupContent::checklist(c.watch);
        ASSERT_EQ(steps.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(steps[i].symbol, c.symbols[i]) << i;
            // The flag is derived from the expected symbol, so a step that is ticked but not
            // marked done, or the reverse, fails here.
            EXPECT_EQ(steps[i].done, c.symbols[i] == "checkmark.circle.fill");
        }
    }
    const auto steps = MailSetupContent::checklist({});
    EXPECT_EQ(steps[0].text, "Open Mail.");
    EXPECT_EQ(steps[1].text, "In Mail, choose Mail → Settings, click Extensions and tick Tolvane.");
    EXPECT_EQ(steps[2].text, "Click any email.");
}

TEST(MailSetupContentTest, HintTexts) {
    using Hint = MailSetupContent::Hint;
    using Action = MailSetupContent::HintAction;
    const std::string restart =
        "Still nothing? Mail sometimes needs a restart after an extension is turned on.";
    // The rows fix the order of precedence. A connection wins over any hint, as the first row
    // shows with restartMail still set. Without a hint the neutral text appears. With restartMail
    // the text stays the same and only the action changes: button, spinner or manual instruction.
    // Members left out of a row keep their defaults.
    const struct {
        MailSetupContent::Watch watch;
        std::string text;
        Action action;
        std::string actionText;
    } cases[] = {
        {{.mailIsRunning = true, .connected = true, .hint = Hint::restartMail},
         "Tolvane is connected to Mail.",
         Action::none,
         ""},
        {{.mailIsRunning = true}, "This ticks itself as you go.", Action::none, ""},
        {{.mailIsRunning = true, .hint = Hint::clickEmail},
         "Tolvane starts when Mail shows an email. Click any email in your inbox.",
         Action::none,
         ""},
        {{.mailIsRunning = true, .hint = Hint::restartMail},
         restart,
         Action::restartButton,
         "Quit and Reopen Mail"},
        {{.mailIsRunning = true, .hint = Hint::restartMail, .restartingMail = true},
         restart,
         Action::restartingSpinner,
         "Restarting Mail…"},
        {{.mailIsRunning = true, .hint = Hint::restartMail, .restartNeedsUser = true},
         restart,
         Action::manualInstruction,
         "Quit Mail with Ctrl+Q, then open it again."},
        // A restart in progress wins over an earlier failure.
        {{.hint = Hint::restartMail, .restartingMail = true, .restartNeedsUser = true},
         restart,
         Action::restartingSpinner,
         "Restarting Mail…"},
    };
    for (const auto& c : cases) {
        const auto hint = MailSetupContent::hint(c.watch);
        EXPECT_EQ(hint.text, c.text);
        // The hint passes the connection on, so a view can style the line without looking at the
        // watch again.
        EXPECT_EQ(hint.connected, c.watch.connected);
        EXPECT_EQ(hint.action, c.action) << c.text;
        EXPECT_EQ(hint.actionText, c.actionText);
    }
}

TEST(MailSetupContentTest, MailScreenAndPanelButtons) {
    // The main button has three stages. With the client closed it opens the client, with the
    // client running it offers the steps beside it, and once connected it continues.
    const auto closed = MailSetupContent::mailScreen({});
    EXPECT_EQ(closed.symbol, "envelope.badge");
    EXPECT_EQ(closed.title, "Turn on Tolvane in Mail");
    EXPECT_FALSE(closed.explanation.empty());
    EXPECT_EQ(closed.mainButton, "Open Mail");
    EXPECT_TRUE(closed.showsFinishLater);
    EXPECT_FALSE(MailSetupContent::panelShowsContinue({}));

    EXPECT_EQ(MailSetupContent::mailScreen({.mailIsRunning = true}).mainButton,
              "Show Steps Beside Mail");

    const MailSetupContent::Watch connected{.mailIsRunning = true, .connected = true};
    const auto on = MailSetupContent::mailScreen(connected);
    EXPECT_EQ(on.symbol, "checkmark.seal.fill");
    EXPECT_EQ(on.title, "Tolvane is on in Mail");
    // An empty explanation is the sign that there is nothing left to explain; finishing later is
    // withdrawn in the same state.
    EXPECT_TRUE(on.explanation.empty());
    EXPECT_EQ(on.mainButton, "Continue");
    EXPECT_FALSE(on.showsFinishLater);
    EXPECT_TRUE(MailSetupContent::panelShowsContinue(connected));
}

TEST(DownloadStripModelTest, ButtonsAndSpinner) {
    using S = LanguageDownloads::Status;
    // The buttons follow the order of these codes, not the order of the map, which sorts its keys.
    const std::vector<std::string> codes = {"fr", "de", "it", "pt", "nl", "ru", "ja"};
    const std::map<std::string, S> statuses = {
        {"fr", S::notDownloaded}, {"de", S::notDownloaded}, {"it", S::checking},
        {"pt", S::ready},         {"nl", S::unsupported},   {"ru", S::downloading},
    };
    // fr is stalled and not downloaded: one button, "Retry"; ja has no status and no stall.
    const auto buttons = DownloadStripModel::buttons(codes, statuses, {"fr", "pt"});
    // Of seven languages three get a button: fr and pt because they are stalled, de because it is
    // not downloaded. A stall outranks the status, so pt gets "Retry" although it is ready. The
    // checking, unsupported and downloading ones get none. The count must hold before the entries
    // are indexed.
    ASSERT_EQ(buttons.size(), 3u);
    EXPECT_EQ(buttons[0], (DownloadStripModel::Button{"fr", "Retry " + name("fr")}));
    EXPECT_EQ(buttons[1], (DownloadStripModel::Button{"de", "Download " + name("de")}));
    EXPECT_EQ(buttons[2], (DownloadStripModel::Button{"pt", "Retry " + name("pt")}));

    EXPECT_TRUE(DownloadStripModel::showsSpinner(codes, statuses));
    // A download that was merely requested is already enough for the spinner.
    EXPECT_TRUE(DownloadStripModel::showsSpinner({"x"}, {{"x", S::requested}}));
    // A ready language and one that is not downloaded are both at rest, so nothing spins.
    EXPECT_FALSE(DownloadStripModel::showsSpinner({"pt", "fr"}, statuses));
    // Only the strip's own codes count.
    EXPECT_FALSE(DownloadStripModel::showsSpinner({"pt"}, {{"pt", S::ready}, {"x", S::requested}}));
    EXPECT_TRUE(DownloadStripModel::buttons({"pt"}, {{"pt", S::ready}}, {}).empty());
}

using Proof = ProofScreenModel::Proof;
using Action = ProofScreenModel::Action;

TEST(ProofScreenModelTest, ScreenStates) {
    const std::string generic =
        "Open any email in one of your languages: it appears translated, or with a Translate "
        "button for languages set to When I ask.";
    const std::string worked =
        "Emails in languages set to Always translate now arrive translated, with this banner on "
        "top. Languages set to When I ask get a Translate button.";
    // The rows follow a fixed order: the connection first, then the ready or pending language,
    // then the translation seen. The banner names the translated language if it is known,
    // otherwise the ready one, otherwise there is none. Skipping is offered just where the main
    // button opens a sample, since the other buttons already lead onwards or close.
    const struct {
        const char* label;
        Proof proof;
        std::string title;
        std::vector<ProofScreenModel::StatusRow> rows;
        std::optional<std::string> banner;
        std::string explanation;
        std::string button;
        // Different titles can share an action: "Finish" and "Continue" both advance to the done
        // step.
        Action action;
        bool skip;
    } cases[] = {
        {"nothing ready",
         {},
         "See it work",
         {{"Connected to Mail", true}},
         std::nullopt,
         generic,
         "Finish",
         Action::advanceToDone,
         false},
        {"ready",
         {.ready = "es"},
         "See it work",
         {{"Connected to Mail", true}, {name("es") + " is ready", true}},
         name("es"),
         "Tolvane opens a short email in " + name("es") +
             " in Mail. It appears translated, with this banner on top.",
         "Open Sample Email",
         Action::openSample,
         true},
        {"ready when asked, opened",
         {.ready = "es", .readyIsOnRequest = true, .sampleOpened = true},
         "See it work",
         {{"Connected to Mail", true}, {name("es") + " is ready", true}},
         name("es"),
         "Tolvane opens a short email in " + name("es") + " in Mail. You chose When I ask for " +
             name("es") +
             ": click Translate on its banner, or Tolvane's icon at the top of the email.",
         "Open It Again",
         Action::openSample,
         true},
        {"pending",
         {.pending = "fr"},
         "See it work",
         {{"Connected to Mail", true}, {name("fr") + " is still downloading", false}},
         std::nullopt,
         name("fr") +
             " usually takes a few minutes. You can close this window: you'll get a "
             "notification when it's ready, and emails in " +
             name("fr") + " are translated from then on.",
         "Close and Notify Me",
         Action::finishLater,
         false},
        {"worked without a language",
         {.worked = true},
         "It works",
         {{"Connected to Mail", true}, {"Tolvane translated an email", true}},
         std::nullopt,
         worked,
         "Continue",
         Action::advanceToDone,
         false},
        {"worked language wins the banner",
         {.worked = true, .workedLanguage = "de", .ready = "es"},
         "It works",
         {{"Connected to Mail", true},
          {name("es") + " is ready", true},
          {"Tolvane translated " + name("de"), true}},
         name("de"),
         worked,
         "Continue",
         Action::advanceToDone,
         false},
        {"worked without a language, ready sample",
         {.worked = true, .ready = "es"},
         "It works",
         {{"Connected to Mail", true},
          {name("es") + " is ready", true},
          {"Tolvane translated an email", true}},
         name("es"),
         worked,
         "Continue",
         Action::advanceToDone,
         false},
    };
    // The title alone changes with the proof: "It works" once a translation was seen, even if no
    // language is known for it.
    for (const auto& c : cases) {
        const auto screen = ProofScreenModel::screen(c.proof);
        EXPECT_EQ(screen.title, c.title) << c.label;
        EXPECT_EQ(screen.rows, c.rows) << c.label;
        EXPECT_EQ(screen.bannerLanguage, c.banner) << c.label;
        EXPECT_EQ(screen.explanation, c.explanation) << c.label;
        EXPECT_EQ(screen.mainButton, c.button) << c.label;
        EXPECT_EQ(screen.mainAction, c.action) << c.label;
        EXPECT_EQ(screen.showsSkip, c.skip) << c.label;
    }
}

TEST(ProofScreenModelTest, PanelStates) {
    // The default value stands for a proof with no language ready or pending and nothing
    // translated. The panel then gives general advice and offers just the way back.
    const auto nothing = ProofScreenModel::panel({});
    EXPECT_EQ(nothing.headline, "See it work");
    EXPECT_EQ(nothing.text, "Open any email in one of your languages to see Tolvane at work.");
    EXPECT_TRUE(nothing.showsBackToTolvane);
    EXPECT_FALSE(nothing.showsOpenSample || nothing.showsWaiting || nothing.showsFinishSetup);

    const auto ready = ProofScreenModel::panel({.ready = "es"});
    EXPECT_EQ(ready.text, "Open a short email in " + name("es") + ". Mail shows it translated.");
    EXPECT_TRUE(ready.showsOpenSample);
    EXPECT_FALSE(ready.showsWaiting);

    // Opening the sample swaps the button for the waiting line. The slow hint stays empty until
    // sampleSlow is set too, and an empty hint means that none is shown.
    const auto waiting = ProofScreenModel::panel({.ready = "es", .sampleOpened = true});
    EXPECT_TRUE(waiting.showsWaiting);
    EXPECT_FALSE(waiting.showsOpenSample);
    EXPECT_TRUE(waiting.slowHint.empty());
    const auto slow =
        ProofScreenModel::panel({.ready = "es", .sampleOpened = true, .sampleSlow = true});
    EXPECT_EQ(slow.slowHint, "Nothing yet? Click the sample email in Mail, or open it again.");

    EXPECT_EQ(ProofScreenModel::panel({.pending = "fr"}).text,
              name("fr") + " is still downloading. You'll get a notification when it's ready.");

    const auto worked = ProofScreenModel::panel({.worked = true, .workedLanguage = "es"});
    EXPECT_EQ(worked.headline, "It works");
    EXPECT_EQ(worked.text, "Tolvane translated the sample from " + name("es") +
                               ". The banner at the top of the email shows it, and Options "
                               "changes it.");
    EXPECT_TRUE(worked.showsFinishSetup);
    // Finishing the setup takes the place of going back, so the panel does not offer both.
    EXPECT_FALSE(worked.showsBackToTolvane);
    // Without a known language the words "from" and the name are left out together, so the
    // sentence stays whole.
    EXPECT_EQ(ProofScreenModel::panel({.worked = true}).text,
              "Tolvane translated the sample. The banner at the top of the email shows it, and "
              "Options changes it.");
}

TEST(ProofScreenModelTest, DoneFactsAndBanner) {
    const auto facts = ProofScreenModel::doneFacts();
    // The three facts are told apart by position, and the done screen numbers its labels the same
    // way, so a change of order shows in both.
    ASSERT_EQ(facts.size(), 3u);
    EXPECT_EQ(facts[0].symbol, "character.bubble");
    EXPECT_EQ(facts[1].symbol, "slider.horizontal.3");
    EXPECT_EQ(facts[2].symbol, "lock.shield");
    EXPECT_EQ(facts[2].detail,
              "Everything is translated on this computer. Your emails never leave it.");
    // Takes a name ready for display, not a language code.
    EXPECT_EQ(ProofScreenModel::bannerText("Spanish"), "Translated from Spanish");
    // The accessible name repeats the banner text and also tells of the Options button, which the
    // preview otherwise conveys by sight.
    EXPECT_EQ(ProofScreenModel::bannerAccessibleName("Spanish"),
              "Preview of the banner: Translated from Spanish, with an Options button");
}

TEST(OnboardingViewModelTest, DownloadStripOnlyUnderMailAndProofWithRequests) {
    using Step = OnboardingState::Step;
    // Both conditions are needed: the step must be mail or proof, and at least one language must
    // have been requested. The same request of fr is therefore shown at the mail step and not at
    // the done step.
    const struct {
        Step step;
        std::vector<std::string> requested;
        bool shown;
    } cases[] = {
        {Step::welcome, {"fr"}, false}, {Step::languages, {"fr"}, false},
        {Step::mail, {"fr"}, true},     {Step::proof, {"fr", "de"}, true},
        {Step::done, {"fr"}, false},    {Step::mail, {}, false},
        {Step::proof, {}, false},
    };
    for (const auto& c : cases) {
        // The step and the number of requests together identify the failing row.
        EXPECT_EQ(OnboardingViewModel::showsDownloadStrip(c.step, c.requested), c.shown)
            << OnboardingState::rawValue(c.step) << " " << c.requested.size();
    }
}

}  // namespace
}  // namespace tolvane
