// The in-email banner written into arbitrary HTML, and into the HTML part of arbitrary messages:
// every byte of the input is still there, in order, with the banner in one place between them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "extension/mime/lossless_mime_object.h"
#include "extension/presentation/in_email_banner.h"
#include "platform/foundation/testing/fuzz_check.h"

namespace {

using tolvane::test_support::check;

const std::string kSentence = "Translated from Spanish";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tolvane;
    const std::string html(reinterpret_cast<const char*>(data), size);

    const std::size_t at = InEmailBanner::insertionIndex(html);
    check(at <= html.size(), "the insertion point is inside the text");
    const std::string output = InEmailBanner::insert(kSentence, html);
    if (html.find(InEmailBanner::marker()) != std::string::npos) {
        check(output == html, "a text with the marker is left as it is");
    } else {
        const std::string banner = InEmailBanner::html(kSentence);
        check(output.size() == html.size() + banner.size(),
              "the output is the input and the banner");
        check(std::string_view(output).substr(0, at) == std::string_view(html).substr(0, at),
              "the text before the insertion point is kept");
        check(std::string_view(output).substr(at, banner.size()) == banner,
              "the banner is at the insertion point");
        check(std::string_view(output).substr(at + banner.size()) ==
                  std::string_view(html).substr(at),
              "the text after the insertion point is kept");
    }

    // The same bytes as a message: a message with a banner still parses, and its HTML part
    // carries the banner once.
    if (const auto applied = InEmailBanner::apply(kSentence, html)) {
        const auto again = LosslessMime::init(*applied);
        check(again != nullptr, "a message with the banner parses");
        const auto index = again->preferredRenderableTextPartIndex(true);
        check(index.has_value(), "a message with the banner has a part to show");
        const auto text = again->textPartUTF8(*index);
        check(text.has_value() && text->find(InEmailBanner::marker()) != std::string::npos,
              "the part shown carries the banner");
    }
    return 0;
}
