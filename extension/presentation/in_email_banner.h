#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QImage>

namespace tolvane {

class LosslessMime;

// The banner written into the message's HTML part when the in-email banner is on: the brand mark,
// the sentence, a hint pointing at the extension's icon, and a close control that needs no script.
namespace InEmailBanner {

// A part whose HTML holds this already carries a banner.
const std::string& marker();
// The images as <img> elements with PNG data URIs; empty when they could not be drawn.
const std::string& markImageHTML();
const std::string& iconImageHTML();

// The message with the banner in its rendered HTML part, or none (plain-text part, banner already
// there, unparsable message, failed write). `parsed`: the same bytes already parsed, with nothing
// written into it yet; the banner is written into it (null: the bytes are parsed here).
std::optional<std::string> apply(const std::string& sentence, std::string_view message,
                                 std::shared_ptr<LosslessMime> parsed = nullptr);
std::string insert(const std::string& sentence, const std::string& html);
std::string html(const std::string& sentence);
// Byte position where an HTML parser begins the body's content: right after the body start tag
// when nothing that only a body holds comes before it, else right before the first such thing
// (an element other than a head element, text other than white space, a body or document end
// tag); the end of the text when there is none. A leading UTF-8 byte-order mark stays first.
std::size_t insertionIndex(std::string_view html);

}  // namespace InEmailBanner

// The product's image, shared by the banner's mark and the options popup.
namespace TolvaneBrand {
// The application icon, or none when it cannot be drawn.
const std::optional<QImage>& icon();
}  // namespace TolvaneBrand

}  // namespace tolvane
