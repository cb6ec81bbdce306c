#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/foundation/date.h"

namespace tolvane {

// The current locale's formatters (ICU), each made afresh for the call.
namespace Formatters {

// A relative phrase for `date` seen from `now`, in whole words ("3 days ago", "in 2 hours"), in the
// largest unit (years, months, weeks, days, hours, minutes, seconds) that is at least one.
std::string relativeDateTime(Date date, Date now);

// The date in the locale's abbreviated style, without time ("Dec 2, 2026"), in the local zone.
std::string abbreviatedDate(Date date);

// A whole number with the locale's digit grouping ("20,000").
std::string integer(int64_t value);

// An "and" list of standard width ("Catalan, Czech, and Greek").
std::string andList(const std::vector<std::string>& items);

}  // namespace Formatters
}  // namespace tolvane
