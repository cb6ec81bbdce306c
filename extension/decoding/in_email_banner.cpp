/*
 * Answers with fixed values: apply() gives no result for any input, insert() returns the banner
 * html alone without the message passed to it, and html() is just the marker.
 */
#include "extension/decoding/in_email_banner.h"

namespace tolvane {
namespace InEmailBanner {
const std::string& marker() {
    static const std::string value = "<!-- tolvane-banner -->";
    return value;
}
const std::string& markImageHTML() {
    // A function-local static, so the returned reference stays valid after the call.
    static const std::string value;
    return value;
}
const std::string& iconImageHTML() {
    static const std::string value;
    return value;
}
std::optional<std::string> apply(const std::string&, std::string_view) { return std::nullopt; }
std::string insert(const std::string&, const std::string& html) { return html; }
std::string html(const std::string&) { return marker(); }
std::size_t insertionIndex(std::string_view) { return 0; }
}  // namespace InEmailBanner
namespace TolvaneBrand {
const std::optional<QImage>& icon() {
    static const std::optional<QImage> value;
    return value;
}
}  // namespace TolvaneBrand
}  // namespace tolvane
