/*
 * Launches the application for each test, brings it to a given state through the onboarding model
 * or the settings view, and expects the layout checker to return an empty list of faults. Most
 * tests go through expectLaysOutFully(), which measures a window at its opening size and at its
 * minimum, and relies on layOut() to wait until sizes stop changing. Whatever the application
 * should find at start-up, such as the fake mail client, saved settings or finished onboarding,
 * must be in place before launch(). The settings tests also put an address with markup into the
 * window and check that no label treats it as rich text.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QPushButton>
#include <algorithm>
#include <vector>

#include "app/onboarding/onboarding_model.h"
#include "app/settings/translation_settings_view.h"
#include "app/setup/mail_setup_panel.h"
#include "app/setup/tests/fake_mail_client.h"
#include "app/shell/tests/tolvane_app_fixture.h"
#include "platform/appkit/testing/layout_check.h"
#include "shared/translation_overrides.h"

namespace tolvane {
namespace {

using Step = OnboardingState::Step;
using test_support::layoutFaults;
using test_support::richTextLabels;

// Compared with the returned lists, so a failing check prints the faults themselves and not just a
// count.
const std::vector<std::string> none;

// Every window of the application as it opens and as small as the user can make it, through the
// application's real wiring: nothing overlaps, nothing is cut, every text has its room.
class WindowLayoutTest : public TolvaneAppFixture {
  protected:
    // A change of size travels one level of nested layouts (scroll area, step, notes…) per
    // round, and a busy machine can leave queued work for a later round: run rounds until every
    // widget's geometry holds still for two of them.
    void layOut() {
        // Geometry of every top-level widget and all its descendants after the previous round. A
        // child's geometry is relative to its parent, so the windows alone would not show a change
        // inside them.
        std::vector<QRect> last;
        int still = 0;
        // Ends after two rounds in a row without change: geometries A, B, B, B give `still` 0, 0,
        // 1, 2 and stop after the fourth round. The limit of 50 keeps a layout that never settles
        // from hanging the test; reaching it reports nothing by itself.
        for (int round = 0; round < 50 && still < 2; ++round) {
            settle();
            // Delivers pending layout requests now, so that the snapshot below already includes
            // their effect.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
            std::vector<QRect> now;
            for (QWidget* top : QApplication::topLevelWidgets()) {
                now.push_back(top->geometry());
                for (QWidget* child : top->findChildren<QWidget*>()) {
                    now.push_back(child->geometry());
                }
            }
            // A single change sets the count back to 0, so quiet rounds must follow each other
            // directly.
            still = now == last ? still + 1 : 0;
            last = std::move(now);
        }
    }

    // The smallest size the window manager lets the user give the window.
    static QSize minimumOf(const QWidget& window) {
        // Qt reports 0x0 when no minimum was set, and isEmpty() is true as soon as one side is 0.
        // A minimum of 620x560 is used as it is, while 620x0 falls back to the size hint as a
        // whole.
        const QSize minimum = window.minimumSize();
        return minimum.isEmpty() ? window.minimumSizeHint() : minimum;
    }

    // Checks `window` at the size it has now (as it opened) and at its minimum size, then gives
    // it back its first size.
    void expectLaysOutFully(QWidget& window, const std::string& what) {
        // Must come before the size is read, since a window just opened or moved to another step
        // may still be changing.
        layOut();
        const QSize first = window.size();
        EXPECT_EQ(layoutFaults(window), none)
            << what << " at its first size " << first.width() << "x" << first.height();
        // Taken after the layout has settled, because a size hint depends on the current contents.
        const QSize minimum = minimumOf(window);
        window.resize(minimum);
        layOut();
        EXPECT_EQ(layoutFaults(window), none)
            << what << " at its minimum size " << minimum.width() << "x" << minimum.height();
        // Lets the next step be checked in the same window from the same starting size.
        window.resize(first);
        layOut();
    }

    // Needs launch() to have opened a window. It uses EXPECT because gtest's ASSERT macros work
    // only in functions returning void.
    QMainWindow& mainWindow() {
        EXPECT_FALSE(groupWindows().empty());
        return *groupWindows().front();
    }

    void selectTwoLanguages() {
        OnboardingModel& onboarding = app->onboarding();
        for (const std::string code : {"es", "fr"}) {
            const auto& selected = onboarding.selected();
            // toggle() would untick a language that is already selected. If `es` is ticked at the
            // start, only `fr` is toggled.
            if (std::find(selected.begin(), selected.end(), code) == selected.end()) {
                onboarding.toggle(code);
            }
        }
        // Also fails if some other language was selected beforehand, which would make three.
        ASSERT_EQ(onboarding.selected().size(), 2u);
    }

    // Skips hidden windows of the same name and returns null if none is shown, so callers must
    // check the result.
    QWidget* shownTopLevel(const char* name) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == name && widget->isVisible()) return widget;
        }
        return nullptr;
    }

    // Has an effect only when a test assigns it to `mailClient` before launch(), which passes that
    // pointer to the application.
    std::shared_ptr<test_support::FakeMailClient> fakeMail =
        std::make_shared<test_support::FakeMailClient>();
};

TEST_F(WindowLayoutTest, TheMainWindowOpensAtTheSizeOfItsContentsMinimum) {
    launch();
    QMainWindow& window = mainWindow();
    layOut();
    ASSERT_TRUE(window.centralWidget());
    // Measures the contents, not the window, whose size also counts anything around the central
    // widget.
    EXPECT_EQ(window.centralWidget()->size(), QSize(620, 560));
    window.resize(minimumOf(window));
    layOut();
    EXPECT_EQ(window.centralWidget()->size(), QSize(620, 560));
}

TEST_F(WindowLayoutTest, EveryOnboardingStepLaysOutFully) {
    // Set before launch(), so the application sees this state from its start.
    fakeMail->running = false;
    mailClient = fakeMail;
    launch();
    OnboardingModel& onboarding = app->onboarding();
    ASSERT_TRUE(onboarding.isActive());
    QMainWindow& window = mainWindow();
    expectLaysOutFully(window, "the welcome step");

    // The steps follow each other in one running application, so each is laid out in a window that
    // has already shown the earlier ones.
    onboarding.advance(Step::languages);
    expectLaysOutFully(window, "the languages step");
    selectTwoLanguages();
    expectLaysOutFully(window, "the languages step with two languages ticked");

    onboarding.advance(Step::mail);
    expectLaysOutFully(window, "the mail step");
    onboarding.advance(Step::proof);
    expectLaysOutFully(window, "the proof step");
    onboarding.advance(Step::done);
    expectLaysOutFully(window, "the done step");
}

// The fault users met first: the step needs more room than the window gives it.
TEST_F(WindowLayoutTest, TheLanguagesStepWithTwoLanguagesTickedFitsAt620By560) {
    launch();
    OnboardingModel& onboarding = app->onboarding();
    onboarding.advance(Step::languages);
    selectTwoLanguages();
    QMainWindow& window = mainWindow();
    // The difference between window and central widget is what surrounds the contents. With a
    // window of 620x600 around contents of 620x560 it is 0x40, and adding 620x560 gives the window
    // size needed.
    window.resize(window.size() - window.centralWidget()->size() + QSize(620, 560));
    layOut();
    // Without this a window that refused the size could pass the next check at a larger one.
    ASSERT_EQ(window.centralWidget()->size(), QSize(620, 560));
    EXPECT_EQ(layoutFaults(window), none);
}

TEST_F(WindowLayoutTest, TheSetupPanelLaysOutFully) {
    fakeMail->running = true;
    mailClient = fakeMail;
    launch();
    OnboardingModel& onboarding = app->onboarding();
    onboarding.advance(Step::languages);
    selectTwoLanguages();
    onboarding.advance(Step::mail);
    onboarding.openMail();
    // The panel is looked for only after queued work has run.
    layOut();
    ASSERT_TRUE(app->mailSetupPanel().isShown());
    QWidget* panel = shownTopLevel("mailSetupPanel");
    ASSERT_TRUE(panel);
    expectLaysOutFully(*panel, "the setup panel at the mail step");
    EXPECT_EQ(richTextLabels(*panel), none);
    // The same panel stays open across the step change, so the pointer found above is used again.
    onboarding.advance(Step::proof);
    expectLaysOutFully(*panel, "the setup panel at the proof step");
}

// Starts with onboarding already completed, so the main window holds the settings view.
class SettingsWindowLayoutTest : public WindowLayoutTest {
  protected:
    void SetUp() override {
        // Comes first: it creates the temporary home and the stores, and resets the shared
        // overrides, which would otherwise drop the rule set below.
        WindowLayoutTest::SetUp();
        // What a sender can put into the window: an address with markup becomes a sender rule.
        TranslationOverride always;
        always.mode = TranslationOverride::Mode::always;
        ASSERT_TRUE(TranslationOverrides::senders().set(always, hostileSender));
        TranslationSettings settings = TranslationSettings::defaultValue();
        settings.baseLanguage = "en";
        // English is the base language; the other four are split two and two between the
        // translated and the on-request lists, so neither is empty.
        settings.detectLanguages = {"en", "es", "de", "fr", "ja"};
        settings.translateLanguages = {"es", "de"};
        settings.onRequestLanguages = std::vector<std::string>{"fr", "ja"};
        TranslationSettings::save(settings, *shared, [](const std::string&) { return true; });
        // Saved before launch(), as the application is given these defaults when it starts.
        finishOnboarding();
        launch();
        view = mainWindow().findChild<TranslationSettingsView*>();
        ASSERT_TRUE(view);
    }

    // Clicks the button as a user would and returns the visible sheet. On failure it records the
    // fault and returns null, so callers stop with ASSERT_TRUE.
    QDialog* openSheet(const char* button, const char* sheet) {
        auto* open = mainWindow().findChild<QPushButton*>(button);
        EXPECT_TRUE(open) << button;
        if (!open) return nullptr;
        open->click();
        layOut();
        // Several dialogs may carry the name, for example one closed earlier, so only a visible
        // one counts.
        for (auto* dialog : mainWindow().findChildren<QDialog*>(sheet)) {
            if (dialog->isVisible()) return dialog;
        }
        ADD_FAILURE() << sheet << " is not shown";
        return nullptr;
    }

    // Has a tag pair and a stray angle bracket at the end, so it would look different if a label
    // read it as rich text.
    const std::string hostileSender = "<b>PAYPAL</b>@evil.example<";
    TranslationSettingsView* view = nullptr;
};

TEST_F(SettingsWindowLayoutTest, BothTabsLayOutFully) {
    expectLaysOutFully(mainWindow(), "the Settings tab");
    view->setTab(TranslationSettingsView::HomeTab::languages);
    expectLaysOutFully(mainWindow(), "the Languages tab");
}

TEST_F(SettingsWindowLayoutTest, TheSheetsLayOutFully) {
    QDialog* check = openSheet("checkSetupButton", "checkSetupSheet");
    ASSERT_TRUE(check);
    expectLaysOutFully(*check, "the Check Setup sheet");
    check->reject();
    layOut();

    // The button for adding a language is used after switching to the Languages tab and letting it
    // lay out.
    view->setTab(TranslationSettingsView::HomeTab::languages);
    layOut();
    QDialog* add = openSheet("addLanguageButton", "addLanguageSheet");
    ASSERT_TRUE(add);
    expectLaysOutFully(*add, "the add-language sheet");
    add->reject();
    layOut();
}

TEST_F(SettingsWindowLayoutTest, TextFromOutsideIsShownAsWritten) {
    layOut();
    auto* address = mainWindow().findChild<QLabel*>("senderRuleAddress0");
    ASSERT_TRUE(address);
    // QLabel returns the text it was given even when it draws it as rich text, so this check needs
    // the next one beside it.
    EXPECT_EQ(address->text().toStdString(), hostileSender);
    EXPECT_EQ(richTextLabels(mainWindow()), none);
    view->setTab(TranslationSettingsView::HomeTab::languages);
    layOut();
    EXPECT_EQ(richTextLabels(mainWindow()), none);
    // Each sheet is a window of its own with its own labels, so it is checked separately.
    QDialog* add = openSheet("addLanguageButton", "addLanguageSheet");
    ASSERT_TRUE(add);
    EXPECT_EQ(richTextLabels(*add), none);
    add->reject();
    layOut();
    // click() needs the button to be enabled, not visible, so the tab is not switched back first.
    QDialog* check = openSheet("checkSetupButton", "checkSetupSheet");
    ASSERT_TRUE(check);
    EXPECT_EQ(richTextLabels(*check), none);
}

}  // namespace
}  // namespace tolvane
