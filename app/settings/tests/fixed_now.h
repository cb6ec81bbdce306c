#pragma once

#include "platform/foundation/date.h"

namespace tolvane::test_support {

// The instant the home screen's tests take for the present: 2027-01-15 08:00 UTC.
inline const Date now = Date::fromTimeIntervalSince1970(1'800'000'000);

inline Date ago(double seconds) {
    return now.addingTimeInterval(-seconds);
}

}  // namespace tolvane::test_support
