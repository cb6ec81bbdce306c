/*
 * Turns a moment into zero-padded local year-month and year-month-day texts, which sort in date
 * order for four-digit years.
 */
#include "shared/calendar_keys.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace tolvane {

CivilDate localCivilDate(Date date) {
    // Rounds towards the earlier second: -0.5 becomes -1, while the cast alone would give 0 and
    // move the moment into 1970.
    std::time_t seconds = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
    std::tm parts{};
    if (!localtime_r(&seconds, &parts)) return {};
    // A tm_year of 125 and a tm_mon of 0 mean January 2025.
    return CivilDate{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

std::string monthKey(Date date) {
    CivilDate civil = localCivilDate(date);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d", civil.year, civil.month);
    return buffer;
}

std::string dayKey(Date date) {
    CivilDate civil = localCivilDate(date);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", civil.year, civil.month, civil.day);
    return buffer;
}

}  // namespace tolvane
