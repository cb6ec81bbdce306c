/*
 * Checks that the setup sheet opened from the settings window is connected to the application's
 * own mail client, shared suite and event tracking. The test starts the application with a fake
 * mail client, presses the real buttons, and then plays the extension's part by writing its record
 * to the shared suite. The sheet must notice that record, pass the test and report it once.
 */
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>

#include "app/settings/home_problem.h"
#include "app/setup/check_setup_view.h"
#include "app/setup/tests/fake_mail_client.h"
#include "app/shell/tests/tolvane_app_fixture.h"
#include "shared/extension_status.h"

namespace tolvane {
namespace {

// The sheet the settings window presents: its test opens the sample in the application's mail
// client and reads the extension's record from the shared suite.
class CheckSetupSheetWiringTest : public TolvaneAppFixture {};

TEST_F(CheckSetupSheetWiringTest, RunTestHandsTheSampleToTheMailClientAndPassesOnTheRecord) {
    auto fake = std::make_shared<test_support::FakeMailClient>();
    mailClient = fake;
    std::vector<std::string> results;
    // Keeps only the results of finished tests, so other events the application tracks do not
    // disturb the comparison at the end.
    track = [&](const std::string& event, const PropertyValue::Dictionary& properties) {
        if (event == "setup_test_finished") {
            results.push_back(*properties.at("result").get<std::string>());
        }
    };
    // English as the base and Spanish as the one language to translate make Spanish the expected
    // test language. They are saved before launch() so that the application starts with them.
    TranslationSettings settings = TranslationSettings::defaultValue();
    settings.baseLanguage = "en";
    settings.detectLanguages = {"en", "es"};
    settings.translateLanguages = {"es"};
    TranslationSettings::save(settings, *shared, [](const std::string&) { return true; });
    finishOnboarding();
    launch();

    auto* check = groupWindows().front()->findChild<QPushButton*>("checkSetupButton");
    ASSERT_TRUE(check);
    check->click();
    settle();
    auto* dialog = groupWindows().front()->findChild<QDialog*>("checkSetupSheet");
    ASSERT_TRUE(dialog);
    auto* sheet = dialog->findChild<CheckSetupView*>("checkSetupView");
    ASSERT_TRUE(sheet) << "the application's sheet is the one presented";
    if (sheet->testLanguage() != "es") GTEST_SKIP() << "Apertium's spa-eng is not installed";
    auto* row = sheet->findChild<QWidget*>("checkRow-test");
    ASSERT_TRUE(row);
    auto* run = row->findChild<QPushButton*>("checkRowFix");
    ASSERT_TRUE(run);
    run->click();
    settle();
    // Two separate counts: the client was asked once, and that one request held one file.
    ASSERT_EQ(fake->opens.size(), 1u);
    ASSERT_EQ(fake->opens[0].size(), 1u);
    EXPECT_NE(fake->opens[0][0].find("Tolvane sample (es).eml"), std::string::npos);

    ExtensionStatus status;
    // Stamped with the application's clock after Run was pressed, so the record belongs to this
    // test run and not to an earlier one.
    status.lastSampleTranslation = clock->now();
    status.lastSampleLanguage = "es";
    const std::string json = *status.toJSON();
    shared->set(ExtensionStatus::defaultsKey, Data(json.begin(), json.end()));
    // The record does not reach the sheet by itself; time has to pass on the application's clock
    // before the sheet looks again.
    advance(1);
    ASSERT_TRUE(sheet->test());
    EXPECT_EQ(sheet->test()->state(), SetupTest::State::passed);
    EXPECT_EQ(results, std::vector<std::string>{"passed"});
    EXPECT_EQ(sheet->findChild<QWidget*>("checkRow-test")->property("state").toInt(),
              static_cast<int>(CheckRow::State::ok));
}

}  // namespace
}  // namespace tolvane
