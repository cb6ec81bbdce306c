/*
 * Feeds tables of sample text to the two parsers behind the system description, one for os-release
 * files and one for kernel release strings, then calls each on the real machine, where only loose
 * checks can hold.
 */
#include "platform/foundation/operating_system.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_home.h"

namespace tolvane {
namespace {

using OperatingSystemTest = TemporaryHomeTest;

TEST_F(OperatingSystemTest, TheNameComesFromTheOsReleaseFile) {
    struct Case {
        const char* contents;
        const char* name;
    };
    // A PRETTY_NAME that is not empty wins. Otherwise NAME is joined to VERSION_ID if there is
    // one, and without a NAME the result is "Linux", even when a version is given. Control
    // characters are dropped from the value.
    const Case cases[] = {
        {"PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
         "VERSION_ID=\"12\"\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"NAME=Fedora\nVERSION_ID=40\n", "Fedora 40"},
        {"NAME='Arch Linux'\n", "Arch Linux"},
        {"# a comment\n\n  NAME=\"Quoted \\\"name\\\"\"  \nVERSION_ID=\"1.2\"\n",
         "Quoted \"name\" 1.2"},
        {"PRETTY_NAME=\"\"\nNAME=Alpine\nVERSION_ID=3.19.1\n", "Alpine 3.19.1"},
        {"PRETTY_NAME=\"Bell\x07 System\"\n", "Bell System"},
        {"VERSION_ID=12\n", "Linux"},
        {"", "Linux"},
        {"no assignments at all\n=x\n", "Linux"},
    };
    const auto file = home.root() / "os-release";
    for (const auto& c : cases) {
        // The temporary stream closes at the end of this statement, so the row is on file before
        // it is read back.
        std::ofstream(file, std::ios::trunc) << c.contents;
        EXPECT_EQ(OperatingSystem::displayName(file), c.name) << c.contents;
    }
    EXPECT_EQ(OperatingSystem::displayName(home.root() / "missing"), "Linux");
    EXPECT_FALSE(OperatingSystem::displayName().empty());
}

TEST_F(OperatingSystemTest, TheKernelReleaseGivesThreeNumbers) {
    const std::pair<const char*, const char*> cases[] = {
        {"6.1.0-18-amd64", "6.1.0"},
        {"6.5", "6.5.0"},
        {"5.15.133.1-microsoft", "5.15.133"},
        {"6", "6.0.0"},
        {"6.x", "6.0.0"},
        {"", "0.0.0"},
        {"linux", "0.0.0"},
        {"4.19.0+", "4.19.0"},
    };
    for (const auto& [release, numbers] : cases) {
        EXPECT_EQ(OperatingSystem::versionNumbers(release), numbers) << release;
    }
    EXPECT_NE(OperatingSystem::versionNumbers(OperatingSystem::kernelRelease()), "0.0.0");
}

}  // namespace
}  // namespace tolvane
