// The in-email banner written into arbitrary HTML, and into the HTML part of arbitrary messages:
// every byte of the input is still there, in order, with the banner in one place between them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "extension/mime/lossless_mime_object.h"
#include "extension/presentation/in_email_banner.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

const std::string kSentence = "Translated from Spanish";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tolvane;
    const std::string html(reinterpret_cast<const char*>(data), size);

    const std::size_t at = InEmailBanner::insertionIndex(html);
    check(at <= html.size());
    const std::string output = InEmailBanner::insert(kSentence, html);
    if (html.find(InEmailBanner::marker()) != std::string::npos) {
        check(output == html);
    } else {
        const std::string banner = InEmailBanner::html(kSentence);
        check(output.size() == html.size() + banner.size());
        check(std::string_view(output).substr(0, at) == std::string_view(html).substr(0, at));
        check(std::string_view(output).substr(at, banner.size()) == banner);
        check(std::string_view(output).substr(at + banner.size()) ==
              std::string_view(html).substr(at));
    }

    // The same bytes as a message: a message with a banner still parses, and its HTML part
    // carries the banner once.
    if (const auto applied = InEmailBanner::apply(kSentence, html)) {
        const auto again = LosslessMime::init(*applied);
        check(again != nullptr);
        const auto index = again->preferredRenderableTextPartIndex(true);
        check(index.has_value());
        const auto text = again->textPartUTF8(*index);
        check(text.has_value() && text->find(InEmailBanner::marker()) != std::string::npos);
    }
    return 0;
}
