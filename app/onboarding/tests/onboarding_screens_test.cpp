/*
 * Drives the onboarding widgets against a scripted flow. A test sets values on the flow, publishes
 * them and reads texts, visibility and buttons by object name; clicks come back as recorded calls
 * such as "advance proof". The settings store is a real one over a file in a temporary home, so
 * refused reads and writes are produced with the file system itself. Work that is queued reaches
 * the widgets through settle(), which must run before such results are read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/onboarding/languages_screen.h"
#include "app/onboarding/mail_setup_views.h"
#include "app/onboarding/onboarding_view.h"
#include "app/onboarding/proof_views.h"
#include "app/onboarding/sample_email_card.h"
#include "app/onboarding/tests/scripted_flow.h"
#include "app/onboarding/welcome_screen.h"
#include "app/settings/add_language_model.h"
#include "app/settings/translation_settings_store.h"
#include "app/setup/download_status_line.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/testing/file_size_limit.h"
#include "platform/foundation/testing/temp_home.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace {

using Step = OnboardingState::Step;
using Status = LanguageDownloads::Status;
using test_support::ScriptedFlow;

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// Gives each test its own home directory, settings file, store, clock and flow, so nothing saved
// by one test is seen by another.
class OnboardingScreensTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Qt needs the application object before the first widget is constructed.
        test_support::ensureOffscreenApplication();
        shared_ = UserDefaults::atPath(home_.dataHome() / "shared.json");
        TranslationSettings settings = TranslationSettings::defaultValue();
        settings.baseLanguage = "en";
        // Saved before the store is created, so that the store starts with English as the base
        // language.
        TranslationSettings::save(settings, *shared_);
        TranslationSettingsStore::Services services;
        services.clock = clock_;
        services.readStorage = false;
        // Takes the question and never answers it, so no availability result arrives in the middle
        // of a test.
        services.askAvailability = [](auto, bool, auto) {};
        store_ = std::make_unique<TranslationSettingsStore>(shared_, std::move(services));
    }
    // Events and main queue tasks can each produce more of the other, so several rounds are made.
    // Deferred deletions are sent explicitly because processEvents does not carry them out here;
    // otherwise a lookup by name could still find a widget that is due to go.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            MainQueue::drain();
        }
    }
    // A missing child is recorded as a failure with its name and returned as null, since a
    // function with a result cannot use ASSERT. The two helpers below turn that null into an empty
    // text or "not shown".
    template <typename T = QWidget>
    static T* child(const QWidget& parent, const char* name) {
        auto* found = parent.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    static QString text(const QWidget& parent, const char* name) {
        auto* label = child<QLabel>(parent, name);
        return label ? label->text() : QString();
    }
    // Shown within its window (the window itself need not be on screen).
    static bool shown(const QWidget& parent, const char* name) {
        // isHidden looks at the widget's own state and not at its ancestors, so this also works in
        // the tests that never show their window. A child inside a hidden container still counts
        // as shown.
        auto* widget = child(parent, name);
        return widget && !widget->isHidden();
    }

    // The order of the members matters. Destruction runs backwards, so the home outlives the
    // defaults and the store that use its file, and the clock must exist before the flow is built
    // with it.
    test_support::TemporaryHome home_;
    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    std::shared_ptr<UserDefaults> shared_;
    std::unique_ptr<TranslationSettingsStore> store_;
    ScriptedFlow flow_{clock_};
};

TEST_F(OnboardingScreensTest, MailScreenFollowsTheWatch) {
    MailScreen screen(flow_);
    screen.show();
    settle();
    // Showing the screen is enough to start the polling; nothing has been clicked yet.
    EXPECT_TRUE(flow_.called("startPolling"));
    EXPECT_EQ(text(screen, "mailScreenTitle"), "Turn on Tolvane in Mail");
    EXPECT_TRUE(shown(screen, "mailScreenExplanation"));
    auto* main = child<QPushButton>(screen, "mailScreenMainButton");
    EXPECT_EQ(main->text(), "Open Mail");
    EXPECT_TRUE(main->isDefault());
    main->click();
    EXPECT_TRUE(flow_.called("openMail"));

    // Nothing reaches the widgets until publish(). The button pointer stays valid across it,
    // because the same button is given a new title.
    flow_.watch.mailIsRunning = true;
    flow_.publish();
    EXPECT_EQ(main->text(), "Show Steps Beside Mail");
    // The symbol is read from a property of the label, so the test need not compare pictures.
    EXPECT_EQ(child<QLabel>(screen, "mailChecklistIcon1")->property("symbol"),
              "checkmark.circle.fill");
    EXPECT_EQ(child<QLabel>(screen, "mailChecklistIcon2")->property("symbol"), "2.circle");

    child<QPushButton>(screen, "finishLaterButton")->click();
    EXPECT_TRUE(flow_.called("finish later"));

    flow_.watch.connected = true;
    flow_.publish();
    EXPECT_EQ(text(screen, "mailScreenTitle"), "Tolvane is on in Mail");
    EXPECT_EQ(child<QLabel>(screen, "mailScreenSymbol")->property("symbol"), "checkmark.seal.fill");
    EXPECT_FALSE(shown(screen, "mailScreenExplanation"));
    EXPECT_FALSE(shown(screen, "finishLaterButton"));
    EXPECT_EQ(text(screen, "mailHintText"), "Tolvane is connected to Mail.");
    EXPECT_EQ(main->text(), "Continue");
    // The button that first opened the mail client now advances: what a click does follows the
    // watch at that moment, together with the title.
    main->click();
    EXPECT_TRUE(flow_.called("advance proof"));
}

TEST_F(OnboardingScreensTest, HintOffersTheRestartThenItsProgressThenTheManualWay) {
    // The view is never shown in this test; publishing alone brings its children up to date.
    MailHintView hint(flow_);
    flow_.watch = {.mailIsRunning = true, .hint = MailSetupContent::Hint::clickEmail};
    flow_.publish();
    EXPECT_FALSE(shown(hint, "quitAndReopenMailButton"));

    flow_.watch.hint = MailSetupContent::Hint::restartMail;
    flow_.publish();
    auto* restart = child<QPushButton>(hint, "quitAndReopenMailButton");
    EXPECT_TRUE(shown(hint, "quitAndReopenMailButton"));
    restart->click();
    EXPECT_TRUE(flow_.called("restartMail"));

    // While the restart runs the button gives way to the progress row, so it cannot be started a
    // second time.
    flow_.watch.restartingMail = true;
    flow_.publish();
    EXPECT_FALSE(shown(hint, "quitAndReopenMailButton"));
    EXPECT_TRUE(shown(hint, "mailHintRestarting"));
    EXPECT_EQ(text(hint, "mailHintRestartingText"), "Restarting Mail…");

    flow_.watch.restartingMail = false;
    // The restart has ended without success, so neither progress nor button remains and the
    // instruction takes their place.
    flow_.watch.restartNeedsUser = true;
    flow_.publish();
    EXPECT_FALSE(shown(hint, "mailHintRestarting"));
    EXPECT_FALSE(shown(hint, "quitAndReopenMailButton"));
    EXPECT_EQ(text(hint, "mailHintInstruction"), "Quit Mail with Ctrl+Q, then open it again.");
}

TEST_F(OnboardingScreensTest, PanelContentBeforeAndAtTheProofStep) {
    // Counts calls of the callback given to the panel. Both back buttons, the one among the setup
    // steps and the one in the proof content, must reach it, hence 1 and later 2.
    int closed = 0;
    flow_.stateValue.step = Step::mail;
    flow_.watch.mailIsRunning = true;
    MailPanelView panel(flow_, flow_.downloads(), [&] { ++closed; });
    panel.show();
    settle();
    EXPECT_TRUE(flow_.called("startPolling"));
    EXPECT_EQ(text(panel, "mailPanelHeader"), "Turn on Tolvane in Mail");
    EXPECT_EQ(child<QLabel>(panel, "mailChecklistIcon1")->property("symbol"),
              "checkmark.circle.fill");
    EXPECT_FALSE(shown(panel, "mailPanelStatusLine"));  // no languages requested
    EXPECT_FALSE(shown(panel, "mailPanelContinueButton"));
    child<QPushButton>(panel, "backToTolvaneButton")->click();
    EXPECT_EQ(closed, 1);

    flow_.stateValue.requestedLanguages = {"fr"};
    flow_.downloads().setStatusForTesting("fr", Status::downloading);
    flow_.watch.connected = true;
    flow_.publish();
    EXPECT_TRUE(shown(panel, "mailPanelStatusLine"));
    // The expected line comes from the shared function, so this checks that the panel uses it for
    // the requested languages and not how it is worded.
    EXPECT_EQ(text(panel, "mailPanelStatusLine"),
              qt(downloadStatusLine(flow_.downloads(), {"fr"})));
    auto* next = child<QPushButton>(panel, "mailPanelContinueButton");
    EXPECT_TRUE(shown(panel, "mailPanelContinueButton"));
    next->click();
    EXPECT_TRUE(flow_.called("advance proof"));

    // At the proof step: the proof content alone.
    flow_.stateValue.step = Step::proof;
    // The step is set by hand, since the scripted flow has so far just been asked to advance.
    flow_.publish();
    EXPECT_FALSE(shown(panel, "mailPanelSetup"));
    EXPECT_TRUE(shown(panel, "proofPanelContent"));
    EXPECT_EQ(text(panel, "proofPanelHeadline"), "See it work");
    child<QPushButton>(panel, "proofPanelBackButton")->click();
    EXPECT_EQ(closed, 2);
}

// The panel is the size its content asks for; its status line then has the height of all its
// wrapped lines, so none is cut at the top or the bottom.
TEST_F(OnboardingScreensTest, PanelStatusLineShowsEveryLineWhole) {
    flow_.stateValue.step = Step::mail;
    flow_.watch.mailIsRunning = true;
    flow_.stateValue.requestedLanguages = {"es", "fr", "pt", "ca", "it", "gl", "ro", "oc"};
    // Paired with the languages by position, so both lists need eight entries. The mix of four
    // statuses makes the line long enough to wrap.
    const Status statuses[] = {Status::ready,         Status::downloading,  Status::requested,
                               Status::notDownloaded, Status::downloading,  Status::requested,
                               Status::requested,     Status::notDownloaded};
    for (size_t i = 0; i < flow_.stateValue.requestedLanguages.size(); ++i) {
        flow_.downloads().setStatusForTesting(flow_.stateValue.requestedLanguages[i], statuses[i]);
    }
    MailPanelView panel(flow_, flow_.downloads(), nullptr);
    panel.show();
    flow_.publish();
    settle();
    // Gives the panel the size it asks for; a larger window could hide a wrong height of the
    // label.
    panel.adjustSize();
    settle();
    auto* line = child<QLabel>(panel, "mailPanelStatusLine");
    ASSERT_TRUE(line->isVisible());
    // Measures the text at the width the label really has. The height of 10000 is just a bound
    // that the text does not reach, so the result is the full wrapped height.
    const QRect needed = line->fontMetrics().boundingRect(
        QRect(0, 0, line->contentsRect().width(), 10000), Qt::TextWordWrap, line->text());
    // Guards the case itself: with fewer than three lines the checks below would prove little
    // about wrapping.
    EXPECT_GE(needed.height(), 3 * line->fontMetrics().lineSpacing()) << "a line that wraps";
    EXPECT_GE(line->contentsRect().height(), needed.height())
        << line->text().toStdString() << " " << line->width();
    EXPECT_GE(line->height(), line->heightForWidth(line->width()));
    // The label's lower edge is converted to the panel's coordinates, because a label of the right
    // height could still reach beyond the panel.
    EXPECT_LE(line->mapTo(&panel, QPoint(0, line->height())).y(), panel.height());
}

TEST_F(OnboardingScreensTest, ProofPanelShowsTheSlowHintOnlyAfterTheWait) {
    flow_.ready = "es";
    ProofPanelContent panel(flow_, flow_.downloads(), nullptr);
    EXPECT_TRUE(shown(panel, "proofPanelOpenSampleButton"));
    child<QPushButton>(panel, "proofPanelOpenSampleButton")->click();
    EXPECT_TRUE(flow_.called("openSample es"));

    // Having an opening time is what makes the panel wait. The clock is not moved afterwards:
    // whether the wait is slow is told by the flow and not worked out by the view.
    flow_.sampleOpenedAtValue = clock_->now();
    flow_.publish();
    EXPECT_FALSE(shown(panel, "proofPanelOpenSampleButton"));
    EXPECT_TRUE(shown(panel, "proofPanelWaiting"));
    EXPECT_FALSE(shown(panel, "proofPanelSlowHint"));
    EXPECT_FALSE(shown(panel, "proofPanelOpenAgainButton"));

    flow_.sampleSlowValue = true;
    flow_.publish();
    EXPECT_TRUE(shown(panel, "proofPanelSlowHint"));
    EXPECT_TRUE(shown(panel, "proofPanelOpenAgainButton"));

    // The proof replaces the waiting state although the sample is still marked as slow, so a
    // result wins over the hint.
    flow_.workedValue = true;
    flow_.workedLanguageValue = "es";
    flow_.publish();
    EXPECT_TRUE(shown(panel, "proofPanelSeal"));
    EXPECT_EQ(text(panel, "proofPanelHeadline"), "It works");
    EXPECT_FALSE(shown(panel, "proofPanelBackButton"));
    child<QPushButton>(panel, "finishSetupButton")->click();
    EXPECT_TRUE(flow_.called("advance done"));
}

TEST_F(OnboardingScreensTest, ProofScreenReadsTheReadyLanguagesModeAfresh) {
    TranslationSettings automatic = TranslationSettings::load(*shared_);
    automatic.setMode(TranslationSettings::LanguageMode::automatic, "es");
    // Written straight to the shared defaults and not through the store, as a change from
    // elsewhere would be.
    TranslationSettings::save(automatic, *shared_);
    flow_.ready = "es";
    ProofScreen screen(flow_, flow_.downloads(), shared_, clock_);
    screen.show();
    settle();
    EXPECT_TRUE(flow_.called("enterProof"));
    EXPECT_EQ(text(screen, "proofScreenTitle"), "See it work");
    // Index 0 is the row for the connection, so the language has index 1.
    EXPECT_EQ(text(screen, "proofStatusText1"),
              qt(TranslationSettings::displayName("es") + " is ready"));
    EXPECT_TRUE(shown(screen, "bannerPreview"));
    EXPECT_TRUE(text(screen, "proofScreenExplanation").endsWith("with this banner on top."));
    EXPECT_TRUE(shown(screen, "proofSkipButton"));
    auto* main = child<QPushButton>(screen, "proofScreenMainButton");
    EXPECT_EQ(main->text(), "Open Sample Email");
    main->click();
    EXPECT_TRUE(flow_.called("openSample es"));

    // Switched to "When I ask" elsewhere (the options popup writes the shared record).
    TranslationSettings settings = TranslationSettings::load(*shared_);
    settings.setMode(TranslationSettings::LanguageMode::onRequest, "es");
    TranslationSettings::save(settings, *shared_);
    flow_.sampleOpenedAtValue = clock_->now();
    // Publishing makes the screen read the mode again. Had it kept the mode from its construction,
    // the text would still promise an automatic translation.
    flow_.publish();
    EXPECT_TRUE(text(screen, "proofScreenExplanation").contains("You chose When I ask for"));
    EXPECT_EQ(main->text(), "Open It Again");

    // With no ready language and no translated language there is no name for the banner, so the
    // preview is hidden and the status row speaks of "an email".
    flow_.ready.reset();
    flow_.workedValue = true;
    flow_.publish();
    EXPECT_EQ(text(screen, "proofScreenTitle"), "It works");
    EXPECT_FALSE(shown(screen, "bannerPreview"));
    EXPECT_EQ(text(screen, "proofStatusText1"), "Tolvane translated an email");
    EXPECT_FALSE(shown(screen, "proofSkipButton"));
    EXPECT_EQ(main->text(), "Continue");
    main->click();
    EXPECT_TRUE(flow_.called("advance done"));
}

TEST_F(OnboardingScreensTest, ProofScreenWithAPendingDownloadClosesAndNotifies) {
    flow_.pending = "fr";
    ProofScreen screen(flow_, flow_.downloads(), shared_, clock_);
    auto* main = child<QPushButton>(screen, "proofScreenMainButton");
    EXPECT_EQ(main->text(), "Close and Notify Me");
    EXPECT_NE(child<QWidget>(screen, "proofStatusIcon1")->objectName(), QString());
    // Closing at this point is recorded as finishing later, the same call the mail screen makes,
    // and not as an advance to the done step.
    main->click();
    EXPECT_TRUE(flow_.called("finish later"));
}

TEST_F(OnboardingScreensTest, DoneScreenEndsTheFlow) {
    DoneScreen screen(flow_);
    EXPECT_EQ(text(screen, "doneScreenTitle"), "You're all set");
    EXPECT_EQ(text(screen, "doneFactDetail2"),
              "Everything is translated on this computer. Your emails never leave it.");
    child<QPushButton>(screen, "startUsingTolvaneButton")->click();
    // The last button uses the same call as finishing later, so the done screen has no separate
    // way of ending.
    EXPECT_TRUE(flow_.called("finish later"));
}

TEST_F(OnboardingScreensTest, WelcomeScreenStartsOnReturnAndSavesThePickedLanguage) {
    flow_.suggested = {"de", "it"};
    WelcomeScreen screen(flow_, *store_, clock_);
    screen.show();
    settle();
    auto* card = child<SampleEmailCard>(screen, "sampleEmailCard");
    EXPECT_EQ(card->source(), "it") << "German does not reach English";
    EXPECT_EQ(card->target(), "en");
    EXPECT_EQ(text(screen, "welcomePrivacy"),
              "Translated on this computer. Your emails never leave it.");
    // Before the store loaded its choices the picker holds only the base language.
    auto* picker = child<QComboBox>(screen, "translateIntoPicker");
    ASSERT_EQ(picker->count(), 1);
    EXPECT_EQ(picker->itemData(0).toString(), "en");

    // Return presses "Set Up · 2 Minutes", wherever the focus is.
    QApplication::setActiveWindow(&screen);
    child<QComboBox>(screen, "translateIntoPicker")->setFocus();
    QTest::keyClick(&screen, Qt::Key_Return);
    // The whole list is compared, so showing the screen must not have asked anything of the flow
    // before the key was pressed.
    EXPECT_EQ(flow_.calls, (std::vector<std::string>{"advance languages"}));
    child<QPushButton>(screen, "skipSetupButton")->click();
    EXPECT_TRUE(flow_.called("finish skipped"));

    store_->loadBaseLanguageOptions();
    settle();
    ASSERT_GT(picker->count(), 1);
    const int french = picker->findData("fr");
    ASSERT_GE(french, 0);
    picker->setCurrentIndex(french);
    // setCurrentIndex does not emit activated, which stands for a choice by the user, so the test
    // emits it to have the choice saved.
    emit picker->activated(french);
    settle();
    // Read back from the shared defaults as well as from the store, so a change held just in
    // memory would fail.
    EXPECT_EQ(TranslationSettings::load(*shared_).baseLanguage, "fr");
    EXPECT_EQ(store_->settings().baseLanguage, "fr");
    EXPECT_EQ(card->target(), "fr");
    // After a change of language the card is on its untranslated side, with the new language as
    // its target.
    EXPECT_FALSE(card->translated());
}

// A settings file that cannot be read is told on the welcome and languages steps in the settings
// window's words, and a choice the store refuses is said to be unsaved: the picker stays on the
// language the store has, and a refused confirmation leaves the step. A file that reads but cannot
// be written (a disk with no room) is told once a choice is refused, with its reason.
TEST_F(OnboardingScreensTest, ASettingsFileThatCannotBeReadIsToldAndARefusedChoiceIsSaidUnsaved) {
    // The remedy is a piece of the advice expected in the note. fullDisk marks the case in which
    // reading works and just the write is refused.
    struct Case {
        const char* name;
        bool damaged;
        const char* remedy;
        bool fullDisk = false;
    };
    const Case cases[] = {
        {"damaged", true, ".damaged"},
        {"refused by the system", false, "chmod 600"},
        // A file-size limit refuses the write: the remedy is the limit, not room on a disk.
        {"a file-size limit", false, "A limit on file sizes refuses a file that large", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = shared_->path();
        // The good file is set aside and later put back, so the cases can share one store.
        const auto kept = file.string() + ".kept";
        if (!c.fullDisk) {
            std::filesystem::rename(file, kept);
            if (c.damaged) {
                // An opening brace alone is not complete JSON, so the file can be opened but not
                // parsed.
                std::ofstream(file) << "{";
            } else {
                // A directory in place of the file makes reading it fail in the system, before any
                // parsing.
                std::filesystem::create_directory(file);
            }
        }
        // Has the store notice the changed file at once, before the screens are built on it.
        store_->syncTick();
        store_->loadBaseLanguageOptions();
        const std::string title =
            c.fullDisk ? "Tolvane couldn't save your change" : "Tolvane can't read its settings";

        WelcomeScreen welcome(flow_, *store_, clock_);
        welcome.show();
        settle();
        // A file that reads is not known to refuse writes until one is refused.
        ASSERT_EQ(shown(welcome, "settingsProblemNote"), !c.fullDisk);
        EXPECT_EQ(shown(welcome, "sampleEmailCard"), c.fullDisk)
            << "the note takes the sample's place";
        if (!c.fullDisk) {
            EXPECT_EQ(text(welcome, "settingsProblemTitle"), QString::fromStdString(title));
            EXPECT_TRUE(text(welcome, "settingsProblemBody").contains(c.remedy))
                << text(welcome, "settingsProblemBody").toStdString();
        }
        auto* picker = child<QComboBox>(welcome, "translateIntoPicker");
        const int french = picker->findData("fr");
        ASSERT_GE(french, 0);
        {
            // The limit holds just within this block. The save has to happen inside it, which is
            // why settle() is called here too; left in force it would also refuse later writes.
            std::optional<test_support::FileSizeLimit> full;
            if (c.fullDisk) full.emplace();
            picker->setCurrentIndex(french);
            emit picker->activated(french);
            settle();
        }
        // The refused choice is undone in the picker: it shows what the store holds and not what
        // was clicked.
        EXPECT_EQ(picker->currentData().toString(),
                  QString::fromStdString(store_->settings().baseLanguage));
        EXPECT_NE(store_->settings().baseLanguage, "fr");
        ASSERT_TRUE(shown(welcome, "settingsProblemNote"));
        EXPECT_FALSE(shown(welcome, "sampleEmailCard"));
        EXPECT_EQ(text(welcome, "settingsProblemTitle"),
                  QString::fromStdString("French wasn't saved. " + title));
        EXPECT_TRUE(text(welcome, "settingsProblemBody").contains(c.remedy))
            << text(welcome, "settingsProblemBody").toStdString();
        if (c.fullDisk) {
            // The system's own reason must reach the note as well as the advice.
            EXPECT_TRUE(text(welcome, "settingsProblemBody").contains("File too large"))
                << text(welcome, "settingsProblemBody").toStdString();
        }

        flow_.candidates = {"es"};
        flow_.selectedValue = {"es"};
        LanguagesScreen languages(flow_, *store_, flow_.downloads(), nullptr, "");
        languages.show();
        settle();
        ASSERT_TRUE(shown(languages, "settingsProblemNote"));
        child<QPushButton>(languages, "languagesContinueButton")->click();
        ASSERT_TRUE(flow_.pendingConfirmation);
        // The test plays the part of the confirmation and hands over the matching failure: the
        // status of the refused save for the size limit, and the status of the file in the other
        // cases.
        flow_.pendingConfirmation(c.fullDisk ? store_->settingsSaveStatus()
                                             : store_->settingsFileStatus());
        settle();
        EXPECT_EQ(text(languages, "settingsProblemTitle"),
                  QString::fromStdString("Your languages weren't saved. " + title));

        // Once the file reads (and can be written) again the notes go by themselves.
        if (!c.fullDisk) {
            // remove_all serves both cases, since the path now holds either a damaged file or a
            // directory.
            std::filesystem::remove_all(file);
            std::filesystem::rename(kept, file);
        }
        store_->syncTick();
        settle();
        // Both screens are still open, so the notes must go through the store's change alone,
        // without a new choice or a new screen.
        EXPECT_FALSE(shown(welcome, "settingsProblemNote"));
        EXPECT_TRUE(shown(welcome, "sampleEmailCard"));
        EXPECT_FALSE(shown(languages, "settingsProblemNote"));
        // The callback belongs to a screen that ends with this pass. Clearing it also keeps the
        // next pass from taking it for a new confirmation.
        flow_.pendingConfirmation = nullptr;
    }
}

// The picker is refilled only when its choices change: a store change elsewhere leaves an open
// popup alone. A base that no sample reaches shows no translated sample.
TEST_F(OnboardingScreensTest, WelcomePickerStaysUnderItsPopupAndTheSampleIsTrue) {
    WelcomeScreen screen(flow_, *store_, clock_);
    screen.show();
    store_->loadBaseLanguageOptions();
    settle();
    auto* picker = child<QComboBox>(screen, "translateIntoPicker");
    ASSERT_GT(picker->count(), 1);
    // Refilling the list would remove its rows first, so the count shows a rebuild even if the
    // entries end up the same.
    int removed = 0;
    QObject::connect(picker->model(), &QAbstractItemModel::rowsRemoved, &screen,
                     [&removed] { ++removed; });
    picker->showPopup();
    // Changes a setting that has no part in the choices, but still makes the store announce a
    // change.
    store_->update([](TranslationSettings& s) { s.alwaysShowBanner = !s.alwaysShowBanner; });
    settle();
    EXPECT_EQ(removed, 0) << "the list under the open popup was rebuilt";
    EXPECT_TRUE(picker->view()->isVisible());
    picker->hidePopup();

    auto* card = child<SampleEmailCard>(screen, "sampleEmailCard");
    for (const std::string base : {"ru", "es", "en"}) {
        SCOPED_TRACE(base);
        store_->update([base](TranslationSettings& s) { s.baseLanguage = base; });
        settle();
        EXPECT_EQ(picker->currentData().toString().toStdString(), base);
        // For ru the card disappears while the picker still follows the base. es comes next, so
        // the card must also return after having been hidden.
        EXPECT_EQ(card->isVisible(), base != "ru");
        if (base != "ru") {
            const auto offered = TranslationSettings::offeredLanguages(base);
            // A source is true when it is among the languages offered for this base, that is, when
            // its translation can really be had.
            EXPECT_NE(std::find(offered.begin(), offered.end(), card->source()), offered.end())
                << card->source();
        }
    }
}

// At the window's own size, with enough ticked that the choices scroll, the last note is whole at
// the end of the scroll.
TEST_F(OnboardingScreensTest, LanguagesScreenKeepsTheLimitsNoteWholeWhenItScrolls) {
    flow_.candidates = {"es", "fr", "it", "pt"};
    const auto limits = translationLimitsText("en");
    LanguagesScreen screen(flow_, *store_, flow_.downloads(), nullptr,
                           limits.languages + " " + limits.length);
    screen.resize(620, 560);
    screen.show();
    settle();
    // Each ticked language adds a row for its mode, which makes the content taller than the
    // window. Settling in between lets the layout grow step by step, as it does for a user.
    for (const char* code : {"es", "fr", "it"}) {
        child<QPushButton>(screen, (std::string("languageChip-") + code).c_str())->click();
        settle();
    }
    auto* scroll = child<QScrollArea>(screen, "languagesScroll");
    ASSERT_TRUE(scroll->verticalScrollBar()->isVisible()) << "the case needs a scrolling list";
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    settle();
    auto* note = child<QLabel>(screen, "translationLimitsNote");
    auto* body = scroll->widget();
    // Measured within the scrolled body and not the visible part, so the result does not depend on
    // the scroll position.
    const int bottom = note->mapTo(body, QPoint(0, note->height())).y();
    EXPECT_LE(bottom, body->height());
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
    // The body is as tall as its layout needs at the width it really has.
    EXPECT_GE(body->height(), body->layout()->heightForWidth(body->width()));
}

TEST_F(OnboardingScreensTest, LanguagesScreenChipsModesAndConfirmation) {
    flow_.candidates = {"es", "fr", "de"};
    flow_.selectedValue = {};
    LanguagesScreen screen(flow_, *store_, flow_.downloads(), nullptr, "");
    screen.show();
    settle();
    EXPECT_TRUE(flow_.called("prepare"));
    auto* next = child<QPushButton>(screen, "languagesContinueButton");
    EXPECT_FALSE(next->isEnabled());
    EXPECT_FALSE(shown(screen, "languageModeRows"));
    EXPECT_FALSE(shown(screen, "downloadNoteRow")) << "nothing to download yet";
    EXPECT_FALSE(child<QPushButton>(screen, "moreLanguagesButton")->isEnabled());

    // One chosen language is ready and the other is not, so the counts differ: two are selected
    // but the button speaks of one download.
    flow_.downloads().setStatusForTesting("es", Status::ready);
    flow_.downloads().setStatusForTesting("fr", Status::notDownloaded);
    settle();
    // Chips and rows are looked up anew after each settle(), so the test does not rely on a widget
    // surviving a change of the selection.
    child<QPushButton>(screen, "languageChip-es")->click();
    settle();
    child<QPushButton>(screen, "languageChip-fr")->click();
    settle();
    // The selection keeps the order of the clicks.
    EXPECT_EQ(flow_.selectedValue, (std::vector<std::string>{"es", "fr"}));
    EXPECT_TRUE(child<QPushButton>(screen, "languageChip-es")->isChecked());
    EXPECT_EQ(child<QPushButton>(screen, "languageChip-es")
                  ->findChild<QLabel*>("languageChipCaption")
                  ->text(),
              "Downloaded");
    EXPECT_TRUE(shown(screen, "languageModeRows"));
    EXPECT_EQ(next->text(), "Download 1 and Continue");
    EXPECT_TRUE(child<QCheckBox>(screen, "notifyWhenReadyToggle")->isEnabled());
    EXPECT_TRUE(shown(screen, "downloadNoteRow"));

    auto* frRow = child<QWidget>(screen, "languageModeRow-fr");
    frRow->findChild<QPushButton*>("modeWhenAsked")->click();
    settle();
    EXPECT_EQ(flow_.whenAskedValue, std::set<std::string>{"fr"});
    EXPECT_TRUE(child<QWidget>(screen, "languageModeRow-fr")
                    ->findChild<QPushButton*>("modeWhenAsked")
                    ->isChecked());

    next->click();
    EXPECT_TRUE(flow_.called("confirm"));
    // The flow holds the callback until the test calls it, so the state during a confirmation can
    // be examined for as long as needed.
    EXPECT_FALSE(next->isEnabled()) << "no second confirmation while one runs";
    ASSERT_TRUE(flow_.pendingConfirmation);
    // A default status means success. The full name is needed because Status alone is the download
    // status in this namespace.
    flow_.pendingConfirmation(::tolvane::Status());
    EXPECT_TRUE(next->isEnabled());

    // A download that finishes while the screen is open lowers the pending count to 0; the title,
    // the toggle and the note must follow without a click.
    flow_.downloads().setStatusForTesting("fr", Status::ready);
    settle();
    EXPECT_EQ(next->text(), "Continue");
    EXPECT_FALSE(child<QCheckBox>(screen, "notifyWhenReadyToggle")->isEnabled());
    EXPECT_FALSE(shown(screen, "downloadNoteRow")) << "every chosen language is downloaded";

    child<QPushButton>(screen, "languagesBackButton")->click();
    EXPECT_TRUE(flow_.called("back"));
}

TEST_F(OnboardingScreensTest, MoreOpensTheAddLanguageSheetAndAddsTheExtraLanguage) {
    // Set before the view is built, so that it opens at the languages step.
    flow_.stateValue.step = Step::languages;
    flow_.candidates = {"es", "fr"};
    OnboardingView view(flow_, *store_, {.clock = clock_});
    view.show();
    settle();
    const auto limits = translationLimitsText(store_->settings().baseLanguage);
    // The view composes the note from the limits for the store's base language.
    EXPECT_EQ(text(view, "translationLimitsNote"), qt(limits.languages + " " + limits.length));
    auto* more = child<QPushButton>(view, "moreLanguagesButton");
    ASSERT_TRUE(more->isEnabled());
    more->click();
    settle();
    // The sheet is found below the view, so it is opened as its child and not as an unrelated
    // window.
    auto* sheet = view.findChild<QWidget*>("addLanguageSheet");
    ASSERT_NE(sheet, nullptr);
    // The languages already offered, and the base language, are not offered again.
    EXPECT_EQ(sheet->findChild<QWidget*>("addLanguageRow_fr"), nullptr);
    EXPECT_EQ(sheet->findChild<QWidget*>("addLanguageRow_en"), nullptr);
    // German cannot reach English: never offered as a download.
    EXPECT_EQ(sheet->findChild<QWidget*>("addLanguageRow_de"), nullptr);
    // Italian is left to offer because it reaches English and is not yet among the candidates es
    // and fr.
    auto* addItalian = sheet->findChild<QPushButton*>("addLanguageAdd_it");
    ASSERT_NE(addItalian, nullptr);
    addItalian->click();
    settle();
    // The sheet hands the choice to the flow; no download is started by the test.
    EXPECT_TRUE(flow_.called("addExtra it"));
    // The strip is absent at the languages step.
    EXPECT_FALSE(shown(view, "downloadStrip"));
}

}  // namespace
}  // namespace tolvane
