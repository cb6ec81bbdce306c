#include "app/shell/usage_statistics_section.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include "app/shell/tests/telemetry_fixture.h"

namespace tolvane {
namespace {

class UsageStatisticsSectionTest : public test_support::TelemetryFixture {};

TEST_F(UsageStatisticsSectionTest, TheSwitchFollowsAndDrivesTheService) {
    make();
    UsageStatisticsSection section(telemetry);
    EXPECT_EQ(section.title(), "Privacy");
    auto* toggle = section.findChild<QCheckBox*>("usageStatisticsSwitch");
    auto* caption = section.findChild<QLabel*>("usageStatisticsCaption");
    ASSERT_TRUE(toggle && caption);
    EXPECT_EQ(toggle->text(), "Share anonymous usage statistics");
    EXPECT_TRUE(caption->text().startsWith("Sends a random ID"));
    EXPECT_TRUE(toggle->isChecked());

    toggle->click();
    EXPECT_FALSE(telemetry->isEnabled());
    EXPECT_EQ(defaults->object(Telemetry::enabledKey), PropertyValue(false));
    settle();

    telemetry->setEnabled(true);  // changed elsewhere: the switch redraws
    EXPECT_TRUE(toggle->isChecked());
    settle();
}

// The settings window makes a new section each time it is rebuilt; each one gone leaves no
// observer behind on the telemetry, which lives as long as the application.
TEST_F(UsageStatisticsSectionTest, ASectionThatGoesStopsObserving) {
    make();
    const std::size_t before = telemetry->enabledObserverCount();
    for (int i = 0; i < 3; ++i) UsageStatisticsSection section(telemetry);
    EXPECT_EQ(telemetry->enabledObserverCount(), before);
    {
        UsageStatisticsSection section(telemetry);
        EXPECT_EQ(telemetry->enabledObserverCount(), before + 1);
    }
    telemetry->setEnabled(false);
    settle();
}

}  // namespace
}  // namespace tolvane
