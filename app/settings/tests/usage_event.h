#pragma once

#include <string>

#include "platform/foundation/property_value.h"

namespace tolvane::test_support {

// A usage event as the tests record it from the `track` service.
struct UsageEvent {
    std::string name;
    PropertyValue::Dictionary properties;
};

}  // namespace tolvane::test_support
