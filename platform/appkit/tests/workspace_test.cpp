#include "platform/appkit/workspace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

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

// The desktop's answer for a scheme comes from the openers' own tools: xdg-mime names the
// handler's desktop entry, or answers nothing; without xdg-mime, gio does (here, scripts on PATH).
TEST(WorkspaceTest, AHandlerForASchemeIsWhatTheOpenersName) {
    char folder[] = "/tmp/workspace-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string bin = folder;
    auto script = [&](const std::string& name, const std::string& body) {
        const std::string path = bin + "/" + name;
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), 0755);
    };
    const char* before = std::getenv("PATH");
    const std::string savedPath = before ? before : "";
    ::setenv("PATH", bin.c_str(), 1);
    DesktopWorkspace workspace;
    EXPECT_TRUE(workspace.hasURLHandler("tolvane"));  // neither tool: the opener may try

    script("gio",
           "case \"$2\" in *https) echo 'Default application for https: web.desktop';;\n"
           "*) echo 'No default applications for it';; esac\n");
    EXPECT_TRUE(workspace.hasURLHandler("https"));
    EXPECT_FALSE(workspace.hasURLHandler("tolvane"));

    script("xdg-mime", "case \"$3\" in *tolvane) echo tolvane.desktop;; esac\n");
    EXPECT_TRUE(workspace.hasURLHandler("tolvane"));
    EXPECT_FALSE(workspace.hasURLHandler("https"));
    EXPECT_FALSE(workspace.hasURLHandler("bad scheme"));
    ::setenv("PATH", savedPath.c_str(), 1);
    std::filesystem::remove_all(bin);
}

}  // namespace
}  // namespace tolvane
