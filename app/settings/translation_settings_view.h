#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/settings/home_problem.h"
#include "app/settings/language_download_task.h"
#include "app/settings/languages_tab_view.h"
#include "app/settings/settings_tab_view.h"

class QLabel;
class QStackedWidget;

namespace tolvane {

class AddLanguageSheet;
class GlassTabSwitch;
class HomeHeaderView;

// The settings window: a top bar (the channel badge, "Check Setup"), the Home header, the tab
// switch and the chosen tab, with the add-language and Check Setup sheets. Its view state (tab,
// sheets) starts afresh whenever the window content is built, which is each time onboarding gives
// the window back; the downloads it starts are followed by the store.
//
// Hooks: each appearance loads the store; a download request of the settings deep link is taken
// when the content first appears and whenever one is stored.
class TranslationSettingsView : public QWidget {
    Q_OBJECT

  public:
    enum class HomeTab { settings, languages };

    using SectionFactory = std::function<QWidget*(QWidget* parent)>;
    // Builds the Check Setup sheet's content; `onFix` runs a problem's fix through this window.
    using CheckSetupFactory =
        std::function<QWidget*(QWidget* parent, std::function<void(HomeProblem)> onFix)>;

    struct Services {
        // Shows onboarding's mail step again.
        std::function<void()> onSetUpMail;
        // The application's own sections of the Settings tab (updates, usage statistics), in order.
        std::vector<SectionFactory> applicationSections;
        // Null: "Check Setup" does nothing.
        CheckSetupFactory checkSetup;
        // The platform's preparation of a language pair (the download prompt, then the install).
        LanguageDownloadTask::PreparePair preparePair;
        std::function<void(const std::string& url)> openURL;
        // Shows the translation languages installed on this computer; its callback gets the folder
        // and, when it could not be shown, the reason in words.
        std::function<void(LanguagesTabView::OpenedFolder done)> openTranslationLanguages;
        // The problems already reported in this process; null: this window's own.
        std::shared_ptr<ProblemReports> problemReports;
        SettingsTabView::About about;
        std::string summaryLine;
    };

    TranslationSettingsView(TranslationSettingsStore& store, Services services,
                            QWidget* parent = nullptr);
    ~TranslationSettingsView() override;

    HomeTab tab() const { return tab_; }
    void setTab(HomeTab tab);

    // Sends "problem_fix_clicked", then runs the problem's fix.
    void applyProblemFix(const HomeProblem& problem, const std::string& source);
    // Starts or restarts the download of (code, base language).
    void startLanguageDownload(const std::string& code, const std::string& source);

    void showCheckSetup();
    void showAddLanguage();
    // The sheets on screen, if any.
    QDialog* checkSetupSheet() const { return checkSheet_; }
    AddLanguageSheet* addLanguageSheet() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void takeDownloadRequest();
    void showWhetherChangesSave();

    TranslationSettingsStore& store_;
    Services services_;
    std::unique_ptr<LanguageDownloadTask> downloads_;
    HomeTab tab_ = HomeTab::settings;
    bool appeared_ = false;
    HomeHeaderView* header_;
    GlassTabSwitch* tabSwitch_;
    QStackedWidget* pages_;
    QLabel* lockedNote_;
    SettingsTabView* settingsTab_;
    LanguagesTabView* languagesTab_;
    QPointer<QDialog> checkSheet_;
    QPointer<QDialog> addSheet_;
};

}  // namespace tolvane
