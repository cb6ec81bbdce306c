#include "mail_client/shown_date.h"

#include <algorithm>

namespace tolvane::mail_client {

QString shownDate(const QDateTime& date, QLocale::FormatType format) {
    return QLocale().toString(date.toLocalTime(), format);
}

int widestShownDateWidth(const QFontMetrics& metrics, QLocale::FormatType format) {
    const QLocale locale;
    int widest = 0;
    // A week of two-digit days gives every day name; 10 and 22 o'clock two-digit hours in a
    // 12-hour and a 24-hour clock, morning and evening.
    for (int month = 1; month <= 12; ++month) {
        for (int day = 22; day <= 28; ++day) {
            for (const int hour : {10, 22}) {
                const QDateTime date(QDate(2028, month, day), QTime(hour, 58, 58));
                widest = std::max(widest, metrics.horizontalAdvance(locale.toString(date, format)));
            }
        }
    }
    return widest;
}

}  // namespace tolvane::mail_client
