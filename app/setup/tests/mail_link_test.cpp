#include "app/setup/mail_link.h"

#include <gtest/gtest.h>

#include "platform/appkit/testing/recording_workspace.h"

namespace tolvane {
namespace {

TEST(MailLinkTest, TheMailClientRunsWhenItsProgramReportsALaunchDate) {
    test_support::RecordingWorkspace workspace;
    EXPECT_FALSE(MailLink::isMailRunning(workspace));
    workspace.running = {{10, "/usr/bin/other", std::nullopt, Date::fromTimeIntervalSince1970(5)},
                         {11, "/opt/tolvane/bin/tolvane-mail", std::nullopt, std::nullopt}};
    EXPECT_FALSE(MailLink::isMailRunning(workspace)) << "no launch date";
    workspace.running[1].launchDate = Date::fromTimeIntervalSince1970(100);
    EXPECT_TRUE(MailLink::isMailRunning(workspace));
    EXPECT_EQ(MailLink::mailLaunchDate(workspace), Date::fromTimeIntervalSince1970(100));
}

}  // namespace
}  // namespace tolvane
