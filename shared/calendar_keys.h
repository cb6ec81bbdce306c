#pragma once

#include <string>

#include "platform/foundation/date.h"

namespace tolvane {

// Year, month and day of a date in the local calendar and time zone (TZ).
struct CivilDate {
    int year = 0;
    int month = 0;
    int day = 0;
};

CivilDate localCivilDate(Date date);

// The keys under which counts are kept per month and per day: "%04d-%02d" and "%04d-%02d-%02d" in
// the local calendar and time zone.
std::string monthKey(Date date);
std::string dayKey(Date date);

}  // namespace tolvane
