/*
 * Turns a link into a small value saying what it asks for, then carries that out on the window and
 * settings stores. parse() changes nothing outside itself, so a link it does not recognise ends in
 * route() after the log line.
 */
#include "app/shell/deep_link.h"

#include <QUrl>
#include <QUrlQuery>

#include "app/settings/translation_settings_store.h"
#include "app/shell/shell_log.h"
#include "app/shell/tolvane_window_store.h"
#include "platform/appkit/application.h"
#include "shared/translation_settings.h"

namespace tolvane::DeepLink {

Route parse(const std::string& url) {
    Route route;
    const QUrl parsed(QString::fromStdString(url), QUrl::TolerantMode);
    if (!parsed.isValid() || parsed.scheme().isEmpty()) return route;
    if (parsed.scheme().toLower() != scheme) return route;
    if (parsed.host().isEmpty() || parsed.host().toLower() != settingsHost) return route;
    route.showsSettings = true;
    if (!parsed.hasQuery()) return route;
    const QUrlQuery query(parsed);
    for (const auto& item : query.queryItems(QUrl::FullyDecoded)) {
        if (item.first != downloadItem) continue;
        // Only the first item of the name counts, with or without a usable value.
        const std::string value = item.second.toStdString();
        // For ?download=&download=fr the first value is empty, so no download is requested and fr
        // is not considered.
        if (!value.empty() && TranslationSettings::translatableCode(value)) route.download = value;
        break;
    }
    return route;
}

void route(const std::string& url, Application& application, TolvaneWindowStore& windowStore,
           TranslationSettingsStore& translationStore) {
    deepLinkLog().info("Received url=%{public}s windows=%ld",
                       {url, static_cast<long>(application.windows().size())});
    const Route target = parse(url);
    if (!target.showsSettings) return;
    windowStore.showMainWindow();
    windowStore.closeOtherWindows();
    translationStore.reload();
    // The request follows the reload, so it is made on a store that has just been read again.
    if (target.download) translationStore.setDownloadRequest(*target.download);
}

}  // namespace tolvane::DeepLink
