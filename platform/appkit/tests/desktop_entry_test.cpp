/*
 * Checks the text of desktop entries in both directions: arguments are quoted into an Exec line,
 * the value is escaped and rendered, and parsing gives the value back. Quoting and escaping are
 * two separate layers.
 */
#include "platform/appkit/desktop_entry.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

TEST(DesktopEntryTest, QuotesArgumentsAsTheExecKeyWants) {
    struct Case {
        std::string argument;
        std::optional<std::string> quoted;
    };
    const Case cases[] = {
        {"/usr/bin/tolvane", "/usr/bin/tolvane"},
        {"--launched-at-login", "--launched-at-login"},
        {"/home/a b/Tolvane", "\"/home/a b/Tolvane\""},
        {"/opt/$HOME/x", "\"/opt/\\$HOME/x\""},
        {"/opt/a\"b", "\"/opt/a\\\"b\""},
        {"/opt/a`id`", "\"/opt/a\\`id\\`\""},
        {"/opt/back\\slash", "\"/opt/back\\\\slash\""},
        {"/opt/100%", "/opt/100%%"},
        {"/opt/a;b", "\"/opt/a;b\""},
        {"", "\"\""},
        {"/opt/line\nbreak", std::nullopt},
        {"/opt/tab\there", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DesktopEntry::quoteArgument(c.argument), c.quoted) << c.argument;
    }
}

TEST(DesktopEntryTest, ExecValueSurvivesTheStringEscapesRoundTrip) {
    auto exec = DesktopEntry::execLine("/home/x y/back\\slash/Tolvane", {"--launched-at-login"});
    ASSERT_TRUE(exec);
    // The path's one backslash becomes two by quoting and four by escapeValue. Parsing undoes the
    // second layer alone, so it returns the quoted line.
    const std::string text = DesktopEntry::render({{"Exec", DesktopEntry::escapeValue(*exec)}});
    EXPECT_EQ(text,
              "[Desktop Entry]\nExec=\"/home/x y/back\\\\\\\\slash/Tolvane\" "
              "--launched-at-login\n");
    EXPECT_EQ(DesktopEntry::parse(text).at("Exec"), *exec);
    EXPECT_FALSE(DesktopEntry::execLine("", {}));
    // The field code is appended as it is: %u keeps its single percent sign.
    EXPECT_EQ(DesktopEntry::execLine("/usr/bin/t", {}, "%u"), "/usr/bin/t %u");
}

TEST(DesktopEntryTest, ParseReadsOnlyTheDesktopEntryGroup) {
    const auto keys = DesktopEntry::parse(
        "# comment\n[Other]\nHidden=true\n[Desktop Entry]\nName = Tolvane\r\nHidden=false\n");
    EXPECT_EQ(keys.at("Name"), "Tolvane");
    EXPECT_EQ(keys.at("Hidden"), "false");
    EXPECT_TRUE(DesktopEntry::parse("no group\n").empty());
}

}  // namespace
}  // namespace tolvane
