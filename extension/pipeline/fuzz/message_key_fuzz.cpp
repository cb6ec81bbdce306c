// The message key reader over arbitrary message bytes: never a crash, and the names it gives
// have their promised form whatever the header holds.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "extension/pipeline/message_key.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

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

    const MessageKey::Names names = MessageKey::names(message);
    check(names.key == MessageKey::key(message));
    check(names.key.size() == 68);
    check(names.key.starts_with("mid-") || names.key.starts_with("raw-"));
    check(isLowerHex(std::string_view(names.key).substr(4)));
    check(names.key.starts_with("mid-") == MessageKey::messageID(message).has_value());

    check(names.sender == MessageKey::sender(message));
    if (names.sender) {
        check(names.sender->find('@') != std::string::npos);
        check(names.sender->find(' ') == std::string::npos);
        for (char c : *names.sender) check(!(c >= 'A' && c <= 'Z'));
    }
    if (const auto id = MessageKey::messageID(message)) check(!id->empty());
    MessageKey::headerValue("subject", message);
    return 0;
}
