/*
 * Runs the location functions against usable and unusable values of the runtime variable, inside a
 * temporary home, and compares the folder, socket and lock they give.
 */
#include "platform/mailclient/mail_client_location.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/testing/temp_home.h"

namespace tolvane::mail_client {
namespace {

TEST(MailClientLocationTest, TheFolderSocketAndLockFollowTheRuntimeFolder) {
    test_support::TemporaryHome home;
    const std::string run = home.runtimeDir().string();
    struct Case {
        std::optional<std::string> runtime;  // $XDG_RUNTIME_DIR
        std::string folder;                  // empty: no place at all
    };
    // The trailing slash in the second row must not produce a double slash. Unset and empty are
    // separate rows with the same result.
    const std::vector<Case> cases = {
        {run, run + "/tolvane-mail"}, {run + "/", run + "/tolvane-mail"},
        {std::nullopt, ""},           {"", ""},
        {"relative/run", ""},  // never made relative to the working folder
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.runtime.value_or("<unset>"));
        // Each row relies on the variable being read afresh: a folder remembered from the first
        // row would fail the third.
        home.setEnvironment("XDG_RUNTIME_DIR", c.runtime);
        EXPECT_EQ(MailClientLocation::runtimeDirectory(), c.folder);
        EXPECT_EQ(MailClientLocation::instanceSocket(),
                  c.folder.empty() ? "" : c.folder + "/instance.sock");
        EXPECT_EQ(MailClientLocation::instanceLock(),
                  c.folder.empty() ? "" : c.folder + "/instance.lock");
    }
}

}  // namespace
}  // namespace tolvane::mail_client
