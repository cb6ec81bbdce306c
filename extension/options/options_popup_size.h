#pragma once

namespace tolvane {

// The popup's fixed numbers and its height from a measurement of its content.
namespace OptionsPopupSize {

inline constexpr int width = 540;
inline constexpr int measuringHeight = 2000;
inline constexpr int padding = 4;
inline constexpr int smallestHeight = 220;
inline constexpr int largestHeight = 700;
inline constexpr int unmeasurableHeight = 360;

// ceil(measured) + padding, kept within the bounds; a measurement that is not finite gives the
// fixed fallback.
int height(double measured);

}  // namespace OptionsPopupSize

}  // namespace tolvane
