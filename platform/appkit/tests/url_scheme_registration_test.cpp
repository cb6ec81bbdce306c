/*
 * Runs the registration in a temporary home with a workspace that records launches, so a test can
 * read both results of a run: the entry file and the xdg-mime call. The fixture describes a first
 * start with xdg-mime at hand; tests then add files or take the program away before they call
 * ensureRegistered.
 */
#include "platform/appkit/url_scheme_registration.h"

#include <gtest/gtest.h>

#include "platform/appkit/desktop_entry.h"
#include "platform/appkit/testing/recording_workspace.h"
#include "platform/foundation/app_group_container.h"
#include "platform/foundation/testing/temp_home.h"

namespace tolvane {
namespace {

class UrlSchemeRegistrationTest : public ::testing::Test {
  protected:
    UrlSchemeRegistrationTest() {
        // Keeps the search for an installed entry inside the temporary home; otherwise one on the
        // machine running the test could count as present.
        home.setEnvironment("XDG_DATA_DIRS", (home.root() / "system").string());
        registration.desktopFileName = "tolvane.desktop";
        registration.scheme = "tolvane";
        registration.entryKeys = {{"Type", "Application"},
                                  {"Exec", "/opt/Tolvane %u"},
                                  {"MimeType", "x-scheme-handler/tolvane;"}};
        workspace.installedPrograms = {"xdg-mime"};
    }

    test_support::TemporaryHome home;
    UrlSchemeRegistration registration;
    test_support::RecordingWorkspace workspace;
};

TEST_F(UrlSchemeRegistrationTest, FirstStartWritesTheEntryAndChoosesTheHandler) {
    EXPECT_EQ(registration.ensureRegistered(workspace), UrlSchemeRegistration::Outcome::registered);
    auto text = readWholeFile(home.dataHome() / "applications" / "tolvane.desktop");
    ASSERT_TRUE(text);
    EXPECT_EQ(DesktopEntry::parse(*text).at("MimeType"), "x-scheme-handler/tolvane;");
    ASSERT_EQ(workspace.launches.size(), 1u);
    EXPECT_EQ(workspace.launches[0],
              (test_support::RecordingWorkspace::Launch{
                  "xdg-mime", {"default", "tolvane.desktop", "x-scheme-handler/tolvane"}}));
}

TEST_F(UrlSchemeRegistrationTest, AnInstalledEntryAndAChosenHandlerAreLeftAlone) {
    std::filesystem::create_directories(home.root() / "system" / "applications");
    // The entry lies only in the system folder, so finding it takes the search beyond the user's
    // own data home.
    ASSERT_TRUE(writeFileAtomically(home.root() / "system" / "applications" / "tolvane.desktop",
                                    "[Desktop Entry]\nExec=/usr/bin/tolvane %u\n"));
    // The handler named here is another program's: any choice counts, not just this entry.
    ASSERT_TRUE(
        writeFileAtomically(home.configHome() / "mimeapps.list",
                            "[Default Applications]\nx-scheme-handler/tolvane=other.desktop\n"));
    EXPECT_EQ(registration.ensureRegistered(workspace),
              UrlSchemeRegistration::Outcome::alreadyRegistered);
    EXPECT_FALSE(std::filesystem::exists(home.dataHome() / "applications" / "tolvane.desktop"));
    EXPECT_TRUE(workspace.launches.empty()) << "the user's own choice of handler stays";
}

TEST_F(UrlSchemeRegistrationTest, WithoutXdgMimeTheEntryAloneIsWritten) {
    workspace.installedPrograms.clear();
    // Writing the entry is enough for registered; the missing tool is not a failure.
    EXPECT_EQ(registration.ensureRegistered(workspace), UrlSchemeRegistration::Outcome::registered);
    EXPECT_TRUE(workspace.launches.empty());
}

}  // namespace
}  // namespace tolvane
