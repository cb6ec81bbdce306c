#pragma once

#include <QFrame>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "app/onboarding/proof_screen_model.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/user_defaults.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tolvane {

class LanguageDownloads;
class OnboardingFlow;

// The proof state of `model` now; the ready language's mode is read afresh from `shared`.
ProofScreenModel::Proof proofOf(const OnboardingFlow& model, const UserDefaults* shared);

// A still picture of the banner that translated e-mails carry.
class BannerPreview : public QFrame {
    Q_OBJECT

  public:
    explicit BannerPreview(const std::string& languageName, QWidget* parent = nullptr);
    void setLanguage(const std::string& languageName);
    static constexpr double cornerRadius = 8;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QLabel* text_ = nullptr;
};

// The onboarding's proof step, filling the window.
class ProofScreen : public QWidget {
    Q_OBJECT

  public:
    ProofScreen(OnboardingFlow& model, LanguageDownloads& downloads,
                std::shared_ptr<UserDefaults> shared, std::shared_ptr<Clock> clock,
                QWidget* parent = nullptr);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void render();

    OnboardingFlow& model_;
    LanguageDownloads& downloads_;
    std::shared_ptr<UserDefaults> shared_;
    std::shared_ptr<Clock> clock_;
    QLabel* title_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    BannerPreview* banner_ = nullptr;
    QLabel* explanation_ = nullptr;
    QPushButton* main_ = nullptr;
    QPushButton* skip_ = nullptr;
    ProofScreenModel::Action action_ = ProofScreenModel::Action::none;
};

// The setup panel's content at the proof step. `closePanel` closes the panel and brings the main
// window back.
class ProofPanelContent : public QWidget {
    Q_OBJECT

  public:
    ProofPanelContent(OnboardingFlow& model, LanguageDownloads& downloads,
                      std::function<void()> closePanel, QWidget* parent = nullptr);

  private:
    void render();

    OnboardingFlow& model_;
    LanguageDownloads& downloads_;
    std::function<void()> closePanel_;
    QLabel* seal_ = nullptr;
    QLabel* headline_ = nullptr;
    QLabel* text_ = nullptr;
    QPushButton* openSample_ = nullptr;
    QWidget* waiting_ = nullptr;
    QLabel* slowHint_ = nullptr;
    QPushButton* openAgain_ = nullptr;
    QPushButton* finishSetup_ = nullptr;
    QPushButton* back_ = nullptr;
};

// The last step: three facts and the button that ends onboarding.
class DoneScreen : public QWidget {
    Q_OBJECT

  public:
    explicit DoneScreen(OnboardingFlow& model, QWidget* parent = nullptr);
};

}  // namespace tolvane
