#pragma once

#include <QDateTime>
#include <QFontMetrics>
#include <QLocale>
#include <QString>

namespace tolvane::mail_client {

// A message's date as the window writes it: in the reader's time zone and the locale's `format`.
QString shownDate(const QDateTime& date, QLocale::FormatType format);

// The width of the widest date `shownDate` writes in `format` (over every month, day name and
// hour of the day): a place this wide shows any readable date whole.
int widestShownDateWidth(const QFontMetrics& metrics, QLocale::FormatType format);

}  // namespace tolvane::mail_client
