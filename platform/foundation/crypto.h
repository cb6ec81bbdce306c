#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

namespace Crypto {
std::array<uint8_t, 32> sha256(std::string_view bytes);
// 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);
std::string hex(const uint8_t* bytes, size_t size);
// A random (version 4) UUID in upper case, as the platform writes it.
std::string uuidString();
}  // namespace Crypto

namespace Base64 {
std::string encode(std::string_view bytes);
// Strict standard alphabet with padding; none for anything else.
std::optional<std::string> decode(std::string_view text);
}  // namespace Base64

}  // namespace tolvane
