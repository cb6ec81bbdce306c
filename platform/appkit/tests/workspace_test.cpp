#include "platform/appkit/workspace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

namespace tolvane {
namespace {

TEST(WorkspaceTest, OnlyAbsoluteURLsWithoutControlCharactersAreOpened) {
    EXPECT_TRUE(isOpenableURL("https://example.com/a?b=c"));
    EXPECT_TRUE(isOpenableURL("file:///tmp/x.eml"));
    EXPECT_FALSE(isOpenableURL("--help"));
    EXPECT_FALSE(isOpenableURL("/tmp/file"));
    EXPECT_FALSE(isOpenableURL("https://example.com/\nx"));
    EXPECT_FALSE(isOpenableURL(""));
}

TEST(WorkspaceTest, RunningApplicationsListThisProcessWithItsLaunchDate) {
    DesktopWorkspace workspace;
    const auto running = workspace.runningApplications();
    auto self = std::find_if(running.begin(), running.end(), [](const RunningApplication& a) {
        return a.processIdentifier == getpid();
    });
    ASSERT_NE(self, running.end());
    EXPECT_FALSE(self->executable.empty());
    ASSERT_TRUE(self->launchDate);
    EXPECT_GT(self->launchDate->timeIntervalSince1970(), 1.6e9);
    EXPECT_EQ(DesktopWorkspace::bundleIdentifierFor("Tolvane"), "app.tolvane.mac");
}

}  // namespace
}  // namespace tolvane
