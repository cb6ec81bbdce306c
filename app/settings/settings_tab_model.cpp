#include "app/settings/settings_tab_model.h"

#include <QUrl>
#include <QUrlQuery>

#include "app/settings/settings_texts.h"

namespace tolvane {

std::optional<Tint> channelTint(AppInfo::Channel channel) {
    switch (channel) {
        case AppInfo::Channel::local:
            return Tint::orange;
        case AppInfo::Channel::testFlight:
            return Tint::blue;
        case AppInfo::Channel::appStore:
        case AppInfo::Channel::direct:
            return std::nullopt;
    }
    return std::nullopt;
}

ChannelBadgeModel channelBadge(AppInfo::Channel channel, const std::string& summaryLine) {
    auto tint = channelTint(channel);
    if (!tint) return {};
    return {true, AppInfo::displayName(channel), *tint, summaryLine};
}

SettingsTabOptions settingsTabOptions(const HomeValues& values, bool useInEmailBanner) {
    if (!values.settingsKnown()) return {};
    return {values.settings.enabled, values.settings.baseLanguage, values.settings.alwaysShowBanner,
            useInEmailBanner};
}

std::string senderRuleText(TranslationOverride::Mode mode) {
    if (mode == TranslationOverride::Mode::always)
        //: Settings tab: a sender rule's mode; that sender's emails are always translated.
        return SettingsTexts::localized("Always translate");
    //: Settings tab: a sender rule's mode; that sender's emails are never translated.
    return SettingsTexts::localized("Don't translate");
}

std::string resetChoicesTitle(int64_t count) {
    //: Settings tab: button; %lld is how many per-email choices are saved.
    return SettingsTexts::format("Reset Per-Email Choices (%lld)", {std::to_string(count)});
}

std::string feedbackURL(const std::string& address, const std::string& summaryLine,
                        const std::string& systemVersion) {
    QUrl url;
    url.setScheme(QStringLiteral("mailto"));
    url.setPath(QString::fromStdString(address));
    QUrlQuery query;
    const std::string body = "\n\n--\n" + summaryLine + ", " + systemVersion;
    // Full encoding, so "&", "+" and "=" in the texts cannot split the query.
    query.setQueryItems(
        {{QStringLiteral("subject"),
          QString::fromUtf8(QUrl::toPercentEncoding(QStringLiteral("Tolvane feedback")))},
         {QStringLiteral("body"),
          QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(body)))}});
    url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
    if (!url.isValid()) return "mailto:" + address;
    return url.toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace tolvane
