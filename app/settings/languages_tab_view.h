#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/languages_tab_model.h"

class QLabel;
class QVBoxLayout;

namespace tolvane {

class LanguageRowView;
class TranslationSettingsStore;

// The Languages tab: one row per detected language (name, detail, download control, mode picker,
// remove button), "Add Language…", and the footer texts with the link to the installed
// translation languages. Rows follow the store; every action is one call on the store or on the
// callbacks the window gives.
class LanguagesTabView : public QWidget {
    Q_OBJECT

  public:
    // The folder of installed translation languages, and why it could not be opened (nothing
    // when it was).
    using OpenedFolder =
        std::function<void(const std::string& folder, std::optional<std::string> problem)>;
    struct Actions {
        std::function<void(const std::string& code)> startDownload;
        std::function<void()> addLanguage;
        std::function<void(OpenedFolder done)> openTranslationLanguages;
    };

    LanguagesTabView(TranslationSettingsStore& store, Actions actions, QWidget* parent = nullptr);

  private:
    void refresh();
    LanguageRowView* makeRow(const LanguageRowModel& row);
    void refreshFooter(const HomeValues& values);

    TranslationSettingsStore& store_;
    Actions actions_;
    QVBoxLayout* rows_;
    QWidget* footer_;
    QVBoxLayout* footerLayout_;
    std::vector<QPointer<LanguageRowView>> shown_;  // the rows on screen, in order
    std::optional<std::vector<std::string>> footerTexts_;
    QPointer<QLabel> openProblem_;  // why the installed languages could not be shown
};

}  // namespace tolvane
