#pragma once

#include <optional>
#include <string>

#include "app/settings/home_header_model.h"
#include "shared/app_info.h"
#include "shared/translation_override.h"

namespace tolvane {

// The colour that marks a distribution channel: orange for local builds, blue for the test
// channel, none for the store and direct downloads.
std::optional<Tint> channelTint(AppInfo::Channel channel);

// The toolbar badge: shown only for pre-release channels.
struct ChannelBadgeModel {
    bool shown = false;
    std::string text;
    Tint color = Tint::secondary;
    std::string help;
    bool operator==(const ChannelBadgeModel&) const = default;
};
ChannelBadgeModel channelBadge(AppInfo::Channel channel, const std::string& summaryLine);

// What the Settings tab's options show: the values the settings file holds, each none while the
// file cannot be read (they are then the defaults', no one's choice), so that no switch is shown
// ticked or not and "Translate into" names no language, as the Languages tab's mode pickers show
// no mode.
struct SettingsTabOptions {
    std::optional<bool> enabled;
    std::optional<std::string> baseLanguage;
    std::optional<bool> alwaysShowBanner;
    std::optional<bool> useInEmailBanner;
    bool operator==(const SettingsTabOptions&) const = default;
};
// `useInEmailBanner` is the in-email-banner switch the settings file holds (the store's).
SettingsTabOptions settingsTabOptions(const HomeValues& values, bool useInEmailBanner);

// "Always translate" / "Don't translate" for a sender rule.
std::string senderRuleText(TranslationOverride::Mode mode);

// "Reset Per-Email Choices (3)".
std::string resetChoicesTitle(int64_t count);

// The Feedback section's mail link: to `address`, subject "Tolvane feedback", a body that opens
// with two empty lines, a "--" line and the build line with the system's name and version.
std::string feedbackURL(const std::string& address, const std::string& summaryLine,
                        const std::string& systemVersion);

// The support address the Feedback link writes to.
inline constexpr const char* supportAddress = "feedback@tolvane.app";

}  // namespace tolvane
