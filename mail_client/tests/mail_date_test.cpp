#include <QDateTime>
#include <string>

#include <gtest/gtest.h>

#include "mail_client/mail_date.h"

namespace tolvane {
namespace {

using mail_client::readMailDate;

qint64 utc(int year, int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC)
        .toMSecsSinceEpoch();
}

struct DateCase {
    const char* header;
    qint64 instant;     // milliseconds since 1970, UTC
    int offsetMinutes;  // what the result keeps of the sender's zone
};

TEST(MailDateTest, ReadsEveryFormMailWritesAsTheRightInstant) {
    const DateCase cases[] = {
        {"Tue, 16 Dec 2025 10:00:00 -0400", utc(2025, 12, 16, 14, 0), -240},
        {"Tue, 16 Dec 2025 10:00:00 +0530", utc(2025, 12, 16, 4, 30), 330},
        // A comment after the zone, as most mailers write its name.
        {"Tue, 16 Dec 2025 10:00:00 -0400 (EDT)", utc(2025, 12, 16, 14, 0), -240},
        // Two spaces before a one-digit day, and a day without its name or seconds.
        {"Sat,  6 Dec 2025 05:45:00 +0100", utc(2025, 12, 6, 4, 45), 60},
        {"6 Dec 2025 05:45 +0100", utc(2025, 12, 6, 4, 45), 60},
        {"Sat, 06 Dec 2025 05:45:07 +0100", utc(2025, 12, 6, 4, 45, 7), 60},
        // The old zone names, in any case.
        {"Tue, 16 Dec 2025 10:00:00 UT", utc(2025, 12, 16, 10, 0), 0},
        {"Tue, 16 Dec 2025 10:00:00 GMT", utc(2025, 12, 16, 10, 0), 0},
        {"Tue, 16 Dec 2025 10:00:00 EST", utc(2025, 12, 16, 15, 0), -300},
        {"Tue, 16 Dec 2025 10:00:00 EDT", utc(2025, 12, 16, 14, 0), -240},
        {"Tue, 16 Dec 2025 10:00:00 CST", utc(2025, 12, 16, 16, 0), -360},
        {"Tue, 16 Dec 2025 10:00:00 CDT", utc(2025, 12, 16, 15, 0), -300},
        {"Tue, 16 Dec 2025 10:00:00 MST", utc(2025, 12, 16, 17, 0), -420},
        {"Tue, 16 Dec 2025 10:00:00 MDT", utc(2025, 12, 16, 16, 0), -360},
        {"Tue, 16 Dec 2025 10:00:00 PST", utc(2025, 12, 16, 18, 0), -480},
        {"Tue, 16 Dec 2025 10:00:00 PDT", utc(2025, 12, 16, 17, 0), -420},
        {"tue, 16 dEC 2025 10:00:00 gmt", utc(2025, 12, 16, 10, 0), 0},
        // Zones that do not tell where the sender is: the time as written, in UTC.
        {"Tue, 16 Dec 2025 10:00:00 -0000", utc(2025, 12, 16, 10, 0), 0},
        {"Tue, 16 Dec 2025 10:00:00 A", utc(2025, 12, 16, 10, 0), 0},
        {"Tue, 16 Dec 2025 10:00:00 n", utc(2025, 12, 16, 10, 0), 0},
        {"Tue, 16 Dec 2025 10:00:00 Z", utc(2025, 12, 16, 10, 0), 0},
        {"Tue, 16 Dec 2025 10:00:00 CEST", utc(2025, 12, 16, 10, 0), 0},
        {"Tue, 16 Dec 2025 10:00:00 (no zone)", utc(2025, 12, 16, 10, 0), 0},
        // Two- and three-digit years.
        {"Tue, 16 Dec 25 10:00:00 +0000", utc(2025, 12, 16, 10, 0), 0},
        {"1 Jan 00 00:00:00 +0000", utc(2000, 1, 1, 0, 0), 0},
        {"31 Dec 49 23:59:59 +0000", utc(2049, 12, 31, 23, 59, 59), 0},
        {"1 Jan 50 00:00:00 +0000", utc(1950, 1, 1, 0, 0), 0},
        {"21 Nov 97 09:55:06 GMT", utc(1997, 11, 21, 9, 55, 6), 0},
        {"Tue, 16 Dec 125 10:00:00 +0000", utc(2025, 12, 16, 10, 0), 0},
        // Folded over lines, with a comment (an example of the standard itself).
        {"Thu,\r\n      13\r\n        Feb\r\n          1969\r\n      23:32\r\n"
         "               -0330 (Newfoundland Time)",
         utc(1969, 2, 14, 3, 2), -210},
        // Comments wherever white space may stand, nested, with escaped parentheses.
        {"(sent) Tue (day (of (the) week)) , (a \\) b) 16 (d) Dec (m) 2025 (y) 10 (h) : (\\() 00 "
         ": 00 (s) +0100 (CET) (more)",
         utc(2025, 12, 16, 9, 0), 60},
        {"Tue,16Dec2025 10:00:00+0100", utc(2025, 12, 16, 9, 0), 60},
        // The day's name does not have to fit the date (16 December 2025 is a Tuesday).
        {"Fri, 16 Dec 2025 10:00:00 +0000", utc(2025, 12, 16, 10, 0), 0},
        // A leap day, and a leap second shown as the second before it.
        {"Thu, 29 Feb 2024 12:00:00 +0000", utc(2024, 2, 29, 12, 0), 0},
        {"Wed, 31 Dec 2025 23:59:60 +0000", utc(2025, 12, 31, 23, 59, 59), 0},
    };
    for (const DateCase& c : cases) {
        const QDateTime date = readMailDate(c.header);
        EXPECT_TRUE(date.isValid()) << c.header;
        if (!date.isValid()) continue;
        EXPECT_EQ(date.toMSecsSinceEpoch(), c.instant)
            << c.header << " read as " << date.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(date.offsetFromUtc(), c.offsetMinutes * 60) << c.header;
    }
}

TEST(MailDateTest, RefusesWhatIsNotADateWithoutCrashing) {
    const std::string deepComment =
        "16 Dec 2025 10:00:00 +0000 " + std::string(100000, '(') + std::string(99999, ')');
    const std::string cases[] = {
        "",
        "   ",
        "\r\n       <HR>",
        "Pn, 29 paX 2007 21:13:00 +0100",
        "Wed, 15 Dec 2010    59:10 -0500",
        "Tue, 12 Oct 2010 16:21:05 H0500",
        "31 Apr 2025 10:00:00 +0000",
        "29 Feb 2025 10:00:00 +0000",
        "0 Dec 2025 10:00:00 +0000",
        "32 Dec 2025 10:00:00 +0000",
        "16 Dec 2025 24:00:00 +0000",
        "16 Dec 2025 10:60:00 +0000",
        "16 Dec 2025 10:00:61 +0000",
        "16 Dec 2025 10:00:00 +0160",
        "16 Dec 2025 10:00:00 +01",
        "16 Dec 2025 10:00:00 J",
        "16 Dec 2025 10:00:00 XY",
        "16 Dec 2025 10:00:00 +0000 later",
        "16 Dec 2025 1:00:00 +0000",
        "116 Dec 2025 10:00:00 +0000",
        "16 Dec 1899 10:00:00 +0000",
        "16 Dec 10000 10:00:00 +0000",
        "16 Dec 5 10:00:00 +0000",
        "16 Decembre 2025 10:00:00 +0000",
        "Tuesday, 16 Dec 2025 10:00:00 +0000",
        ", 16 Dec 2025 10:00:00 +0000",
        "16 Dec 2025 10:00:00 +0000 (never closed",
        "16 Dec 2025 10:00:00 +0000 (ends in an escape\\",
        "16 Dec 2025 10:00:00 +0000 )",
        std::string("16 Dec 2025 10:00:00 +0000\0", 27),
        "\xff\xfe 16 Dec 2025 10:00:00 +0000",
        deepComment,
    };
    for (const std::string& text : cases) {
        const QDateTime date = readMailDate(QByteArrayView(text.data(), qsizetype(text.size())));
        EXPECT_FALSE(date.isValid())
            << text.substr(0, 80) << " read as " << date.toString(Qt::ISODate).toStdString();
    }
    // As deep a comment as that, closed, is read.
    EXPECT_TRUE(readMailDate(deepComment + ")").isValid());
}

}  // namespace
}  // namespace tolvane
