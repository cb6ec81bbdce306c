/*
 * Checks how header values are shortened for display: one-line values cut to a limit, and tooltips
 * that pass through HTML and must come out as the same plain text.
 */
#include <QString>
#include <QTextDocument>

#include <gtest/gtest.h>

#include "mail_client/shown_header.h"

namespace tolvane {
namespace {

using mail_client::headerToolTip;
using mail_client::kLongestShownTip;
using mail_client::shownHeaderLine;

struct LineCase {
    const char* what;
    QString value;
    qsizetype limit;
    QString shown;
};

TEST(ShownHeaderTest, AValueLongerThanTheLimitIsCutBetweenLettersAndEndsInAnEllipsis) {
    const QString ellipsis(QChar(0x2026));
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");  // two UTF-16 units
    const QString accent = QString::fromUtf8("e\xCC\x81");       // e and a combining acute
    // Limits count UTF-16 units, and the ellipsis comes on top of them. With limit 6, "abcde" and
    // a two-unit face would be cut inside the pair, so only 5 units stay; after "abcd" the pair
    // ends exactly at 6 and is kept. CR and LF become one space each, so folding leaves the length
    // unchanged.
    const LineCase cases[] = {
        {"short", "Hola", 10, "Hola"},
        {"as long as the limit", "abcdef", 6, "abcdef"},
        {"one past the limit", "abcdefg", 6, "abcdef" + ellipsis},
        {"folded lines", "a\r\n b\nc", 10, "a   b c"},
        {"folded and cut", "ab\r\ncdef", 4, "ab  " + ellipsis},
        {"a surrogate pair across the limit", "abcde" + face + "x", 6, "abcde" + ellipsis},
        {"a surrogate pair up to the limit", "abcd" + face + "x", 6, "abcd" + face + ellipsis},
        {"an accent across the limit", "abcde" + accent + "x", 6, "abcde" + ellipsis},
        {"one letter over the whole limit", accent + accent, 1, ellipsis},
    };
    for (const LineCase& c : cases) {
        EXPECT_EQ(shownHeaderLine(c.value, c.limit), c.shown) << c.what;
        EXPECT_EQ(mail_client::isCutForShowing(c.value, c.limit), c.value.size() > c.limit)
            << c.what;
    }
}

// The tooltip shows the value as written, not as markup, and no more of it than a screen holds.
TEST(ShownHeaderTest, TheTooltipShowsTheValueAsWrittenAndBounded) {
    QTextDocument tip;
    tip.setHtml(headerToolTip("Ana <ana@example.org> & <b>Bo</b>"));
    EXPECT_EQ(tip.toPlainText(), "Ana <ana@example.org> & <b>Bo</b>");

    const QString huge = QString("lorem ipsum ").repeated(100'000);
    tip.setHtml(headerToolTip(huge));
    const QString shown = tip.toPlainText();
    // The extra unit is the ellipsis.
    EXPECT_LE(shown.size(), kLongestShownTip + 1);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    // Trimmed because the cut may fall on the space between two words.
    EXPECT_TRUE(huge.startsWith(shown.chopped(1).trimmed()));
}

}  // namespace
}  // namespace tolvane
