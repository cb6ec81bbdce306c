/*
 * Runs the prescan over small HTML fragments and compares the name of the encoding found. The
 * cases cover the two ways a meta can name one, the markup that must be stepped over, and the
 * limit on how far the scan reads.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/foundation/charsets/html_meta_charset.h"

namespace tolvane::charsets {
namespace {

// Turns a missing encoding into "none", so that a table row can expect it like any name.
std::string prescan(const std::string& html) {
    const std::optional<Encoding> encoding =
        prescanHtmlEncoding(reinterpret_cast<const uint8_t*>(html.data()), html.size());
    return encoding ? std::string(encoding->name) : "none";
}

// Several rows differ by one byte or by order: the slash in "iso-8859-2/>" joins the value while a
// space before it keeps the label whole, and content may come before http-equiv. The div row hides
// a meta inside a quoted title, which must be read as that attribute's value.
TEST(HtmlMetaCharset, FindsTheEncodingAMetaNames) {
    struct Case {
        const char* name;
        std::string html;
        const char* encoding;
    } cases[] = {
        {"meta charset", "<html><head><meta charset=\"utf-8\"></head>", "UTF-8"},
        {"http-equiv and content",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">",
         "windows-1251"},
        {"content before http-equiv",
         "<META CONTENT='text/html; CHARSET=KOI8-R' HTTP-EQUIV='content-type'>", "KOI8-R"},
        {"unquoted, self-closing", "<meta charset=iso-8859-2 />", "ISO-8859-2"},
        {"a slash joins an unquoted value", "<meta charset=iso-8859-2/>", "none"},
        {"content without http-equiv is no label", "<meta content=\"text/html; charset=utf-8\">",
         "none"},
        {"content with a quoted charset",
         "<meta http-equiv=content-type content=\"text/html;charset = 'gbk'\">", "GBK"},
        {"utf-16 reads as UTF-8", "<meta charset=\"utf-16\">", "UTF-8"},
        {"a label on no list", "<meta charset=\"x-no-such\">", "none"},
        {"the first attribute of a name counts", "<meta charset=\"utf-8\" charset=\"koi8-r\">",
         "UTF-8"},
        {"a later meta, after one that names none",
         "<meta name=\"viewport\"><meta charset=\"utf-8\">", "UTF-8"},
        {"inside a comment", "<!-- <meta charset=\"koi8-r\"> --><meta charset=utf-8>", "UTF-8"},
        {"a comment closed at once", "<!--><meta charset=\"koi8-r\">", "KOI8-R"},
        {"in another tag's attribute", "<div title=\"<meta charset=koi8-r>\">x</div>", "none"},
        {"metadata is no meta", "<metadata charset=\"koi8-r\">", "none"},
        {"after a processing instruction", "<?xml version=\"1.0\"?><meta charset=utf-8>", "UTF-8"},
        {"no meta", "<p>Hola</p>", "none"},
        {"empty", "", "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(prescan(c.html), c.encoding);
    }
}

TEST(HtmlMetaCharset, ReadsOnlyTheFirst1024Bytes) {
    // The tag is 22 bytes long. After 1002 spaces its ">" is byte 1024, the last one read; with
    // five more spaces just 17 bytes remain, up to "ut" inside the quotes.
    const std::string meta = "<meta charset=\"utf-8\">";
    EXPECT_EQ(prescan(std::string(1024 - meta.size(), ' ') + meta), "UTF-8");
    // A meta that the limit cuts inside its value names nothing.
    EXPECT_EQ(prescan(std::string(1024 - meta.size() + 5, ' ') + meta), "none");
    // A null pointer gives none before any byte is read.
    EXPECT_EQ(prescanHtmlEncoding(nullptr, 0), std::nullopt);
}

}  // namespace
}  // namespace tolvane::charsets
