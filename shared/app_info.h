#pragma once

#include <optional>
#include <string>

namespace tolvane {

// What the running build is: its version and build number as its bundle declares them, and the
// distribution channel read from its signature.
namespace AppInfo {

enum class Channel { local, testFlight, appStore, direct };

// The host name that the "direct" channel's display name shows.
inline constexpr const char* websiteHost = "tolvane.app";

const std::string& version();
const std::string& build();
const std::string& versionString();
Channel channel();
std::string summaryLine();
// "Tolvane ", the version text, ", " and the channel's display name.
std::string summaryLine(const std::string& versionText, Channel channel);

std::optional<std::string> signingCertificateSummary();
Channel channelForCertificate(const std::optional<std::string>& summary);

const char* rawValue(Channel channel);
std::optional<Channel> channelFromRawValue(const std::string& raw);
std::string displayName(Channel channel);

// The version text for a bundle's two values ("?" for a missing one).
std::string versionText(const std::optional<std::string>& version,
                        const std::optional<std::string>& build);

}  // namespace AppInfo
}  // namespace tolvane
