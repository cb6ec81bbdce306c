#include "shared/calendar_keys.h"

#include <cmath>
#include <ctime>

namespace tolvane {

CivilDate localCivilDate(Date date) {
    std::time_t seconds = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
    std::tm parts{};
    if (!localtime_r(&seconds, &parts)) return {};
    return CivilDate{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
}

}  // namespace tolvane
