#include "extension/visible_text/plain_visible_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvane {
namespace {

using HtmlTextTransformer::plainVisibleText;

TEST(PlainVisibleTextTest, Cases) {
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"Hello Bob,\n\n  see you at noon.  \n\nAnn\n", "Hello Bob,\nsee you at noon.\nAnn"},
        {"Sure.\n> Can you come?\n>> Earlier\nAnn", "Sure.\nAnn"},
        // The reply tail: a "From: " line with an address ends the visible text.
        {"Sure.\n\nFrom: Bob <bob@example.com>\nSent: Monday\nCan you come?", "Sure."},
        {"Sure.\n  From: bob@example.com\nold", "Sure."},
        {"Sure.\nFrom: Bob\nold", "Sure.\nFrom: Bob\nold"},  // no address: a plain line
        {"Sure.\nfrom: Bob <b@x.org>\nold", "Sure.\nfrom: Bob <b@x.org>\nold"},  // case as written
        {"Sure.\nFrom:Bob <b@x.org>\nold", "Sure.\nFrom:Bob <b@x.org>\nold"},    // needs the space
        // Every newline scalar splits; CR LF leaves an empty piece between its halves.
        {"a\r\nb\rc\x0B"
         "d\x0C"
         "e\xC2\x85"
         "f\xE2\x80\xA8g\xE2\x80\xA9h",
         "a\nb\nc\nd\ne\nf\ng\nh"},
        {"\t\xC2\xA0 indented\t\n", "indented"},
        {"", ""},
        {"> only quoted\n>\n", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plainVisibleText(c.text), c.expected) << c.text;
    }
}

TEST(PlainVisibleTextTest, ForwardedMessageKeepsOneLevelOfQuoting) {
    EXPECT_EQ(plainVisibleText("BEGIN FORWARDED MESSAGE:\n\n> From: Ann <ann@example.org>\n"
                               "> Subject: Plans\n>\n> word\n>> deeper\n>>> deepest\n"
                               "From: Carl <c@d.org>\nbody after"),
              "BEGIN FORWARDED MESSAGE:\nFrom: Ann <ann@example.org>\nSubject: Plans\nword\n"
              "From: Carl <c@d.org>\nbody after");
    EXPECT_EQ(plainVisibleText("---------- Forwarded message ---------\n>  spaced"),
              "---------- Forwarded message ---------\nspaced");
}

}  // namespace
}  // namespace tolvane
