// The message key reader over arbitrary message bytes: never a crash, and the names it gives
// have their promised form whatever the header holds.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "extension/pipeline/message_key.h"
#include "platform/foundation/testing/fuzz_check.h"

namespace {

using tolvane::test_support::check;

// Empty text passes, so this says nothing about length; the 68-character check covers that.
bool isLowerHex(std::string_view text) {
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tolvane;
    const std::string_view message(reinterpret_cast<const char*>(data), size);

    // names() finds both headers in one pass while key() and sender() each scan for one, so the
    // comparisons below show that the shared pass changes neither result.
    const MessageKey::Names names = MessageKey::names(message);
    check(names.key == MessageKey::key(message), "names() gives the key key() gives");
    // Four characters of prefix plus 64 digits of SHA-256.
    check(names.key.size() == 68, "a key is 68 characters long");
    check(names.key.starts_with("mid-") || names.key.starts_with("raw-"),
          "a key starts with mid- or raw-");
    check(isLowerHex(std::string_view(names.key).substr(4)), "a key ends in lower-case hex");
    // An ID of "<>" is empty once unwrapped, so it counts as none and the key starts with raw-.
    check(names.key.starts_with("mid-") == MessageKey::messageID(message).has_value(),
          "a key starts with mid- exactly when the message has an ID");

    check(names.sender == MessageKey::sender(message), "names() gives the sender sender() gives");
    if (names.sender) {
        check(names.sender->find('@') != std::string::npos, "a sender holds an @");
        check(names.sender->find(' ') == std::string::npos, "a sender holds no space");
        // Bytes of non-ASCII letters are 0x80 or above in UTF-8, so this tests ASCII letters only.
        for (char c : *names.sender) check(!(c >= 'A' && c <= 'Z'), "a sender is lower case");
    }
    if (const auto id = MessageKey::messageID(message))
        check(!id->empty(), "a message ID is not empty");
    // The value is dropped: the call just runs the lookup and UTF-8 conversion on another header,
    // whose name must be passed in lower case to match.
    MessageKey::headerValue("subject", message);
    return 0;
}
