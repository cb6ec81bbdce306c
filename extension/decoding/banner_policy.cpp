/*
 * Gives fixed answers about the banner: no text, no translate button, no language marked as never,
 * and an options outcome that changes nothing. None of the answers depends on the input.
 */
#include "extension/decoding/banner_policy.h"

namespace tolvane {
namespace BannerHintValues {
const char* rawValue(BannerHint) { return "none"; }
std::optional<BannerHint> fromRawValue(const std::string&) { return std::nullopt; }
}  // namespace BannerHintValues
namespace BannerPolicy {
// The whole reason comes back as the first part and the second stays empty, whatever separators it
// holds.
std::pair<std::string, std::optional<std::string>> splitReason(const std::string& reason) {
    return {reason, std::nullopt};
}
std::optional<std::string> bannerText(const Input&) { return std::nullopt; }
std::string buttonTitle(const std::string&, bool) { return "Options"; }
bool showsTranslateButton(const std::string&, bool) { return false; }
bool isNeverLanguage(const std::string&) { return false; }
}  // namespace BannerPolicy
OptionsOutcome::Result OptionsOutcome::expectedResult() const { return Result::unchanged(); }
std::optional<TranslationOverride::Mode> OptionsOutcome::emailModeFor(bool) const {
    return std::nullopt;
}
}  // namespace tolvane
