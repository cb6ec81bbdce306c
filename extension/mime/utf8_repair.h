// Reading engine bytes as UTF-8 text: every ill-formed sequence becomes U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tolvane {

// Replaces each maximal ill-formed subsequence with one U+FFFD; well-formed text is unchanged.
std::string repairUtf8(const uint8_t* bytes, size_t length);

// Whether the bytes are well-formed UTF-8 throughout.
bool isWellFormedUtf8(const uint8_t* bytes, size_t length);

}  // namespace tolvane
