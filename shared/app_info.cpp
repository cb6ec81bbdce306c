/*
 * Works out the application's version texts and distribution channel and joins them into one
 * summary line. The version values come from the bundle's information and the channel from the
 * name of the signing certificate. Each is computed on first use and kept for the life of the
 * process, so a later change to the bundle is not seen. The overloads and helpers that take
 * arguments hold the rules, so they can be used with values other than those of the running build.
 */
#include "shared/app_info.h"

#include <string_view>

#include "platform/foundation/bundle.h"
#include "platform/foundation/enum_table.h"
#include "platform/security/code_signing.h"
#include "shared/shared_texts.h"

namespace tolvane::AppInfo {
namespace {

// A key that is missing and one whose value is not text both give "?".
std::string infoText(const char* key) {
    auto value = Bundle::main().infoValue(key);
    if (value) {
        if (const auto* text = value->get<std::string>()) return *text;
    }
    return "?";
}

}  // namespace

const std::string& version() {
    static const std::string value = infoText("CFBundleShortVersionString");
    return value;
}

const std::string& build() {
    static const std::string value = infoText("CFBundleVersion");
    return value;
}

std::string versionText(const std::optional<std::string>& version,
                        const std::optional<std::string>& build) {
    // The values "1.2" and "34" give "1.2 (34)"; without a build the result is "1.2 (?)".
    return version.value_or("?") + " (" + build.value_or("?") + ")";
}

const std::string& versionString() {
    static const std::string value = versionText(version(), build());
    return value;
}

Channel channel() {
    static const Channel value = channelForCertificate(signingCertificateSummary());
    return value;
}

std::string summaryLine() {
    return summaryLine(versionString(), channel());
}

std::string summaryLine(const std::string& versionText, Channel channel) {
    return "Tolvane " + versionText + ", " + displayName(channel);
}

std::optional<std::string> signingCertificateSummary() {
    return CodeSigning::signingCertificateSummary();
}

// The first two names must match in full. The third is matched by its beginning, because the
// developer's own name follows it in the certificate. An absent summary becomes an empty text and
// ends, like an unknown name, as a local build.
Channel channelForCertificate(const std::optional<std::string>& summary) {
    const std::string text = summary.value_or("");
    if (text == "Apple Mac OS Application Signing") return Channel::appStore;
    if (text == "TestFlight Beta Distribution") return Channel::testFlight;
    if (text.starts_with("Developer ID Application")) return Channel::direct;
    return Channel::local;
}

namespace {

// One table serves both directions, so the word written for a channel is the word that reads back
// as it.
constexpr auto channelWords = makeEnumTable<Channel>({
    {Channel::local, "local"},
    {Channel::testFlight, "testFlight"},
    {Channel::appStore, "appStore"},
    {Channel::direct, "direct"},
});

}  // namespace

const char* rawValue(Channel channel) {
    return channelWords.textOr(channel, "local");
}

std::optional<Channel> channelFromRawValue(const std::string& raw) {
    return channelWords.value(raw);
}

std::string displayName(Channel channel) {
    switch (channel) {
        case Channel::local:
            //: Where this copy of Tolvane came from: built on this computer
            return SharedTexts::localized("Local build");
        case Channel::testFlight:
            // The two store names are returned as they are, without a catalogue lookup.
            return "TestFlight";
        case Channel::appStore:
            return "App Store";
        case Channel::direct:
            // The key names the web site's host as written out here, so the catalogue tools read
            // it.
            static_assert(std::string_view(websiteHost) == "tolvane.app");
            //: Where this copy of Tolvane came from: downloaded from the website
            return SharedTexts::localized("tolvane.app download");
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer. The
    // switch has no default, so compilers can warn when a new channel lacks a case.
    return displayName(Channel::local);
}

}  // namespace tolvane::AppInfo
