#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "shared/app_info.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tolvane {

class TranslationSettingsStore;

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
};

}  // namespace tolvane
