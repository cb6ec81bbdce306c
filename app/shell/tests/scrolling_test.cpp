// Every window, sheet and panel of the application, scrolled with the mouse wheel over each of its
// widgets as a user scrolls past them, through the application's real wiring: nothing stored
// changes, and every control the wheel would change is under the widget layer's wheel rule.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>
#include <algorithm>
#include <string>
#include <vector>

#include "app/onboarding/onboarding_model.h"
#include "app/settings/translation_settings_view.h"
#include "app/setup/mail_setup_panel.h"
#include "app/setup/tests/fake_mail_client.h"
#include "app/shell/tests/tolvane_app_fixture.h"
#include "platform/appkit/testing/wheel.h"
#include "platform/appkit/wheel_policy.h"
#include "platform/foundation/testing/file_contents.h"
#include "shared/translation_overrides.h"

namespace tolvane {
namespace {

using Step = OnboardingState::Step;

// A value takes effect through two places: its case in open, which brings the window up, and its
// row in windows, without which no test runs for it.
enum class Shown {
    welcomeStep,
    languagesStep,
    mailStep,
    proofStep,
    doneStep,
    setupPanel,
    settingsTab,
    languagesTab,
    addLanguageSheet,
    checkSetupSheet,
};

struct Window {
    Shown shown;
    // Becomes the end of the test's name, so it must be unique among the rows and hold only
    // letters, digits and underscores.
    const char* name;
};

const Window windows[] = {
    {Shown::welcomeStep, "WelcomeStep"},
    {Shown::languagesStep, "LanguagesStep"},
    {Shown::mailStep, "MailStep"},
    {Shown::proofStep, "ProofStep"},
    {Shown::doneStep, "DoneStep"},
    {Shown::setupPanel, "SetupPanel"},
    {Shown::settingsTab, "SettingsTab"},
    {Shown::languagesTab, "LanguagesTab"},
    {Shown::addLanguageSheet, "AddLanguageSheet"},
    {Shown::checkSetupSheet, "CheckSetupSheet"},
};

class ScrollingTest : public TolvaneAppFixture, public ::testing::WithParamInterface<Window> {
  protected:
    // Lets the layouts and the start's queued work run, so every widget stands where it is shown.
    void layOut() {
        // One pass is not enough: laying out a parent can post new layout requests for its
        // children, and these wait for a later round.
        for (int round = 0; round < 5; ++round) {
            settle();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
    }

    // Needs a launched application with a window in the group, since front() on an empty list is
    // undefined.
    QMainWindow& mainWindow() { return *groupWindows().front(); }

    // Launches and walks through the steps one after another up to the one asked for; proof, for
    // example, passes languages and mail first. The comparisons rely on the steps being declared
    // in the order in which they are shown.
    void onboardingAt(Step step) {
        // Set before launch, so the application finds the mail client already running when a step
        // from mail onwards is wanted.
        fakeMail->running = step >= Step::mail;
        mailClient = fakeMail;
        launch();
        OnboardingModel& onboarding = app->onboarding();
        if (step == Step::welcome) return;
        onboarding.advance(Step::languages);
        for (const std::string code : {"es", "fr"}) {
            const auto& selected = onboarding.selected();
            // toggle would remove a language that is already selected, so it is called just for a
            // missing one. Both codes end up selected whatever the start preselected.
            if (std::find(selected.begin(), selected.end(), code) == selected.end())
                onboarding.toggle(code);
        }
        if (step >= Step::mail) onboarding.advance(Step::mail);
        if (step >= Step::proof) onboarding.advance(Step::proof);
        if (step >= Step::done) onboarding.advance(Step::done);
    }

    // The settings window over languages in each mode, a sender rule and a base language.
    TranslationSettingsView& settingsWindow() {
        // The sender rule and the settings are stored before launch, so the view is built over
        // them and has rows for the wheel to pass.
        TranslationOverride always;
        always.mode = TranslationOverride::Mode::always;
        EXPECT_TRUE(TranslationOverrides::senders().set(always, "ann@example.org"));
        TranslationSettings settings = TranslationSettings::defaultValue();
        settings.baseLanguage = "en";
        // The seven detected languages are the base language, three translated, two on request and
        // one never translated: 1 + 3 + 2 + 1.
        settings.detectLanguages = {"en", "es", "de", "fr", "ja", "pt", "it"};
        settings.translateLanguages = {"es", "de", "pt"};
        settings.onRequestLanguages = std::vector<std::string>{"fr", "ja"};
        settings.neverLanguages = std::vector<std::string>{"it"};
        TranslationSettings::save(settings, *shared, [](const std::string&) { return true; });
        // Without this the launch would lead into onboarding, and the settings view looked up
        // below would not be the content shown.
        finishOnboarding();
        launch();
        auto* view = mainWindow().findChild<TranslationSettingsView*>();
        EXPECT_TRUE(view);
        return *view;
    }

    // Clicks the named button and returns the visible dialog of the given name, or null when the
    // button is missing or no such dialog appears. The caller's assertion on the window turns null
    // into a failed test.
    QDialog* openSheet(const char* button, const char* sheet) {
        auto* open = mainWindow().findChild<QPushButton*>(button);
        EXPECT_TRUE(open) << button;
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded above and the null pointer is kept from being used here.
        if (!open) return nullptr;
        open->click();
        layOut();
        for (auto* dialog : mainWindow().findChildren<QDialog*>(sheet)) {
            // A hidden dialog of the same name may still be a child of the window, so the name
            // alone does not decide.
            if (dialog->isVisible()) return dialog;
        }
        return nullptr;
    }

    // The setup panel is a window of its own and not a child of the main window, so it is sought
    // among all top-level widgets.
    QWidget* shownTopLevel(const char* name) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == name && widget->isVisible()) return widget;
        }
        return nullptr;
    }

    // Brings the application into the state in which the asked window is shown and returns that
    // window. It launches the application, so it is called once in a test.
    QWidget* open(Shown shown) {
        switch (shown) {
            case Shown::welcomeStep:
                onboardingAt(Step::welcome);
                return &mainWindow();
            case Shown::languagesStep:
                onboardingAt(Step::languages);
                return &mainWindow();
            case Shown::mailStep:
                onboardingAt(Step::mail);
                return &mainWindow();
            case Shown::proofStep:
                onboardingAt(Step::proof);
                return &mainWindow();
            case Shown::doneStep:
                onboardingAt(Step::done);
                return &mainWindow();
            case Shown::setupPanel:
                onboardingAt(Step::mail);
                app->onboarding().openMail();
                layOut();
                return shownTopLevel("mailSetupPanel");
            case Shown::settingsTab:
                settingsWindow();
                return &mainWindow();
            case Shown::languagesTab:
                settingsWindow().setTab(TranslationSettingsView::HomeTab::languages);
                return &mainWindow();
            case Shown::addLanguageSheet:
                settingsWindow().setTab(TranslationSettingsView::HomeTab::languages);
                // The tab's widgets are laid out before its button is looked up and clicked.
                layOut();
                return openSheet("addLanguageButton", "addLanguageSheet");
            case Shown::checkSetupSheet:
                settingsWindow();
                layOut();
                return openSheet("checkSetupButton", "checkSetupSheet");
        }
        return nullptr;
    }

    std::shared_ptr<test_support::FakeMailClient> fakeMail =
        std::make_shared<test_support::FakeMailClient>();
};

// Turns widgets into readable text, so that a failed comparison with the empty list prints which
// controls are at fault and not their addresses.
std::vector<std::string> namesOf(const std::vector<QWidget*>& widgets) {
    std::vector<std::string> names;
    for (const QWidget* widget : widgets) {
        names.push_back(std::string(widget->metaObject()->className()) + " '" +
                        widget->objectName().toStdString() + "'");
    }
    return names;
}

TEST_P(ScrollingTest, TheWheelOverEveryWidgetChangesNothingStored) {
    QWidget* window = open(GetParam().shown);
    ASSERT_TRUE(window);
    window->show();
    // In front, as the user sees it: the window hands its first control the focus.
    QApplication::setActiveWindow(window);
    layOut();
    // Catches a control that the wheel could change even if that change would not reach a file,
    // which the comparison of stored files below cannot see.
    EXPECT_EQ(namesOf(WheelPolicy::controlsOutsideTheRule(window)), std::vector<std::string>{});

    // Taken after the window is open and laid out, so that what the start itself writes is not
    // blamed on the wheel.
    auto stored = test_support::folderContents(home.root());
    int notches = 0;
    test_support::turnWheelOverEveryWidget(*window, [&](const std::string& where) {
        ++notches;
        // A change may be saved by queued work; it has to run before the files are read, or the
        // change would be blamed on a later widget.
        settle();
        auto now = test_support::folderContents(home.root());
        if (now == stored) return;
        ADD_FAILURE() << "the wheel " << where << " changed "
                      << test_support::changedFiles(stored, now);
        // The changed state becomes the new baseline, so one change is reported once, at the
        // widget that caused it.
        stored = std::move(now);
    });
    // Without a lower bound the test would pass when no widget was reached; at least eleven turns
    // of the wheel are required.
    EXPECT_GT(notches, 10);
}

INSTANTIATE_TEST_SUITE_P(EveryWindow, ScrollingTest, ::testing::ValuesIn(windows),
                         [](const ::testing::TestParamInfo<Window>& info) {
                             // Names each test after its window instead of a bare index, so a
                             // failure shows at once where it happened.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tolvane
