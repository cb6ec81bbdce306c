#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// Names a message and its sender from the raw bytes alone, so the same message gets the same
// name in any process on any day. Pure functions; safe on any thread.
namespace MessageKey {

// The header lookup reads at most this many bytes from the start of the message.
inline constexpr std::size_t headerScanLimit = 262'144;

// "mid-" and the SHA-256 of the normalised Message-ID, else "raw-" and the SHA-256 of every byte.
std::string key(std::string_view message);
// The Message-ID inside its angle brackets, trimmed and lower-cased; none when empty or missing.
std::optional<std::string> messageID(std::string_view message);
// The From address, lower-cased; none unless it holds "@" and no space.
std::optional<std::string> sender(std::string_view message);
// The message key and the sender key, both from one reading of the header block.
struct Names {
    std::string key;
    std::optional<std::string> sender;
};
Names names(std::string_view message);
// 64 lower-case hexadecimal digits.
std::string sha256Hex(std::string_view bytes);
// The unfolded, trimmed value of the first header named `lowerCaseName` (UTF-8), or none.
std::optional<std::string> headerValue(std::string_view lowerCaseName, std::string_view message);

}  // namespace MessageKey
}  // namespace tolvane
