#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/translation_settings_store.h"
#include "shared/app_info.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tolvane {

// The Settings tab: the translation switches and base language, the in-email-banner switch, the
// sender rules, the saved results, the application's own sections (updates, usage statistics),
// feedback and About. Every value comes from the store; every change is one store call.
class SettingsTabView : public QWidget {
    Q_OBJECT

  public:
    using SectionFactory = std::function<QWidget*(QWidget* parent)>;

    struct About {
        AppInfo::Channel channel = AppInfo::Channel::local;
        std::string versionString;  // "1.0 (1)"
        std::string feedbackURL;
    };

    SettingsTabView(TranslationSettingsStore& store, std::vector<SectionFactory> sections,
                    About about, std::function<void(const std::string& url)> openURL,
                    QWidget* parent = nullptr);

  private:
    // The sections of the page, top to bottom.
    void addOptions(QVBoxLayout* page);
    void addSavedResults(QVBoxLayout* page);
    void addFeedback(QVBoxLayout* page, const std::string& url,
                     std::function<void(const std::string& url)> openURL);
    void addAbout(QVBoxLayout* page, const About& about);
    void refresh();
    void rebuildSenders();

    TranslationSettingsStore& store_;
    QCheckBox* enabled_;
    QComboBox* baseLanguage_;
    QCheckBox* alwaysShowBanner_;
    QCheckBox* inEmailBanner_;
    QVBoxLayout* senders_;
    QLabel* cacheSize_;
    QPushButton* resetChoices_;
    // What the base-language picker and the sender rules show, so a store change that leaves
    // them as they are does not rebuild them.
    std::vector<std::string> shownBaseOptions_;
    std::optional<std::vector<TranslationSettingsStore::SenderRule>> shownSenderRules_;
};

}  // namespace tolvane
