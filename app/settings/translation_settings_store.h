#pragma once

#include <QObject>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/user_defaults.h"
#include "shared/translation_settings.h"

namespace tolvane {

// The application's one observable copy of the shared settings. So far only what the shell uses:
// the settings record, reload() and the download request that a settings link hands over. Main
// thread only.
class TranslationSettingsStore : public QObject {
    Q_OBJECT

  public:
    explicit TranslationSettingsStore(std::shared_ptr<UserDefaults> shared,
                                      QObject* parent = nullptr);

    const TranslationSettings& settings() const { return settings_; }
    // Re-reads the settings record from the shared suite and publishes it.
    void reload();
    int reloadCount() const { return reloadCount_; }

    // A language whose download the settings window is asked to start; the window clears it.
    const std::optional<std::string>& downloadRequest() const { return downloadRequest_; }
    void setDownloadRequest(std::optional<std::string> code);

  signals:
    void didReload();
    void downloadRequestChanged();

  private:
    std::shared_ptr<UserDefaults> shared_;
    TranslationSettings settings_;
    int reloadCount_ = 0;
    std::optional<std::string> downloadRequest_;
};

}  // namespace tolvane
