/*
 * Turns a measured height into a bounded integer, clamping before the cast so that huge values
 * cannot overflow int.
 */
#include "extension/options/options_popup_size.h"

#include <algorithm>
#include <cmath>

namespace tolvane {
namespace OptionsPopupSize {

int height(double measured) {
    if (!std::isfinite(measured)) return unmeasurableHeight;
    const double padded = std::ceil(measured) + padding;
    return static_cast<int>(std::clamp(padded, double(smallestHeight), double(largestHeight)));
}

}  // namespace OptionsPopupSize
}  // namespace tolvane
