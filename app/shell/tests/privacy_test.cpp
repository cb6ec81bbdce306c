// No request that leaves the application ever carries message text: every place that records a
// usage event is driven with inputs that hold message-like words, and every body is scanned.
#include <gtest/gtest.h>

#include "app/shell/check_for_updates_command.h"
#include "app/shell/tests/telemetry_fixture.h"
#include "app/shell/tests/updater_fixture.h"
#include "shared/usage_counters.h"

namespace tolvane {
namespace {

const char* const kMessageWords[] = {"Dear",    "Maria",       "invoice",
                                     "Invoice", "onfidential", "password"};

class PrivacyTest : public test_support::TelemetryFixture {};

TEST_F(PrivacyTest, NoRequestBodyHoldsMessageText) {
    clock->setNow(Date::fromTimeIntervalSince1970(1'800'000'000.0));  // 2027-01-15
    // The extension's counters, with a name a broken writer could have left there.
    PropertyValue::Dictionary day{{"translated", PropertyValue(int64_t{4})},
                                  {"Dear Maria, your invoice password", PropertyValue(int64_t{9})}};
    shared->set(UsageCounters::countersKey,
                PropertyValue(PropertyValue::Dictionary{{"2027-01-13", PropertyValue(day)},
                                                        {"2027-01-14", PropertyValue(day)}}));
    const std::string onboarding =
        R"({"step":"mail","requestedLanguages":["Confidential invoice for Maria"]})";
    defaults->set("TolvaneOnboarding.State",
                  PropertyValue(Data(onboarding.begin(), onboarding.end())));
    make();
    telemetry->start();
    settle();

    // The update checker's events, with a feed whose texts read like a message.
    test_support::UpdaterFixture updates(home.root() / "prefix");
    updates.item.title = "Dear Maria, the confidential invoice and password";
    updates.mailRunning = true;
    auto updater = updates.make(std::nullopt, /*recordTracking=*/false);
    QObject parent;
    CheckForUpdatesCommand::makeAction(*updater, &parent)->trigger();
    ASSERT_TRUE(test_support::runEventLoopUntil([&] { return !updates.alerts.empty(); }));
    updates.closeAlert();
    updates.waitForSessionEnd();

    telemetry->flush();
    settle();
    telemetry->setEnabled(false);
    settle();
    telemetry->setEnabled(true);
    settle();
    telemetry->flush();
    settle();

    std::string all;
    for (const auto& body : bodies) all += body + "\n";
    for (const char* event : {"first_launch", "extension_daily", "update_check",
                              "update_mail_notice", "usage_statistics_changed"})
        EXPECT_NE(all.find(event), std::string::npos) << event << " was never sent";
    ASSERT_FALSE(bodies.empty());
    for (const auto& body : bodies)
        for (const char* word : kMessageWords)
            EXPECT_EQ(body.find(word), std::string::npos) << word << " in " << body;
}

}  // namespace
}  // namespace tolvane
