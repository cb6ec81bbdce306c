#include "app/settings/translation_settings_store.h"

#include "platform/foundation/logger.h"

namespace tolvane {

namespace {

const Logger& storeLog() {
    static const Logger logger("app.tolvane.mac", "Settings");
    return logger;
}

}  // namespace

TranslationSettingsStore::TranslationSettingsStore(std::shared_ptr<UserDefaults> shared,
                                                   QObject* parent)
    : QObject(parent), shared_(std::move(shared)) {
    settings_ = shared_ ? TranslationSettings::load(*shared_) : TranslationSettings::defaultValue();
}

void TranslationSettingsStore::reload() {
    if (shared_) settings_ = TranslationSettings::load(*shared_);
    ++reloadCount_;
    emit didReload();
}

void TranslationSettingsStore::setDownloadRequest(std::optional<std::string> code) {
    if (code) storeLog().info("Download requested for %{public}s", {*code});
    downloadRequest_ = std::move(code);
    emit downloadRequestChanged();
}

}  // namespace tolvane
