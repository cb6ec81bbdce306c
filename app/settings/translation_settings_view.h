#pragma once

#include <QWidget>
#include <functional>
#include <vector>

class QLabel;
class QTabWidget;

namespace tolvane {

class TranslationSettingsStore;

// The settings window's root: a Settings tab and a Languages tab. So far a stand-in that shows the
// base language, the Set Up Mail action and the application's own sections (made by
// `applicationSections`, in order), and answers a download request by clearing it and switching to
// the Languages tab.
class TranslationSettingsView : public QWidget {
    Q_OBJECT

  public:
    using SectionFactory = std::function<QWidget*(QWidget* parent)>;

    TranslationSettingsView(TranslationSettingsStore& store, std::function<void()> onSetUpMail,
                            std::vector<SectionFactory> applicationSections = {},
                            QWidget* parent = nullptr);

  private:
    void refresh();
    void takeDownloadRequest();

    TranslationSettingsStore& store_;
    QTabWidget* tabs_;
    QLabel* baseLanguage_;
    QLabel* requestedDownload_;
};

}  // namespace tolvane
