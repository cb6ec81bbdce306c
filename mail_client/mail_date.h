#pragma once

#include <QByteArrayView>
#include <QDateTime>

namespace tolvane::mail_client {

// The instant a Date header names, read as mail writes it, old forms included: an optional day
// name, comments (nested, with backslash escapes) and white space (line breaks too) between the
// parts, a one- or two-digit day, a two-digit year (00–49 in 2000–2049, 50–99 in 1950–1999) or a
// three-digit one (counted from 1900), optional seconds (a leap second 60 reads as 59), a zone as
// "+hhmm"/"-hhmm" or a name (UT, GMT, EST/EDT, CST/CDT, MST/MDT, PST/PDT), in any case.
//
// The result carries the header's offset. Where the header does not say where it was written the
// result is in UTC: "-0000", the one-letter military zones (their signs were published reversed
// and senders used both, so they tell nothing), other alphabetic zone names ("CET", "IST":
// several places share them) and no zone at all.
//
// A day name that does not fit the date is not held against it: senders get it wrong, and the
// reader is better served by the date than by the raw text.
//
// Invalid when the text is not a date: a part missing or out of place, something after the zone,
// a day the month does not have, an hour past 23, a minute past 59, a second past 60, a zone with
// more than 59 minutes, a year before 1900 or past 9999.
QDateTime readMailDate(QByteArrayView text);

}  // namespace tolvane::mail_client
