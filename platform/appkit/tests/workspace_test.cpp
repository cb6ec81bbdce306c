/*
 * Exercises the desktop workspace on this process, on sample opener output and on small shell
 * scripts found through PATH. The tests that open something write an xdg-open script, start the
 * opening and pump Qt events until the callback answers or ten seconds pass, so the script's text
 * and exit status decide what comes back. The handler test points PATH at its own folder alone and
 * adds one tool at a time, so the order of its steps matters.
 */
#include "platform/appkit/workspace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/appkit/testing/offscreen_application.h"
#include "platform/foundation/testing/temp_home.h"

namespace tolvane {
namespace {

TEST(WorkspaceTest, OnlyAbsoluteURLsWithoutControlCharactersAreOpened) {
    EXPECT_TRUE(isOpenableURL("https://example.com/a?b=c"));
    EXPECT_TRUE(isOpenableURL("file:///tmp/x.eml"));
    // Without a scheme, a command-line opener could take this for an option and the next one for a
    // plain path.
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
    // Ends the test here if the process is not listed, as the checks below dereference the
    // iterator.
    ASSERT_NE(self, running.end());
    EXPECT_FALSE(self->executable.empty());
    ASSERT_TRUE(self->launchDate);
    // Seconds counted from boot would be far smaller, so this holds only for a date on the 1970
    // scale.
    EXPECT_GT(self->launchDate->timeIntervalSince1970(), 1.6e9);
    EXPECT_EQ(DesktopWorkspace::bundleIdentifierFor("Tolvane"), "app.tolvane.mac");
}

TEST(WorkspaceTest, OpenerComplaintIsItsLastLineWithoutWhatItWasGiven) {
    struct Case {
        std::string standardError;
        int status;
        std::string expected;
    };
    // In the first case the tool's name and the URL are cut from the front. In the second the
    // earlier warning and the blank end are skipped, while the xdg-open prefix and the quoted path
    // stay. Output that is empty or only white space falls back to the exit status.
    const std::vector<Case> cases = {
        {"gio: file:///usr/share/apertium/modes: Failed to find default application for content "
         "type ‘inode/directory’\n",
         2, "Failed to find default application for content type ‘inode/directory’"},
        {"warning first\nxdg-open: no method available for opening '/tmp/x'\n\n", 3,
         "xdg-open: no method available for opening '/tmp/x'"},
        {"", 4, "the opener ended with status 4"},
        {"  \n\t\n", 1, "the opener ended with status 1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DesktopWorkspace::openerComplaint(c.standardError, c.status), c.expected)
            << c.standardError;
    }
}

// A folder nothing is set up to open: the opener's complaint comes back instead of silence.
TEST(WorkspaceTest, AFolderThatCannotBeOpenedTellsWhy) {
    test_support::ensureOffscreenApplication();
    test_support::TemporaryHome home;
    const auto bin = home.root() / "bin";
    std::filesystem::create_directories(bin);
    {
        // The block closes the stream before the script runs: buffered text would be missing, and
        // Linux can refuse to execute a file still open for writing.
        std::ofstream opener(bin / "xdg-open");
        opener << "#!/bin/sh\necho \"gio: $1: Failed to find default application for content "
                  "type 'inode/directory'\" >&2\nexit 4\n";
    }
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    // The test's folder comes first, so its xdg-open is found before an installed one.
    home.setEnvironment("PATH", bin.string() + ":/usr/bin:/bin");

    struct Outcome {
        bool answered = false;
        std::optional<std::string> problem;
    };
    auto open = [](const std::filesystem::path& path) {
        DesktopWorkspace workspace;
        // Shared with the callback, so an answer that comes after the deadline still writes to
        // live memory.
        auto outcome = std::make_shared<Outcome>();
        workspace.openFileWithOutcome(path, [outcome](std::optional<std::string> problem) {
            outcome->answered = true;
            outcome->problem = std::move(problem);
        });
        QDeadlineTimer deadline(10'000);
        // No event loop runs here, so the wait pumps events itself; the deadline turns a missing
        // answer into a failed check instead of a hang.
        while (!outcome->answered && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return *outcome;
    };
    const Outcome failed = open(home.root());
    ASSERT_TRUE(failed.answered);
    EXPECT_EQ(failed.problem,
              "Failed to find default application for content type 'inode/directory'");

    // A web link with no browser set up: the opener's own words, without the link it names.
    {
        // Reopening empties the script but keeps its mode, so the execute permission set above
        // still holds.
        std::ofstream opener(bin / "xdg-open");
        opener << "#!/bin/sh\necho \"gio: $1: Operation not supported\" >&2\nexit 4\n";
    }
    auto outcome = std::make_shared<Outcome>();
    DesktopWorkspace links;
    links.openURLWithOutcome("https://example.com/a?b=1",
                             [outcome](std::optional<std::string> problem) {
                                 outcome->answered = true;
                                 outcome->problem = std::move(problem);
                             });
    QDeadlineTimer linkDeadline(10'000);
    while (!outcome->answered && !linkDeadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(outcome->answered);
    EXPECT_EQ(outcome->problem, "Operation not supported");
    {
        // The script complains about a missing application again, so the words "does not exist"
        // checked below cannot come from it.
        std::ofstream opener(bin / "xdg-open");
        opener << "#!/bin/sh\necho \"gio: $1: Failed to find default application for content "
                  "type 'inode/directory'\" >&2\nexit 4\n";
    }

    const Outcome missing = open(home.root() / "not-there");
    ASSERT_TRUE(missing.answered);
    ASSERT_TRUE(missing.problem);
    EXPECT_NE(missing.problem->find("does not exist"), std::string::npos);

    {
        std::ofstream opener(bin / "xdg-open");
        opener << "#!/bin/sh\nexit 0\n";
    }
    const Outcome opened = open(home.root());
    ASSERT_TRUE(opened.answered);
    EXPECT_EQ(opened.problem, std::nullopt);
}

// The desktop's answer for a scheme comes from the openers' own tools: xdg-mime names the
// handler's desktop entry, or answers nothing; without xdg-mime, gio does (here, scripts on
// PATH).
TEST(WorkspaceTest, AHandlerForASchemeIsWhatTheOpenersName) {
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char folder[] = "/tmp/workspace-test-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string bin = folder;
    auto script = [&](const std::string& name, const std::string& body) {
        const std::string path = bin + "/" + name;
        // The temporary stream closes at the end of this statement, so the script is complete
        // before it is made executable.
        std::ofstream(path) << "#!/bin/sh\n" << body;
        ::chmod(path.c_str(), 0755);
    };
    const char* before = std::getenv("PATH");
    // Copied, because setenv may invalidate the pointer getenv returned.
    const std::string savedPath = before ? before : "";
    ::setenv("PATH", bin.c_str(), 1);
    DesktopWorkspace workspace;
    EXPECT_TRUE(workspace.hasURLHandler("tolvane"));  // neither tool: the opener may try

    // The scripts use only shell builtins, as PATH leads to no other program. This one prints a
    // line for either scheme, so the answer has to be read: output alone does not mean a handler.
    script("gio",
           "case \"$2\" in *https) echo 'Default application for https: web.desktop';;\n"
           "*) echo 'No default applications for it';; esac\n");
    EXPECT_TRUE(workspace.hasURLHandler("https"));
    EXPECT_FALSE(workspace.hasURLHandler("tolvane"));

    // From here xdg-mime decides alone: both answers flip, and https has no handler although the
    // gio script would still name one.
    script("xdg-mime", "case \"$3\" in *tolvane) echo tolvane.desktop;; esac\n");
    EXPECT_TRUE(workspace.hasURLHandler("tolvane"));
    EXPECT_FALSE(workspace.hasURLHandler("https"));
    EXPECT_FALSE(workspace.hasURLHandler("bad scheme"));
    ::setenv("PATH", savedPath.c_str(), 1);
    std::filesystem::remove_all(bin);
}

}  // namespace
}  // namespace tolvane
