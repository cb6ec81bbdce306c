/*
 * Checks the banner from the inside out: where in an HTML text it belongs, what its block and
 * images contain, and how it is put into a page and then into a whole mail message. The insertion
 * point is a byte offset that follows the way an HTML parser opens the body, not a search for a
 * body tag. Inserting is expected to happen once: a page that has the banner comes back unchanged,
 * and a message that has it gives nullopt. The last test parses the written messages again, so a
 * result that only looks right as text does not pass.
 */
#include "extension/presentation/in_email_banner.h"

#include "extension/mime/lossless_mime_object.h"

#include <QByteArray>
#include <QImage>

#include <gtest/gtest.h>

namespace tolvane {
namespace {

// Each row gives a text and the part of it that must stay ahead of the banner. The index follows
// the parser's state: white space, comments and head elements leave the body closed, while text or
// an element such as p or div opens it, and the banner then goes in front of that content. Where
// an explicit body tag opens it, the banner goes after the tag.
TEST(InEmailBannerTest, InsertionIndexIsWhereTheBodysContentBegins) {
    struct Case {
        const char* label;
        std::string html;
        std::string before;  // the text the banner goes after; empty: the start of the text
    };
    // In the first row "<html>" and "<body>" are six bytes each, so the index is 12. In the row
    // with the hidden div the div has already opened the body, so the index is 0 although a body
    // tag follows. The byte-order mark counts as three bytes, so "Hola" after one gives 3. An
    // unfinished construct, such as an unclosed comment or template, puts the banner before it,
    // because anything written after its start would be swallowed.
    const std::vector<Case> cases = {
        {"plain body", "<html><body>Hi", "<html><body>"},
        {"body inside title, real body in capitals",
         "<html><head><title>a <body> b</title></head><BODY class=\"x\">Hi",
         "<html><head><title>a <body> b</title></head><BODY class=\"x\">"},
        {"quoted > in attribute", "<body data-a=\"1>2\" title='x>y'>Hi",
         "<body data-a=\"1>2\" title='x>y'>"},
        // Anything that only a body holds opens it: a later body tag changes nothing.
        {"body in a comment, then a paragraph", "<!-- <body> --><p>x</p><body id=b>Hi",
         "<!-- <body> -->"},
        {"hidden div before the body tag", "<div style='display:none'><body>Hi", ""},
        {"after the head", "<html><head><title>T</title></head>\n<div hidden><body>Hi",
         "<html><head><title>T</title></head>\n"},
        {"text before the body tag", "<html><head></head>\n Hola<body>x", "<html><head></head>\n "},
        {"a reference is text", "<head></head>&nbsp;<body>", "<head></head>"},
        {"white space, comments and head elements before the body",
         "<!DOCTYPE html>\n<html lang=es>\n<head><meta charset=utf-8><link rel=x><base href=y>"
         "<noscript><style>a{}</style></noscript></head>\n<!-- c -->\n<body>Hi",
         "<!DOCTYPE html>\n<html lang=es>\n<head><meta charset=utf-8><link rel=x><base href=y>"
         "<noscript><style>a{}</style></noscript></head>\n<!-- c -->\n<body>"},
        {"end tags the head drops", "<head></p></div></head><body>Hi",
         "<head></p></div></head><body>"},
        {"end tag of the body or a line break opens it", "<head></head></br><body>",
         "<head></head>"},
        {"only a head", "<html><head><title>T</title></head></html>",
         "<html><head><title>T</title></head>"},
        {"only a document type", "<!DOCTYPE html>", "<!DOCTYPE html>"},
        // Decoding takes a byte-order mark away before the parser reads the document type.
        {"byte-order mark and document type", "\xEF\xBB\xBF<!DOCTYPE html>\n<html><p>Hi",
         "\xEF\xBB\xBF<!DOCTYPE html>\n<html>"},
        {"byte-order mark before text", "\xEF\xBB\xBFHola", "\xEF\xBB\xBF"},
        {"only a byte-order mark", "\xEF\xBB\xBF", "\xEF\xBB\xBF"},
        {"a mark later is text", "<html>\xEF\xBB\xBF<!DOCTYPE html><body>", "<html>"},
        {"template content is no body", "<head><template><div>x</div></template></head><body>Hi",
         "<head><template><div>x</div></template></head><body>"},
        {"unclosed template", "<head><template><p>x", "<head>"},
        {"comment ended by --!>", "<!-- a --!><body>Hi", "<!-- a --!><body>"},
        // Attribute values as the tokenizer reads them.
        {"quotation mark in an unquoted value", "<body class=a'b><p>Hola</p><img alt='x>y'>",
         "<body class=a'b>"},
        {"quotation mark after a bare =", "<meta =\"><body>x\">", "<meta =\"><body>"},
        // A parser reads code points: a combining mark after ">" is text, not part of the tag.
        {"a mark after a tag's end", "<head><meta charset=utf-8>\xCC\x81<body>Hi",
         "<head><meta charset=utf-8>"},
        {"tag name holding =\"", "<c=\"><!--\"><body>", ""},
        // "</" before a non-letter reads up to the next ">"; "</>" is nothing.
        {"end tag open then >", "<html></><body>Hi", "<html></><body>"},
        {"end tag open then space", "<html></ b><body>Hi", "<html></ b><body>"},
        {"such a comment hides a body tag", "<html></ <body> x>y", "<html></ <body> "},
        {"comment that ends itself", "<!--><body>Hi", "<!--><body>"},
        {"cdata outside foreign content ends at its first >", "<![CDATA[<body>]]><body>Hi",
         "<![CDATA[<body>"},
        {"body in script", "<script>var s='<body>';</script ><body>Hi",
         "<script>var s='<body>';</script ><body>"},
        {"script closer that is not one", "<script>a</scripty><body></script><body>Hi",
         "<script>a</scripty><body></script><body>"},
        {"doctype and processing instruction", "<!DOCTYPE html><?xml x?><body>Hi",
         "<!DOCTYPE html><?xml x?><body>"},
        {"head only", "<html><head><style>p{}</style></head><p>Hi</p></head>x",
         "<html><head><style>p{}</style></head>"},
        {"neither", "<p>Hello</p>", ""},
        {"plaintext opens the body", "<head></head><plaintext><body>Hi", "<head></head>"},
        {"plaintext at the start", "<plaintext><body>Hi", ""},
        {"stray less-than", "<head>< b <3 <body>Hi", "<head>"},
        {"unclosed comment", "<head></head><!-- <body>", "<head></head>"},
        {"unclosed raw text", "<title><body>", ""},
        {"body tag at the very end", "<body>", "<body>"},
        {"body name runs to the end", "<body", ""},
        {"empty", "", ""},
    };
    // Only the length of `before` is compared, so a new row must repeat the start of its html byte
    // for byte, escapes included; a typing slip of the same length would go unnoticed.
    for (const Case& c : cases)
        EXPECT_EQ(InEmailBanner::insertionIndex(c.html), c.before.size()) << c.label;
}

// Pins the parts of the block that other code or the mail's reader depends on: its opening marker,
// its end, its line count, the escaping and the colours.
TEST(InEmailBannerTest, BlockEscapesTheSentenceAndKeepsItsContract) {
    const std::string block = InEmailBanner::html("Tom & \"Jerry\" <b>");
    EXPECT_TRUE(block.starts_with("<!-- tolvane-banner -->\n<style type=\"text/css\">\n"));
    EXPECT_TRUE(block.ends_with("  </div>\n</div>"));
    // Nineteen line breaks make twenty lines, the last of them without a break. A sentence with a
    // line break of its own would change the count, so the one used here has none.
    EXPECT_EQ(std::count(block.begin(), block.end(), '\n'), 19);
    // The sentence stands between tags, not in an attribute, so the ampersand and the angle
    // brackets are escaped while the quotation marks stay as they are.
    EXPECT_NE(block.find(">Tom &amp; \"Jerry\" &lt;b&gt;</div>"), std::string::npos);
    // The hint is one sentence cut in two by the icon. This checks the half before the image, and
    // the next check the half that follows the end of its tag.
    EXPECT_NE(block.find("To change translation options, click the <img "
                         "class=\"tolvane-banner-icon\""),
              std::string::npos);
    EXPECT_NE(block.find("/> icon at the top of the message</div>"), std::string::npos);
    EXPECT_NE(block.find("\n    <img class=\"tolvane-banner-mark\""), std::string::npos);
    EXPECT_NE(block.find("user-select:none !important;\">×</label>"), std::string::npos);
    // The second value in var() applies as long as the custom property is not set. The rule
    // checked next sets that property, so the background changes without a second background
    // declaration.
    EXPECT_NE(block.find("background:var(--tolvane-banner-background, #f2f2f7) !important;"),
              std::string::npos);
    EXPECT_NE(block.find("#tolvane-banner { --tolvane-banner-background: #2c2c2e !important;"),
              std::string::npos);
}

// Cuts the base64 text out of an img element and decodes it. The class name and the data prefix
// must match exactly; the payload then runs to the next quotation mark, a character base64 does
// not use. The checks are EXPECT and not ASSERT because a function that returns a value cannot use
// ASSERT. Data that does not decode gives a null image, which the callers' size checks then catch.
QImage imageFromElement(const std::string& element, const char* className) {
    const std::string before =
        std::string("<img class=\"") + className + "\" src=\"data:image/png;base64,";
    EXPECT_TRUE(element.starts_with(before)) << element.substr(0, 80);
    const size_t end = element.find('"', before.size());
    const QByteArray png = QByteArray::fromBase64(
        QByteArray::fromStdString(element.substr(before.size(), end - before.size())));
    // These are the eight bytes that every PNG file begins with. They are checked apart from the
    // decoding so that a failure shows whether the base64 or the picture is at fault.
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    return QImage::fromData(png, "PNG");
}

TEST(InEmailBannerTest, ImagesAreValidPngOfTheirSizes) {
    const QImage mark = imageFromElement(InEmailBanner::markImageHTML(), "tolvane-banner-mark");
    EXPECT_EQ(mark.size(), QSize(40, 40));
    EXPECT_TRUE(InEmailBanner::markImageHTML().ends_with("margin-top:-1px !important;\" />"));
    const QImage icon = imageFromElement(InEmailBanner::iconImageHTML(), "tolvane-banner-icon");
    // ASSERT, because the loops below read pixels up to 47 in both directions and a smaller image
    // would be read outside its bounds.
    ASSERT_EQ(icon.size(), QSize(48, 48));
    // The symbol is tinted mid-grey; its surroundings stay transparent.
    EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    // Stays false if no pixel is fully opaque. Without it an entirely transparent icon would pass,
    // since the loop would have nothing to compare.
    bool tinted = false;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const QRgb pixel = icon.pixel(x, y);
            // Only fully opaque pixels are compared, as the soft edges of the symbol carry partial
            // alpha. Red may lie between 113 and 117, which leaves room for rounding.
            if (qAlpha(pixel) == 255) {
                tinted = true;
                EXPECT_NEAR(qRed(pixel), 115, 2);
                EXPECT_EQ(qRed(pixel), qBlue(pixel));
            }
        }
    EXPECT_TRUE(tinted);
    // The optional must hold a value before the next line dereferences it, so this one stops the
    // test.
    ASSERT_TRUE(TolvaneBrand::icon().has_value());
    EXPECT_FALSE(TolvaneBrand::icon()->isNull());
}

// The whole page is compared, so the text on both sides of the banner must survive byte for byte.
// The second insert gets a page that already has the block and must return it as it is, not with
// two banners.
TEST(InEmailBannerTest, InsertPlacesTheBlockOnce) {
    const std::string page = "<html><body><p>Hola</p></body></html>";
    const std::string once = InEmailBanner::insert("Translated from Spanish", page);
    EXPECT_EQ(once, "<html><body>" + InEmailBanner::html("Translated from Spanish") +
                        "<p>Hola</p></body></html>");
    EXPECT_EQ(InEmailBanner::insert("Translated from Spanish", once), once);
}

// Builds a message with a plain part first and then a part of the given type. The header lines end
// in CRLF, and the line break after the body belongs to the closing delimiter, not to the body.
std::string message(const std::string& type, const std::string& body) {
    return "From: a@example.com\r\nTo: b@example.com\r\nSubject: Hola\r\n"
           "Message-ID: <1@example.com>\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/alternative; boundary=\"b1\"\r\n\r\n"
           "--b1\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHola\r\n"
           "--b1\r\nContent-Type: " +
           type + "; charset=utf-8\r\n\r\n" + body + "\r\n--b1--\r\n";
}

// A result means the message was changed; nullopt means there was nothing to write. The cases for
// nullopt are a banner already there, no HTML part and an empty message.
TEST(InEmailBannerTest, ApplyWritesIntoTheHtmlPartOnly) {
    const std::string original = message("text/html", "<html><body><p>Hola</p></body></html>");
    const std::optional<std::string> banner =
        InEmailBanner::apply("Translated from Spanish", original);
    ASSERT_TRUE(banner.has_value());
    // The block must follow the body tag directly, so it stands ahead of the paragraph in the
    // reader's view.
    EXPECT_NE(banner->find("<body><!-- tolvane-banner -->"), std::string::npos);
    // Everything ahead of the HTML part's delimiter, that is the message headers and the plain
    // part, must come back byte for byte.
    EXPECT_TRUE(
        banner->starts_with(original.substr(0, original.find("--b1\r\nContent-Type: text/html"))));
    // A message decoded twice keeps its one banner.
    EXPECT_EQ(InEmailBanner::apply("Translated from Spanish", *banner), std::nullopt);

    // The text holds a body tag, yet the part is text/plain: the content type decides, not what
    // the text looks like.
    const std::string plainOnly =
        "From: a@example.com\r\nSubject: x\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n\r\nHola <body>\r\n";
    EXPECT_EQ(InEmailBanner::apply("x", plainOnly), std::nullopt);
    EXPECT_EQ(InEmailBanner::apply("x", ""), std::nullopt);
}

// Whatever apply hands back reads again with the banner in the part the reader is shown. A
// message whose header blocks only line breaks close (no blank line anywhere) must not have the
// written part's new blank line end the enclosing header there, which would swallow the
// delimiter lines and the part itself.
TEST(InEmailBannerTest, ApplyOutputReadsBackWithTheBanner) {
    // The first message has a part with no body at all, the second a body straight after the
    // header line, and the third the same inside a nested multipart, where two enclosing headers
    // are at stake.
    const std::string noBlankLines[] = {
        "Content-Type:multipart;boundary=X\n--X\nContent-Type:text/html\n--X",
        "Content-Type: multipart/alternative; boundary=b\r\n--b\r\n"
        "Content-Type: text/html\r\n<p>Hola</p>\r\n--b--\r\n",
        "Content-Type: multipart/mixed; boundary=m\n--m\nContent-Type: multipart/alternative; "
        "boundary=a\n--a\nContent-Type: text/html\n<p>Hola</p>\n--a--\n--m--\n",
    };
    for (const std::string& original : noBlankLines) {
        const std::optional<std::string> applied = InEmailBanner::apply("Translated", original);
        // Declining such a message is allowed. The rule tested here binds only what apply hands
        // back.
        if (!applied) continue;
        // Parsed afresh from the written bytes, so nothing apply knew about the original can hide
        // a broken structure. The ASSERTs stop at the first step that fails, as each later one
        // uses its result.
        const auto again = LosslessMime::init(*applied);
        ASSERT_NE(again, nullptr) << original;
        const std::optional<int64_t> index = again->preferredRenderableTextPartIndex(true);
        ASSERT_TRUE(index.has_value()) << original;
        const std::optional<std::string> text = again->textPartUTF8(*index);
        ASSERT_TRUE(text.has_value()) << original;
        EXPECT_NE(text->find(InEmailBanner::marker()), std::string::npos) << original;
    }
}

}  // namespace
}  // namespace tolvane
