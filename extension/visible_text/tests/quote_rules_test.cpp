#include "extension/visible_text/quote_rules.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvane {
namespace {

using HtmlTextTransformer::isForwardedHeader;
using HtmlTextTransformer::isQuoteContainer;
using HtmlTextTransformer::startsQuotedReply;

TEST(IsQuoteContainerTest, EveryClassNameAndIdInTheTables) {
    for (std::string_view name : HtmlTextTransformer::quoteClassNames) {
        EXPECT_TRUE(isQuoteContainer(" class=\"" + std::string(name) + "\"")) << name;
    }
    for (std::string_view name : HtmlTextTransformer::quoteIdNames) {
        EXPECT_TRUE(isQuoteContainer(" id=\"" + std::string(name) + "\"")) << name;
    }
}

TEST(IsQuoteContainerTest, AttributeForms) {
    struct Case {
        std::string attributes;
        bool expected;
    } cases[] = {
        {" class=\"x_x_gmail_quote\"", true},  // "x_" removed as often as it occurs
        {" class=\"x_gmail_quote_container\"", true},
        {" class=\"ltr  gmail_quote\tother\"", true},  // any token of the class list
        {" CLASS='Gmail_Quote'", true},                // names and values compared lowercased
        {" class=quoted", true},                       // unquoted value
        {"\nclass = \"quote\"", true},                 // white space around "="
        {"/class=\"quote\"", true},
        {" id=\"yahoo_quoted_2139\"", true},  // the id prefix
        {" id=\"x_yahoo_quoted_1\"", true},
        {" id=\"divRplyFwdMsg\"", true},
        {" id=\" quote\t\"", true},  // an id is trimmed, then compared whole
        {" style=\"color:red\" id=quote", true},
        {" class=\"gmail_quote_extra\"", false},  // a token that only begins with a name
        {" class=\"yahoo_quoted_2139\"", false},  // the prefix applies to ids only
        {" id=\"quote reply\"", false},           // the whole trimmed id is compared
        {" id=\"divrplyfwdmsg2\"", false},
        {" data-class=\"quote\"", false},  // not preceded by a space, quote or "/"
        {" class=\"\"", false},
        {" class=\"reply\" id=\"main\"", false},
        {" class=", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isQuoteContainer(c.attributes), c.expected) << c.attributes;
    }
}

TEST(IsForwardedHeaderTest, ForwardMarkersAtTheStartOnly) {
    struct Case {
        std::string text;
        bool expected;
    } cases[] = {
        {"Begin forwarded message:\n\nFrom: Ann", true},
        {" \r\n\tBEGIN FORWARDED MESSAGE:", true},
        {"---------- Forwarded message ---------", true},
        {"Inicio del mensaje reenviado:", true},
        {"\xC2\xA0\xE2\x80\xA8"
         "begin forwarded message:",
         true},
        {"Begin forwarded message", false},      // the colon belongs to the marker
        {"--------- Forwarded message", false},  // nine dashes
        {"Fwd: plans", false},
        {"Hi Bob,\nBegin forwarded message:", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isForwardedHeader(c.text), c.expected) << c.text;
    }
}

TEST(StartsQuotedReplyTest, ReplyHeaderInTheLanguagesOfMailClients) {
    const std::string headers[] = {
        "From: Ann",
        "De: Ana",
        "Von: Hans",
        "Da: Luca",
        "Van: Joost",
        "\xD0\x9E\xD1\x82: \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD",  // От: Иван
        "Od: Jan",
        "Fr\xC3\xA5n: Sven",
        "Fra: Ola",
        "Exp\xC3\xA9"
        "diteur: Marie",
        "Remitente: Pilar",
    };
    for (const std::string& header : headers) {
        EXPECT_TRUE(startsQuotedReply("<p><b>" + header + "</b><br>Sent: today</p>", 0)) << header;
    }
}

TEST(StartsQuotedReplyTest, Cases) {
    // The separator ends exactly at the 300th visible character, or one character later.
    const std::string filler(273, 'a');
    const std::string longFiller(274, 'a');
    struct Case {
        std::string html;
        std::size_t position;
        bool expected;
    } cases[] = {
        {"<div>\n  <b>FROM:</b> Ann &lt;ann@example.com&gt;</div>", 0, true},
        {"-----Original Message-----\nFrom: x", 0, true},
        {"<p>Thanks!</p><p>-----Mensaje original-----</p>", 0, true},  // separator anywhere
        {filler + " -----original message-----", 0, true},             // within 300 characters
        {longFiller + " -----original message-----", 0, false},        // beyond them
        {"<p>Thanks for the reply.</p>", 0, false},
        {"<p>Hello. From: Ann</p>", 0, false},  // not at the beginning
        {"<hr>From: Ann", 4, true},             // from the position on
        {"From: Ann<hr>text", 13, false},
        {"<style>p{}</style><!-- c -->From: Ann", 0, true},  // hidden text is skipped
        {"", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(startsQuotedReply(c.html, c.position), c.expected) << c.html;
    }
}

TEST(StartsQuotedReplyTest, LooksNoFurtherThan4000Characters) {
    // The reply header sits right after 3990 characters of markup: inside the window it counts,
    // pushed beyond the window it does not.
    const std::string comment = "<!--" + std::string(3983, '-') + "-->";
    ASSERT_EQ(comment.size(), 3990u);
    EXPECT_TRUE(startsQuotedReply(comment + "From: Ann", 0));
    EXPECT_FALSE(startsQuotedReply(comment + std::string(10, ' ') + "From: Ann", 0));
    // Characters, not bytes, are counted: with a thousand three-byte characters the comment is
    // still 3990 characters long (5990 bytes).
    std::string wide = "<!--" + std::string(2983, '-');
    for (int i = 0; i < 1000; ++i) wide += "\xE6\x97\xA5";
    wide += "-->";
    EXPECT_TRUE(startsQuotedReply(wide + "From: Ann", 0));
    EXPECT_FALSE(startsQuotedReply(wide + std::string(10, ' ') + "From: Ann", 0));
}

}  // namespace
}  // namespace tolvane
