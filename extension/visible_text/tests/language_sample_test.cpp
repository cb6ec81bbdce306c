/*
 * Checks exact sample strings: text is cut into word-like tokens, those without a letter and those
 * that are addresses or links are dropped, and the rest is joined by single spaces. The HTML and
 * plain-text entry points are held to the same token rules after quoted replies, headers and
 * non-visible markup have gone. The last test calls the HTML entry point from several threads at
 * once and compares with a result computed beforehand on one thread.
 */
#include "extension/visible_text/language_sample.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace tolvane {
namespace {

using HtmlTextTransformer::htmlLanguageSample;
using HtmlTextTransformer::languageSample;
using HtmlTextTransformer::plainTextLanguageSample;

TEST(LanguageSampleTest, KeepsWordLikeTokens) {
    struct Case {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", ""},
        {"  Hello,\n\n\tworld!  ", "Hello, world!"},
        // Character references become spaces and split words; longer ones stay as written.
        {"Tom&nbsp;and&amp;Jerry &#233;t&#xE9;", "Tom and Jerry t"},
        {"&#128512;smile", "smile"},
        {"a&abcdefghijk;b", "a&abcdefghijk;b"},
        {"&;x &#;y", "&;x &#;y"},
        // Addresses and links go, whatever their letter case.
        {"write to ann@example.com today", "write to today"},
        {"see WWW.Example.com or Www.x.org and HTTPS://x.y/z now", "see or and now"},
        {"ftp://files here, wwwx.com stays", "here, wwwx.com stays"},
        // Tokens need a letter.
        {"2024-05-01 12:30 -- 42% 3.14 a1b2 \xE2\x82\xAC"
         "5",
         "a1b2"},
        {"\xD9\xA1\xD9\xA2 \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85", "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85"},
        // Invisible fillers count as spaces.
        {"inter\xC2\xAD"
         "national",
         "inter national"},
        {"foo\xE2\x80\x8B"
         "bar\xE2\x80\x8C"
         "baz\xE2\x80\x8D"
         "qux",
         "foo bar baz qux"},
        {"a\xE2\x81\xA0"
         "b\xCD\x8F"
         "c\xE2\x80\x87"
         "d\xEF\xBB\xBF"
         "e",
         "a b c d e"},
        // Other white space splits too; tokens are joined by one space, as written.
        {"Ein\xC2\xA0Satz\xE3\x80\x80und\xE2\x80\xA8Mehr", "Ein Satz und Mehr"},
    };
    // The input is streamed into the failure message, since a loop over a table would otherwise
    // not tell which row failed.
    for (const Case& c : cases) {
        EXPECT_EQ(languageSample(c.text), c.expected) << c.text;
    }
}

TEST(LanguageSampleTest, HtmlSampleHoldsOnlyTheSendersRuns) {
    EXPECT_EQ(htmlLanguageSample(""), "");
    EXPECT_EQ(htmlLanguageSample("<blockquote>only quoted text here</blockquote>"), "");
    // Runs are joined with LF, so words on both sides of a tag stay apart.
    EXPECT_EQ(htmlLanguageSample("<p>Hello</p><p>World</p>"), "Hello World");
    EXPECT_EQ(
        htmlLanguageSample("<html><head><title>Newsletter</title><style>p{}</style></head><body>"
                           "<p>Bonjour&nbsp;\xC3\xA0 tous, <a href=\"https://x.fr\">lisez</a> "
                           "www.x.fr</p><pre>x = 1;\ny = 2;</pre><script>var a;</script>"
                           "<div class=\"gmail_quote\">Quoted English text</div>"
                           "<p>\xC3\x89"
                           "crivez \xC3\xA0 info@x.fr 2024</p></body></html>"),
        "Bonjour \xC3\xA0 tous, lisez \xC3\x89"
        "crivez \xC3\xA0");
}

TEST(LanguageSampleTest, HtmlSampleOfAHeadLeftOpen) {
    // A head without its end tag ends where the body begins, so the part still has a sample.
    EXPECT_EQ(htmlLanguageSample("<html><head><title>Newsletter</title>\n<body><p>Guten Morgen "
                                 "allerseits</p></body></html>"),
              "Guten Morgen allerseits");
    // With no body tag either, the text after the title still counts, and the inline b tag does
    // not split the sentence.
    EXPECT_EQ(htmlLanguageSample("<head><title>Newsletter</title>Bonjour <b>tout le monde</b>"),
              "Bonjour tout le monde");
}

TEST(LanguageSampleTest, PlainSample) {
    EXPECT_EQ(plainTextLanguageSample(""), "");
    // The "> quoted" line is dropped on its own, whereas the From line with an address ends the
    // text, so "old" goes with it.
    EXPECT_EQ(plainTextLanguageSample("Hola Ana,\n\nnos vemos el lunes.\n> quoted\n"
                                      "From: Ana <ana@x.es>\nold"),
              "Hola Ana, nos vemos el lunes.");
    // After a forward marker one level of quoting is peeled off: "> Hola" gives "Hola", and ">>
    // Adios", one level deeper, is left out.
    EXPECT_EQ(plainTextLanguageSample("Begin forwarded message:\n> Hola\n>> Adios"),
              "Begin forwarded message: Hola");
}

TEST(LanguageSampleTest, SamplesAgreeAcrossThreads) {
    const std::string html =
        "<div>Guten Tag, wir sehen uns &amp; bis bald.<pre>Dies ist ein ganz normaler Satz hier."
        "</pre><div id=\"yahoo_quoted_1\">Alt</div><hr>Text</div>";
    const std::string expected = htmlLanguageSample(html);
    // Without this check, the comparisons below would also pass if every call returned an empty
    // sample.
    ASSERT_FALSE(expected.empty());
    std::vector<std::string> results(8);
    std::vector<std::thread> threads;
    // The vector has its full size before the first thread starts and each thread writes only its
    // own element, so no lock is needed. The index is captured by value because the loop goes on
    // changing it.
    for (std::size_t t = 0; t < results.size(); ++t) {
        threads.emplace_back([&, t] {
            std::string last;
            for (int i = 0; i < 50; ++i) last = htmlLanguageSample(html);
            results[t] = last;
        });
    }
    // Joining comes before the results are read, and before the captured locals go out of scope.
    for (std::thread& thread : threads) thread.join();
    for (const std::string& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace tolvane
