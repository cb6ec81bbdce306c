#include "extension/visible_text/html_tag_scanner.h"
#include "extension/visible_text/character_view.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvane {
namespace {

using HtmlTextTransformer::isTagStart;
using HtmlTextTransformer::tagEnd;

TEST(TagEndTest, FindsTheGreaterThanThatEndsTheTag) {
    struct Case {
        std::string html;
        std::size_t start;
        std::string expectedRest;  // the text from the returned position on
    } cases[] = {
        {"<b>x", 1, ">x"},
        {"<a href=\"x>y\">z", 1, ">z"},  // ">" in a quoted value does not end it
        {"<a href='x>y'>z", 1, ">z"},
        {"<a href = \t'x>y' >z", 1, ">z"},     // white space around "="
        {"<a x='a\"b>c'>z", 1, ">z"},          // the other quotation mark is plain text
        {"<a title=x>y\">z", 1, ">y\">z"},     // unquoted value ends at ">"
        {"<a title x\"y>z\">w", 1, ">z\">w"},  // quotation mark not after "=" opens nothing
        {"<a b=\"c\"d=\"e>f\">g", 1, ">g"},    // attribute text resumes after the value
        {"<a b=>c", 1, ">c"},
        {"<a b=c d='>'>e", 1, ">e"},
        {"<a href=\"never closed>", 1, ""},
        {"<a>\xCC\x81"
         "b>c",
         1,
         ">\xCC\x81"
         "b>c"},  // a combining mark after ">" is text after the tag
        {"<a title=\"\xE6\x97\xA5>\xE6\x9C\xAC\">x", 1, ">x"},
        {"<div class=\"q\">", 4, ">"},  // from the end of the name
        {"", 0, ""},
        // A quotation mark opens a value only after the "=" that follows an attribute name.
        {"<c=\"><!--\">o", 1, "><!--\">o"},  // "c=\"" is the tag's name
        {"<a =\"x>y\">z", 1, ">y\">z"},      // "=\"x" is an attribute's name
        {"<a b= =\"x>y\">z", 1, ">y\">z"},   // the value of b is "=\"x"
        {"<a/=\"x>y\">z", 1, ">y\">z"},
        {"<a b=\"c\"=\"d>e\">f", 1, ">e\">f"},
        {"<a b=c'd>e'>f", 1, ">e'>f"},  // a quotation mark inside an unquoted value
        {"</b=\"x>y\">", 1, ">y\">"},
        {"</b x=\"y>z\">w", 1, ">w"},
        {"<a x=\"\xCC\x81y>z\">w", 1, ">w"},        // a mark on the opening quotation mark
        {"<a x=\"y\"\xCC\x81=\"z>w\">v", 1, ">v"},  // and on the closing one
        // A space with a mark on it is a space, then an attribute name and a quoted value.
        {"<a \xCC\x81=\"x>y\">z", 1, ">z"},
    };
    for (const Case& c : cases) {
        const std::size_t end = tagEnd(c.html, c.start);
        ASSERT_LE(end, c.html.size()) << c.html;
        EXPECT_EQ(c.html.substr(end), c.expectedRest) << c.html;
    }
}

TEST(IsTagStartTest, OutsideRawText) {
    struct Case {
        std::string html;
        std::size_t position;
        bool expected;
    } cases[] = {
        {"<b>", 0, true},
        {"<B>", 0, true},
        {"<!doctype html>", 0, true},
        {"<?xml?>", 0, true},
        {"</p>", 0, true},
        {"<\xC3\xA9>", 0, false},  // a tag begins only at an ASCII letter
        {"<a\xCC\x81>", 0, true},
        {"<!\xCC\x81x>", 0, true},
        {"< b>", 0, false},
        {"<1>", 0, false},
        {"</ p>", 0, true},  // a comment up to the next ">"
        {"</>", 0, true},
        {"</", 0, false},
        {"</1", 0, true},
        {"<", 0, false},
        {"a<", 1, false},
        {"<<b", 0, false},
        {"<<b", 1, true},
        {"<\xCC\x81"
         "b>",
         0, false},  // "<" with a combining mark starts nothing
        {"x", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isTagStart(c.html, c.position), c.expected) << c.html << " @" << c.position;
    }
}

TEST(BogusCommentTest, EndsAtTheFirstGreaterThan) {
    struct Case {
        std::string html;
        bool opens;
        std::string rest;  // the text from the end on, when it opens one
    } cases[] = {
        {"</>x", true, ">x"},
        {"</ b x=\">\">y", true, ">\">y"},
        {"</1 x>y", true, ">y"},
        {"</@x>y", true, ">y"},
        {"<//p>y", true, ">y"},
        {"<? a=\"> b\">", true, "> b\">"},
        {"<!DOCTYPE html>x", true, ">x"},
        {"<!x", true, ""},
        {"</ b", true, ""},
        {"</\xC3\xA9>y", true, ">y"},
        {"<?x>\xCC\x81y", true, ">\xCC\x81y"},  // a mark after ">" is text after it
        {"<!-- c -->", false, ""},
        {"</b>", false, ""},
        {"<b>", false, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HtmlTextTransformer::opensBogusComment(c.html, 1), c.opens) << c.html;
        if (c.opens) {
            EXPECT_EQ(c.html.substr(HtmlTextTransformer::bogusCommentEnd(c.html, 1)), c.rest)
                << c.html;
        }
    }
}

TEST(IsTagStartTest, InsideScriptOrStyleOnlyItsOwnEndTagIsMarkup) {
    struct Case {
        std::string html;
        std::string element;
        bool expected;
    } cases[] = {
        {"</script>", "script", true},
        {"</SCRIPT>", "script", true},
        {"</ScRiPt \n>", "script", true},
        {"</script\t", "script", true},
        {"</script", "script", false},    // the match reaches the end
        {"</scripts>", "script", false},  // followed by a letter
        {"</script/>", "script", true},
        {"</div>", "script", false},
        {"</style>\xCC\x81", "style", true},
        {"</style0>", "style", false},
        {"</XMP>", "xmp", true},
        {"</textarea\f", "textarea", true},
        {"</plaintext>", "plaintext", false},
        {"<b>", "script", false},
        {"<!-- x -->", "script", false},
        {"</style>", "script", false},
        {"</style >", "style", true},
        {"</styl", "style", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isTagStart(c.html, 0, c.element), c.expected) << c.html << " in " << c.element;
    }
}

TEST(HtmlTagScannerTest, ReadsTagNamesLetterByLetter) {
    struct Case {
        std::string html;
        std::string name;
        bool isEnd;
        std::string nameText;
        bool reachedEnd;
    } cases[] = {
        {"<BlockQuote cite=x>", "blockquote", false, "BlockQuote", false},
        {"</DIV>", "div", true, "DIV", false},
        {"<h1>", "h", false, "h1", false},  // digits are skipped, not a stop
        {"<o:p>", "op", false, "o:p", false},
        {"<br/>", "br", false, "br/", false},
        {"<div\r\nclass=quote>", "div", false, "div", false},
        {"<span\tid=quote>", "span", false, "span", false},
        {"<pre", "pre", false, "pre", true},
        {"<b>\xCC\x81 x", "b", false, "b", false},  // the name ends at ">" with a mark after it
        {"<div\fclass=q>", "div", false, "div", false},
    };
    for (const Case& c : cases) {
        const CharacterView chars(c.html);
        const HtmlTagName tag = HtmlTagScanner(chars).readTagName(1);
        EXPECT_EQ(tag.name, c.name) << c.html;
        EXPECT_EQ(tag.isEnd, c.isEnd) << c.html;
        EXPECT_EQ(c.html.substr(tag.nameStart, tag.nameStop - tag.nameStart), c.nameText) << c.html;
        EXPECT_EQ(tag.reachedEnd, c.reachedEnd) << c.html;
    }
}

TEST(HtmlTagScannerTest, CommentsEndAsBrowsersEndThem) {
    struct Case {
        std::string html;
        std::size_t end;  // after "<!--" at 0
    } cases[] = {
        {"<!-->a", 5},
        {"<!--->a", 6},
        {"<!---->a", 7},
        {"<!--x-->a", 8},
        {"<!--x->a-->", 11},
        {"<!--x>", std::string::npos},
        // "--!>" ends a comment too; "--!" before anything else does not.
        {"<!--x--!>a", 9},
        {"<!--x---!>a", 10},
        {"<!--x--!->a-->", 14},
        {"<!----!>a", 8},
        {"<!--!>a-->", 10},
        {"<!--x-!>", std::string::npos},
        {"<!--x-->\xCC\x81", 8},
        {"<!--->a-->b", 6},
        {"<!--a-->b-->", 8},
        {"<!-- never closed -", std::string::npos},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(HtmlTextTransformer::opensComment(c.html, 1)) << c.html;
        EXPECT_EQ(HtmlTextTransformer::commentEnd(c.html, 4), c.end) << c.html;
    }
}

TEST(HtmlTagScannerTest, BodyContentEndsTheHead) {
    const auto tag = [](const std::string& html) {
        const CharacterView chars(html);
        return HtmlTagScanner(chars).readTagName(1);
    };
    for (const char* html :
         {"<body>", "<BODY class=x>", "<p>", "<h1>", "<table>", "<div>", "</body>", "</html>"}) {
        EXPECT_TRUE(endsDocumentHead(tag(html))) << html;
    }
    for (const char* html : {"<meta>", "<title>", "<link>", "<style>", "<script>", "<base>",
                             "</head>", "</p>", "<html>", "<noscript>", "<xml>"}) {
        EXPECT_FALSE(endsDocumentHead(tag(html))) << html;
    }
    EXPECT_FALSE(endsDocumentHead(std::string_view(" \t\r\n\f")));
    EXPECT_TRUE(endsDocumentHead(std::string_view(" x ")));
    EXPECT_TRUE(endsDocumentHead(std::string_view("\xC2\xA0")));
}

}  // namespace
}  // namespace tolvane
