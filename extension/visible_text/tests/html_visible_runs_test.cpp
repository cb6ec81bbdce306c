#include "extension/visible_text/html_visible_runs.h"
#include "extension/visible_text/tests/run_recorder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace tolvane {
namespace {

using HtmlTextTransformer::visibleHtmlRuns;
using testing::RunRecorder;
using Slices = std::vector<std::string>;

Slices slicesOf(const std::string& html) {
    RunRecorder recorder;
    visibleHtmlRuns(html, recorder.identity());
    return recorder.slices;
}

TEST(VisibleHtmlRunsTest, HandsOverRunsExactlyAsWrittenInDocumentOrder) {
    RunRecorder recorder;
    const std::string out =
        visibleHtmlRuns("<p class=\"a\">Hello <b>wide &amp; world</b>!</p>\n", recorder.wrap());
    EXPECT_EQ(recorder.slices, (Slices{"Hello ", "wide &amp; world", "!", "\n"}));
    EXPECT_EQ(out, "<p class=\"a\">[[Hello ]]<b>[[wide &amp; world]]</b>[[!]]</p>[[\n]]");
}

TEST(VisibleHtmlRunsTest, LessThanThatStartsNoMarkupStaysInTheRun) {
    EXPECT_EQ(slicesOf("<p>a < b, 1<2, x<</p>"), (Slices{"a < b, 1<2, x<"}));
    EXPECT_EQ(slicesOf("<p>a<\xCC\x81"
                       "b>c</p>"),
              (Slices{"a<\xCC\x81"
                      "b>c"}));
}

TEST(VisibleHtmlRunsTest, EmptyInputGivesEmptyOutput) {
    RunRecorder recorder;
    EXPECT_EQ(visibleHtmlRuns("", recorder.wrap()), "");
    EXPECT_TRUE(recorder.slices.empty());
}

TEST(VisibleHtmlRunsTest, BlockquoteNesting) {
    EXPECT_EQ(slicesOf("<p>mine</p><blockquote>q1<blockquote>q2</blockquote>q3</blockquote>after"),
              (Slices{"mine", "after"}));
    // End tags without a start change nothing.
    EXPECT_EQ(slicesOf("x</blockquote>y<blockquote>q</blockquote>z</BLOCKQUOTE>w"),
              (Slices{"x", "y", "z", "w"}));
    EXPECT_EQ(slicesOf("<BlockQuote type=cite>q</blockquote >z"), (Slices{"z"}));
}

TEST(VisibleHtmlRunsTest, QuoteContainers) {
    struct Case {
        std::string html;
        Slices expected;
    } cases[] = {
        {"mine<div class=\"x_x_gmail_quote\">quoted</div>after", {"mine", "after"}},
        {"mine<span id=\"yahoo_quoted_2139\">quoted</span>after", {"mine", "after"}},
        {"<div id=divRplyFwdMsg>quoted</div>after", {"after"}},
        {"<div class=\"gmail_quote_extra\">own</div>", {"own"}},
        {"<div>a<div class=gmail_quote>b<div>c</div>d</div>e</div>f", {"a", "e", "f"}},
        // Closing a plain div inside a quote, or with nothing open, leaves the depth alone.
        {"<div class=quote><div>in</div>still</div>out", {"out"}},
        {"</div></span>x<div class=quote>q</div>y", {"x", "y"}},
        // div and span share one stack: a span end tag closes the div's quote.
        {"<div class=quote>q</span>still</div>out", {"still", "out"}},
        // A blockquote end tag does not close a quote opened by a div.
        {"<div class=quote>q</blockquote>still</div>out", {"out"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(slicesOf(c.html), c.expected) << c.html;
    }
}

TEST(VisibleHtmlRunsTest, ReplyAfterRuleIsQuotedToTheEnd) {
    const std::string html =
        "<p>Thanks, see you then.</p><hr style=\"border:0\"><b>From:</b> Ann "
        "&lt;ann@example.com&gt;<br><b>Sent:</b> Monday<br><p>Old text</p><div>more</div>";
    RunRecorder recorder;
    const std::string out = visibleHtmlRuns(html, recorder.wrap());
    EXPECT_EQ(recorder.slices, (Slices{"Thanks, see you then."}));
    std::string expected = html;
    expected.replace(expected.find("Thanks"), 21, "[[Thanks, see you then.]]");
    EXPECT_EQ(out, expected);

    EXPECT_EQ(slicesOf("a<hr>Von: Hans<br>alt"), (Slices{"a"}));
    EXPECT_EQ(slicesOf("a<HR/>\n-----Original Message-----<br>alt"), (Slices{"a"}));
    EXPECT_EQ(slicesOf("a<hr>b<hr>From: x<hr>c"), (Slices{"a", "b"}));
    // A plain rule, and a "From:" without a rule before it.
    EXPECT_EQ(slicesOf("a<hr>b"), (Slices{"a", "b"}));
    EXPECT_EQ(slicesOf("a</hr>From: x"), (Slices{"a", "From: x"}));
    EXPECT_EQ(slicesOf("<p>From: x</p>"), (Slices{"From: x"}));
}

const std::string kForwardHeader =
    "<p>Begin forwarded message:</p><p>From: Ann &lt;ann@example.org&gt;</p>"
    "<p>Date: 1 May 2024</p><p>Subject: Plans</p><p>To: Bob</p>";
const std::string kForwardedBlock =
    "<blockquote type=\"cite\"><p>Forwarded text</p><blockquote>deeper</blockquote>"
    "<p>more forwarded</p></blockquote><p>after</p>";

TEST(VisibleHtmlRunsTest, ForwardedMessageContainerIsHandedOver) {
    EXPECT_EQ(
        slicesOf(kForwardHeader + kForwardedBlock),
        (Slices{"Begin forwarded message:", "From: Ann &lt;ann@example.org&gt;", "Date: 1 May 2024",
                "Subject: Plans", "To: Bob", "Forwarded text", "more forwarded", "after"}));
}

TEST(VisibleHtmlRunsTest, BodyTextBeforeTheForwardMakesItsQuoteOrdinary) {
    EXPECT_EQ(slicesOf(kForwardHeader + "<p>See below</p>" + kForwardedBlock),
              (Slices{"Begin forwarded message:", "From: Ann &lt;ann@example.org&gt;",
                      "Date: 1 May 2024", "Subject: Plans", "To: Bob", "See below", "after"}));
    // A sender's name on its own counts as body text.
    EXPECT_EQ(slicesOf("<p>Begin forwarded message:</p><p>From: <b>Ann</b></p>" + kForwardedBlock),
              (Slices{"Begin forwarded message:", "From: ", "Ann", "after"}));
    // A note above the marker: not a forwarded message at all.
    EXPECT_EQ(slicesOf("<p>FYI</p>" + kForwardHeader + kForwardedBlock),
              (Slices{"FYI", "Begin forwarded message:", "From: Ann &lt;ann@example.org&gt;",
                      "Date: 1 May 2024", "Subject: Plans", "To: Bob", "after"}));
}

TEST(VisibleHtmlRunsTest, ForwardInsideAQuoteContainerWithItsHeader) {
    // The shape one webmail writes: the header lines sit inside the quote container itself.
    const std::string html =
        "<div dir=\"ltr\"><br><div class=\"gmail_quote\"><div class=\"gmail_attr\">"
        "---------- Forwarded message ---------<br>From: <strong>Ann</strong> "
        "&lt;ann@example.org&gt;<br>Date: Mon, 1 May<br></div><br><div>Hello Bob,</div>"
        "<blockquote class=\"gmail_quote\">older quote</blockquote><div>Bye</div></div></div>";
    EXPECT_EQ(slicesOf(html),
              (Slices{"---------- Forwarded message ---------", "From: ", "Ann",
                      " &lt;ann@example.org&gt;", "Date: Mon, 1 May", "Hello Bob,", "Bye"}));
}

TEST(VisibleHtmlRunsTest, RuleInsideTheForwardHeaderDoesNotQuoteTheRest) {
    // Before any body text of a forward, an hr never starts a quoted reply.
    EXPECT_EQ(slicesOf("<p>Begin forwarded message:</p><hr><p>From: Ann &lt;a@b.org&gt;</p>"
                       "<p>Body</p><hr><p>From: Carl &lt;c@d.org&gt;</p><p>old</p>"),
              (Slices{"Begin forwarded message:", "From: Ann &lt;a@b.org&gt;", "Body"}));
}

TEST(VisibleHtmlRunsTest, HiddenElementsKeepEveryByte) {
    const std::string html =
        "<html><head><title>T</title><style>p { color: red }</style></head><body>"
        "<script>if (a < b && c</b) { s = '</div>'; }</SCRIPT\t>Hi<!-- note -->"
        "<script>x</scripts>still script</script>Bye</body></html>";
    RunRecorder recorder;
    const std::string out = visibleHtmlRuns(html, recorder.wrap());
    EXPECT_EQ(recorder.slices, (Slices{"Hi", "Bye"}));
    std::string expected = html;
    expected.replace(expected.find("Hi<"), 2, "[[Hi]]");
    expected.replace(expected.find("Bye"), 3, "[[Bye]]");
    EXPECT_EQ(out, expected);
    // A script end tag cut off by the end of the input does not end the script.
    EXPECT_EQ(slicesOf("a<script>x</script"), (Slices{"a"}));
}

TEST(VisibleHtmlRunsTest, Comments) {
    EXPECT_EQ(slicesOf("a<!-- b <p>c</p> -->d"), (Slices{"a", "d"}));
    EXPECT_EQ(slicesOf("a<!--->b-->c"), (Slices{"a", "b-->c"}));  // "<!--->" is complete here
    EXPECT_EQ(slicesOf("a<!-->b-->c"), (Slices{"a", "b-->c"}));   // so is "<!-->", as in browsers
    EXPECT_EQ(slicesOf("a<!---->b"), (Slices{"a", "b"}));
    EXPECT_EQ(slicesOf("a<!-- never closed <p>b</p>"), (Slices{"a"}));
}

TEST(VisibleHtmlRunsTest, BodyContentEndsAHeadLeftOpen) {
    struct Case {
        std::string html;
        Slices expected;
    } cases[] = {
        {"<html><head><title>T</title><body><p>Hello</p></body></html>", {"Hello"}},
        {"<head><meta charset=utf-8>\n<table><tr><td>Hi</td></tr></table>", {"Hi"}},
        {"<head><title>T</title>Hello<br>there", {"Hello", "there"}},
        {"<head><style>p{}</style><div>Hello</div>", {"Hello"}},
        // White space, head elements and the title's text leave it open; its end tag closes it.
        {"<head>\n<meta name=a>\n<title>T</title>\n</head>\n<p>x</p>", {"\n", "x"}},
        {"<head>\n<link rel=a><title>Only a title</title>", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(slicesOf(c.html), c.expected) << c.html;
    }
}

TEST(VisibleHtmlRunsTest, TagEndsInsideQuotedAttributes) {
    EXPECT_EQ(slicesOf("<a title=\"x>y\" href='p>q'>link</a>"), (Slices{"link"}));
    EXPECT_EQ(slicesOf("<a title x>y\">z</a>"), (Slices{"y\">z"}));
    // A start tag that never ends swallows the rest of the input.
    EXPECT_EQ(slicesOf("a<img alt=\"b>c"), (Slices{"a"}));
}

TEST(VisibleHtmlRunsTest, ProsePreGoesLineByLine) {
    const std::string html =
        "<pre>First line of the poem here&#10;second line of it here\n"
        "    third line, indented nicely  </pre>";
    RunRecorder recorder;
    const std::string out = visibleHtmlRuns(html, recorder.wrap());
    EXPECT_EQ(recorder.slices, (Slices{"First line of the poem here", "second line of it here",
                                       "third line, indented nicely"}));
    EXPECT_EQ(out,
              "<pre>[[First line of the poem here]]&#10;[[second line of it here]]\n"
              "    [[third line, indented nicely]]  </pre>");
    // Every spelling of an encoded line feed splits, in any letter case.
    EXPECT_EQ(slicesOf("<pre>We met at the harbour&#X0a;and talked for hours&NEWLINE;then we "
                       "left&#x000A;home</pre>"),
              (Slices{"We met at the harbour", "and talked for hours", "then we left", "home"}));
    EXPECT_EQ(slicesOf("<pre>We met at the harbour&#13;and talked for hours</pre>"),
              (Slices{"We met at the harbour&#13;and talked for hours"}));
}

TEST(VisibleHtmlRunsTest, CodePreIsLeftAlone) {
    EXPECT_EQ(slicesOf("<p>See:</p><pre>x = 1;\ny = 2;</pre><p>done</p>"),
              (Slices{"See:", "done"}));
    EXPECT_EQ(slicesOf("<pre><code>We met at the harbour and talked.</code></pre>z"),
              (Slices{"z"}));
    // An unterminated code pre hides the rest.
    EXPECT_EQ(slicesOf("a<pre>int main() { return 0; }<p>b</p>"), (Slices{"a"}));
}

TEST(VisibleHtmlRunsTest, RewritesOnlyTheSendersOwnText) {
    const std::string html =
        "<html><head><style>.x{}</style></head><body><div dir=ltr>Hello Ann,<br>"
        "the plan works.</div><pre>for (i = 0; i < n; ++i) {\n  sum += i;\n}</pre>"
        "<div class=\"gmail_quote\"><div class=\"gmail_attr\">On Mon, Ann wrote:</div>"
        "<blockquote>Will the plan work?<br>Ann</blockquote></div></body></html>";
    const auto upper = [](std::string_view slice) {
        std::string s(slice);
        for (char& c : s) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
        }
        return s;
    };
    const std::string out = visibleHtmlRuns(html, upper);
    std::string expected = html;
    expected.replace(expected.find("Hello Ann,"), 10, "HELLO ANN,");
    expected.replace(expected.find("the plan works."), 15, "THE PLAN WORKS.");
    EXPECT_EQ(out, expected);
}

TEST(VisibleHtmlRunsTest, IdentityTransformGivesTheInputBack) {
    const std::string inputs[] = {
        "<",
        "<<<>>>",
        "a<b",
        "x<",
        "<div><span></div></span></blockquote>",
        "<!-- never closed",
        "<!--->",
        "<!-->",
        "<head>text<title>t",
        "<!--",
        "<!-",
        "a < b > c",
        "<\xCC\x81"
        "div>x</\xCC\x81"
        "div>",
        "<a\xCC\x81 href=x>y",
        "<a href=\"unterminated",
        "<script>never closed </div>",
        "<style>p{}</style",
        "<pre>code = 1;",
        "<pre>We met at the harbour and talked for hours.&#10;  ",
        "<hr>From: a@b",
        "<hr",
        "<p>\r\n</p>\r\n",
        "\xFF\xFE<b>\xC3</b>\x80",
        "<div class='x_gmail_quote'>q",
        "</",
        "<!doctype html><?xml?><x:y>",
        "<blockquote><blockquote></blockquote></blockquote></blockquote>",
        "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7<b>\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7</b>",
        "<p>Begin forwarded message:</p><blockquote>x<hr>From: y",
    };
    for (const std::string& input : inputs) {
        EXPECT_EQ(visibleHtmlRuns(input, [](std::string_view s) { return std::string(s); }), input)
            << input;
    }
}

TEST(VisibleHtmlRunsTest, IdentityHoldsOnGeneratedMarkupSoup) {
    // Random concatenations of markup fragments, fixed seed: every byte must come back.
    const std::vector<std::string> pieces = {
        "<",
        ">",
        "</",
        "<!--",
        "-->",
        "-",
        "!",
        "\"",
        "'",
        "=",
        " ",
        "\r\n",
        "\n",
        "\t",
        "<div class=\"gmail_quote\">",
        "</div>",
        "<blockquote>",
        "</blockquote>",
        "<span id=quote>",
        "</span>",
        "<hr>",
        "From: a@b.c",
        "-----Original Message-----",
        "<pre>",
        "</pre>",
        "<code>",
        "<script>",
        "</script>",
        "<style>",
        "</style>",
        "<head>",
        "</head>",
        "&#10;",
        "&amp;",
        "Begin forwarded message:",
        "text",
        "x = 1;",
        "\xC3\xA9",
        "\xCC\x81",
        "\xE6\x97\xA5",
        "\xF0\x9F\x91\x8D",
        "\xFF",
        "<b",
        "<a href='",
        "2024-01-01 ERROR",
    };
    std::mt19937 random(20240501);
    std::uniform_int_distribution<std::size_t> pick(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 60);
    for (int i = 0; i < 3000; ++i) {
        std::string html;
        const int n = length(random);
        for (int k = 0; k < n; ++k) html += pieces[pick(random)];
        RunRecorder recorder;
        ASSERT_EQ(visibleHtmlRuns(html, recorder.identity()), html) << html;
        for (const std::string& slice : recorder.slices) ASSERT_FALSE(slice.empty()) << html;
    }
}

TEST(VisibleHtmlRunsTest, DeepNestingDoesNotExhaustTheStack) {
    constexpr int kDepth = 50000;
    std::string html;
    for (int i = 0; i < kDepth; ++i) html += "<div class=quote><blockquote><span>";
    html += "deep";
    for (int i = 0; i < kDepth; ++i) html += "</span></blockquote></div>";
    html += "out";
    RunRecorder recorder;
    EXPECT_EQ(visibleHtmlRuns(html, recorder.identity()), html);
    EXPECT_EQ(recorder.slices, (Slices{"out"}));
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

TEST(VisibleHtmlRunsLookAheadTest, EveryRuleOfALongThreadIsTested) {
    std::string html;
    Slices expected;
    for (int i = 0; i < 400; ++i) {
        const std::string text = "Paragraph " + std::to_string(i) + " of a long thread.";
        html += "<p>" + text + "</p><hr>";
        expected.push_back(text);
    }
    html += "<b>From:</b> Ann<br>old text";
    EXPECT_EQ(slicesOf(html), expected);
}

TEST(VisibleHtmlRunsLookAheadTest, RulesBeyondTheAllowanceLeaveTheRestUntouched) {
    // Every rule would test the next 4000 characters again; past the allowance the rest of the
    // part is left alone instead.
    std::string html;
    while (html.size() < 200000) html += "<hr>";
    html += "tail";
    RunRecorder recorder;
    EXPECT_EQ(visibleHtmlRuns(html, recorder.wrap()), html);
    EXPECT_TRUE(recorder.slices.empty());
}

TEST(VisibleHtmlRunsLookAheadTest, NestedUnterminatedPreBlocksBeyondTheAllowanceCountAsCode) {
    // Each start tag's block runs to the end of the part. The first few are tested (and read as
    // prose); the rest are treated as code.
    std::string html;
    while (html.size() < 200000) html += "<pre>a b ";
    RunRecorder recorder;
    EXPECT_EQ(visibleHtmlRuns(html, recorder.identity()), html);
    ASSERT_FALSE(recorder.slices.empty());
    EXPECT_LT(recorder.slices.size(), 50u);
    for (const std::string& slice : recorder.slices) EXPECT_EQ(slice, "a b");
}

}  // namespace
}  // namespace tolvane
