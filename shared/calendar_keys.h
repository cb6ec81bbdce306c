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

}  // namespace tolvane
