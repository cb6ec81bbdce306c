#include "mail_client/shown_header.h"

#include <QTextBoundaryFinder>

namespace tolvane::mail_client {

QString shownHeaderLine(const QString& value, qsizetype limit) {
    QString line;
    if (isCutForShowing(value, limit)) {
        // Never between the halves of a surrogate pair or a letter and its accents. The letters
        // past the cut that the boundary needs are few: a handful is enough to see it.
        const QString around = value.left(limit + 16);
        QTextBoundaryFinder letters(QTextBoundaryFinder::Grapheme, around);
        letters.setPosition(limit);
        qsizetype cut = limit;
        if (!letters.isAtBoundary()) cut = qMax<qsizetype>(0, letters.toPreviousBoundary());
        line = value.left(cut) + QChar(0x2026);
    } else {
        line = value;
    }
    line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

QString headerToolTip(const QString& value) {
    return QStringLiteral("<qt>") + shownHeaderLine(value, kLongestShownTip).toHtmlEscaped() +
           QStringLiteral("</qt>");
}

}  // namespace tolvane::mail_client
