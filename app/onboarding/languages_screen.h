#pragma once

#include <QPushButton>
#include <QWidget>
#include <functional>
#include <set>
#include <string>

#include "platform/foundation/liveness.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace tolvane {

class SettingsProblemNote;

class LanguageDownloads;
class OnboardingFlow;
class TranslationSettingsStore;

// One selectable language of the languages step.
class LanguageChip : public QPushButton {
    Q_OBJECT

  public:
    LanguageChip(const std::string& code, bool selected, bool ready, std::function<void()> action,
                 QWidget* parent = nullptr);
    const std::string& code() const { return code_; }
    static constexpr double cornerRadius = 8;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::string code_;
};

// One "Always translate" / "When I ask" choice per picked language.
class LanguageModeRows : public QWidget {
    Q_OBJECT

  public:
    explicit LanguageModeRows(OnboardingFlow& model, QWidget* parent = nullptr);

  private:
    void render();

    OnboardingFlow& model_;
    QVBoxLayout* rows_ = nullptr;
    std::vector<std::string> shownCodes_;
    std::set<std::string> shownWhenAsked_;
};

// The languages step: chips, mode rows, download notes and the continue button.
class LanguagesScreen : public QWidget {
    Q_OBJECT

  public:
    // Shows the add-language sheet over `parent`: the codes already present are not offered, and
    // a picked code is handed to `onAdd`.
    using PresentAddLanguage =
        std::function<void(QWidget* parent, const std::set<std::string>& present,
                           std::function<void(const std::string& code)> onAdd)>;

    // `presentAddLanguage` null: "More…" is disabled. `limitsText` empty: no limits note.
    LanguagesScreen(OnboardingFlow& model, TranslationSettingsStore& store,
                    LanguageDownloads& downloads, PresentAddLanguage presentAddLanguage,
                    std::string limitsText, QWidget* parent = nullptr);

    bool confirming() const { return confirming_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void render();
    void confirm();
    void showMore();

    OnboardingFlow& model_;
    TranslationSettingsStore& store_;
    LanguageDownloads& downloads_;
    PresentAddLanguage presentAddLanguage_;
    bool confirming_ = false;
    Liveness liveness_;

    QLabel* explanation_ = nullptr;
    SettingsProblemNote* settingsProblem_ = nullptr;
    QGridLayout* chips_ = nullptr;
    QPushButton* more_ = nullptr;
    LanguageModeRows* modeRows_ = nullptr;
    QWidget* downloadNoteRow_ = nullptr;  // the note with its symbol
    QLabel* downloadNote_ = nullptr;
    QCheckBox* notify_ = nullptr;
    QPushButton* continue_ = nullptr;
};

}  // namespace tolvane
