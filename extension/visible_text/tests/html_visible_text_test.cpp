#include "extension/visible_text/html_visible_text.h"
#include "extension/visible_text/look_ahead_budget.h"

#include <gtest/gtest.h>

#include <string>

namespace tolvane {
namespace {

using HtmlTextTransformer::visibleText;

TEST(VisibleTextTest, Cases) {
    struct Case {
        std::string html;
        std::string expected;
    } cases[] = {
        {"<p>Hello <b>world</b>!</p>", "Hello world!"},
        {"Hello<br>World", "HelloWorld"},  // tags add no space
        {"<p>Hello</p><p>World</p>", "HelloWorld"},
        {"  a \r\n\t b \xC2\xA0 c\n", "a b c"},  // white space collapses to one space
        {"a &amp; b&nbsp;c &#10; d", "a &amp; b&nbsp;c &#10; d"},  // references stay as written
        {"<head><title>Title</title><style>p{color:red}</style></head><body>Body</body>", "Body"},
        {"<script>if (a < b) { x = '</div>'; }</script>After", "After"},
        {"<SCRIPT>x</Script >After", "After"},
        {"<script>x</scripts>y</script>After", "After"},
        {"<style>p{}</style\n>After", "After"},
        {"A<!-- hidden <b>x</b> -->B", "AB"},
        // "<!-->" and "<!--->" are whole empty comments, as browsers read them.
        {"A<!-->B-->C", "AB-->C"},
        {"A<!--->B-->C", "AB-->C"},
        {"A<!---->B", "AB"},
        {"A<!-- never closed", "A"},
        {"a < b and c > d", "a < b and c > d"},  // "<" before a space is text
        {"x<1y", "x<1y"},
        {"<a title=\"x>y\">link</a>", "link"},
        {"<a title x>y\">z</a>", "y\">z"},
        {"<pre>x = 1;\ny = 2;\nz = x + y;</pre>after", "after"},  // code pre is hidden
        {"<pre>We met at the harbour and talked for hours.</pre>",
         "We met at the harbour and talked for hours."},
        {"<pre><code>We met at the harbour and talked.</code></pre>after", "after"},
        {"text<", "text<"},
        {"<b", ""},
        {"<div class='x", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(visibleText(c.html), c.expected) << c.html;
    }
}

TEST(VisibleTextTest, BodyContentEndsAHeadLeftOpen) {
    struct Case {
        std::string html;
        std::string expected;
    } cases[] = {
        {"<html><head><title>T</title><body>Hello</body></html>", "Hello"},
        {"<head><meta charset=utf-8><title>T</title>\n<p>Hello</p>", "Hello"},
        {"<head><style>p{}</style><div>Hello</div>", "Hello"},
        {"<head><title>T</title> Hello <b>there</b>", "Hello there"},
        {"<head><link rel=x>\r\n\t<table><tr><td>Hi</td></tr></table>", "Hi"},
        {"<head><title>T</title></body>after", "after"},
        // White space, head elements and the title's own text leave the head open.
        {"<head>\n <meta name=a><link rel=b><title>Only a title</title>\n", ""},
        {"<head><script>var a = '<p>';</script><title>x</title>", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(visibleText(c.html), c.expected) << c.html;
    }
}

TEST(VisibleTextTest, PrefixStopsEarlyButAgreesWithTheWholeWalk) {
    std::string html;
    for (int i = 0; i < 200; ++i) html += "<p>word" + std::to_string(i) + " </p>";
    const std::string whole = visibleText(html);
    LookAheadBudget budget(html.size());
    const std::string prefix = visibleTextPrefix(html, 50, budget);
    EXPECT_LT(prefix.size(), whole.size());
    EXPECT_GE(prefix.size(), 50u);
    EXPECT_EQ(whole.substr(0, 50), prefix.substr(0, 50));
}

}  // namespace
}  // namespace tolvane
