/*
 * Drives the background updates section through its real widgets, found by object name, on an
 * offscreen application. Below the section are a real launcher and login item service working in a
 * temporary home, so a click on the switch ends in a desktop entry that the tests can look for.
 * The update checks are two callbacks onto fixture fields, which lets a test decide whether
 * checking is possible and count the checks started. The section borrows the launcher, so each
 * test creates the launcher first and lets it go last.
 */
#include "app/shell/background_updates_section.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "app/settings/settings_style.h"
#include "app/shell/background_launcher.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/appkit/testing/recording_workspace.h"
#include "platform/foundation/app_group_container.h"
#include "platform/foundation/testing/temp_home.h"

namespace tolvane {
namespace {

class BackgroundUpdatesSectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Qt needs an application object before the first widget is created, so this comes before
        // anything a test builds.
        test_support::ensureOffscreenApplication();
        program = home.root() / "Tolvane.app" / "Tolvane";
        std::filesystem::create_directories(program.parent_path());
        writeFileAtomically(program, "#!/bin/sh\n");
        chmod(program.c_str(), 0755);
        configuration = {home.configHome() / "autostart", "tolvane.desktop", "Tolvane", program,
                         "tolvane"};
        defaults = UserDefaults::atPath(home.configHome() / "tolvane" / "app.json");
    }

    // The callbacks hold the fixture's address and read its fields when called, so a test can
    // change canCheck after the section exists. The returned section must not outlive the fixture
    // or the launcher passed in.
    std::unique_ptr<BackgroundUpdatesSection> makeSection(BackgroundLauncher& launcher) {
        BackgroundUpdatesSection::UpdateChecks updates{[this] { return canCheck; },
                                                       [this] { ++checks; }};
        auto section =
            std::make_unique<BackgroundUpdatesSection>(launcher, workspace, updates, "1.0.0 (7)");
        // Shown at once so that the tests see the section as a user would, with its state read
        // from the login item.
        section->show();
        return section;
    }

    test_support::TemporaryHome home;
    std::filesystem::path program;
    LoginItemService::Configuration configuration;
    std::shared_ptr<UserDefaults> defaults;
    test_support::RecordingWorkspace workspace;
    bool canCheck = false;
    int checks = 0;
};

TEST_F(BackgroundUpdatesSectionTest, TheSwitchShowsAndChangesTheLoginItem) {
    BackgroundLauncher launcher(std::make_shared<LoginItemService>(configuration), defaults);
    auto section = makeSection(launcher);
    auto* toggle = section->findChild<QCheckBox*>("backgroundUpdatesToggle");
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(), "Check for updates in the background");
    EXPECT_FALSE(toggle->isChecked());
    // click() acts like the user's click: it flips the box and sends the signals, whereas setting
    // the checked state from code would not send clicked.
    toggle->click();
    EXPECT_TRUE(launcher.isEnabled());
    EXPECT_TRUE(std::filesystem::exists(configuration.autostartFolder / "tolvane.desktop"));
    // isHidden() asks about the row's own hide flag. A check on visibility would also depend on
    // whether the parents are shown.
    EXPECT_TRUE(section->findChild<QWidget*>("loginItemApprovalRow")->isHidden());
    EXPECT_TRUE(section->findChild<QWidget*>("loginItemErrorText")->isHidden());

    // Removed behind the application's back: shown again when the section is shown.
    std::filesystem::remove(configuration.autostartFolder / "tolvane.desktop");
    // The section is already visible, and a second show() alone would send no show event. Hiding
    // it first makes the next show a real one, and that is when the state is read again.
    section->hide();
    section->show();
    EXPECT_FALSE(toggle->isChecked());
}

TEST_F(BackgroundUpdatesSectionTest, ItsCaptionsLookLikeTheSettingsWindowsOwn) {
    BackgroundLauncher launcher(std::make_shared<LoginItemService>(configuration), defaults);
    auto section = makeSection(launcher);
    auto* explanation = section->findChild<QLabel*>("backgroundUpdatesExplanation");
    ASSERT_TRUE(explanation);
    // This caption has no parent widget to delete it, so the test owns it. Comparing with a
    // freshly made one keeps the test valid when the shared style changes.
    const std::unique_ptr<QLabel> settingsCaption(SettingsStyle::caption("caption"));
    EXPECT_EQ(explanation->styleSheet(), settingsCaption->styleSheet());
    EXPECT_EQ(explanation->font(), settingsCaption->font());
    EXPECT_TRUE(explanation->wordWrap());
    // Plain text means that markup characters in the caption would appear as written and not be
    // interpreted.
    EXPECT_EQ(explanation->textFormat(), Qt::PlainText);
}

TEST_F(BackgroundUpdatesSectionTest, AFailedChangeShowsTheErrorInRedAndTheRealState) {
    writeFileAtomically(home.root() / "blocker", "file");
    // The parent of this folder is a file, so the service cannot create it and the change must
    // fail.
    configuration.autostartFolder = home.root() / "blocker" / "autostart";
    BackgroundLauncher launcher(std::make_shared<LoginItemService>(configuration), defaults);
    auto section = makeSection(launcher);
    auto* toggle = section->findChild<QCheckBox*>("backgroundUpdatesToggle");
    // The click turns the box on before the launcher has tried anything. After the failure the
    // section has to turn it off again, which the next check confirms.
    toggle->click();
    EXPECT_FALSE(toggle->isChecked()) << "the switch returns to the real state";
    auto* error = section->findChild<QLabel*>("loginItemErrorText");
    EXPECT_FALSE(error->isHidden());
    EXPECT_EQ(error->text().toStdString(), *launcher.errorText());
    // indexOf() gives -1 when the text does not occur, so any other result means that the style
    // names red.
    EXPECT_NE(error->styleSheet().indexOf("red"), -1);
}

TEST_F(BackgroundUpdatesSectionTest, VersionRowAndCheckNowFollowTheUpdater) {
    BackgroundLauncher launcher(std::make_shared<LoginItemService>(configuration), defaults);
    auto section = makeSection(launcher);
    EXPECT_EQ(section->findChild<QLabel*>("versionLabel")->text(), "Version 1.0.0 (7)");
    auto* checkNow = section->findChild<QPushButton*>("checkNowButton");
    EXPECT_FALSE(checkNow->isEnabled());
    canCheck = true;
    // Changing the field alone tells the section nothing. This call makes it ask the callback
    // again and update the button.
    section->canCheckForUpdatesChanged();
    // A click on a disabled button does nothing, so the test stops here and does not go on to
    // report a misleading count of zero.
    ASSERT_TRUE(checkNow->isEnabled());
    checkNow->click();
    EXPECT_EQ(checks, 1);
}

TEST_F(BackgroundUpdatesSectionTest, WithoutAVersionTheRowShowsNothingAfterTheLabel) {
    struct Case {
        std::optional<PropertyValue> shortVersion;
        const char* shown;
    };
    // Only a text that is not empty is shown. A missing value, a number and an empty text all give
    // an empty string, so 3 is not turned into "3".
    const Case cases[] = {
        {PropertyValue(std::string("1.4.2")), "1.4.2"},
        {std::nullopt, ""},
        {PropertyValue(int64_t(3)), ""},  // not a text
        {PropertyValue(std::string()), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BackgroundUpdatesSection::shownVersion(c.shortVersion).toStdString(), c.shown);
    }
    BackgroundLauncher launcher(std::make_shared<LoginItemService>(configuration), defaults);
    // The empty braces supply no update callbacks, so this also requires that a section can be
    // built without them. The label keeps the space after its word even when no version follows.
    BackgroundUpdatesSection section(launcher, workspace, {},
                                     BackgroundUpdatesSection::shownVersion(std::nullopt));
    EXPECT_EQ(section.findChild<QLabel*>("versionLabel")->text(), "Version ");
}

}  // namespace
}  // namespace tolvane
