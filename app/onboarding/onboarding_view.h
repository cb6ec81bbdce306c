#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "app/onboarding/languages_screen.h"
#include "app/onboarding/onboarding_state.h"
#include "app/onboarding/welcome_screen.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/user_defaults.h"

class QScrollArea;
class QVBoxLayout;

namespace tolvane {

class DownloadRequestHost;
class DownloadStrip;
class LanguagePackPreparation;
class OnboardingFlow;
class TranslationSettingsStore;

// The first-run flow's root view: the current step's screen (scrolling when it is taller than the
// window), the download strip under the mail and proof screens once languages were requested, and
// the download prompts of the model's downloads. It loads the settings store when it comes on
// screen.
class OnboardingView : public QWidget {
    Q_OBJECT

  public:
    // What the screens use besides the model and the store; the clock is required, other null
    // members have working defaults (the add-language sheet, the translation limits, no download
    // prompts).
    struct Services {
        std::shared_ptr<Clock> clock{};
        std::shared_ptr<UserDefaults> shared{};  // the app-group suite, read by the proof screen
        LanguagesScreen::PresentAddLanguage presentAddLanguage{};
        std::string limitsText{};  // empty: the text for the current base language
        std::shared_ptr<LanguagePackPreparation> preparation{};
    };

    // `flow`: the application's `OnboardingModel`, or a scripted flow in view tests.
    OnboardingView(OnboardingFlow& flow, TranslationSettingsStore& store, Services services,
                   QWidget* parent = nullptr);
    ~OnboardingView() override;

    // The screen of the current step (tests, pictures).
    QWidget* currentScreen() const { return screen_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    std::string limitsText() const;
    void build();
    void render();

    OnboardingFlow& model_;
    TranslationSettingsStore& store_;
    Services services_;
    std::unique_ptr<DownloadRequestHost> requestHost_;
    QVBoxLayout* layout_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* screen_ = nullptr;
    std::optional<OnboardingState::Step> shownStep_;
    DownloadStrip* strip_ = nullptr;
};

}  // namespace tolvane
