#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "app/onboarding/onboarding_view.h"
#include "app/settings/translation_settings_view.h"

namespace tolvane {

class OnboardingModel;
class TranslationSettingsStore;

// The root of the main window: the first-run flow while the onboarding model is active, else the
// settings window, chosen afresh whenever that changes. At least 620 × 560.
class TolvaneSettingsRootView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int minimumWidth = 620;
    static constexpr int minimumHeight = 560;

    using SectionFactory = TranslationSettingsView::SectionFactory;
    // What the settings window is built with; its `onSetUpMail` is the onboarding's mail step.
    using WindowServices = TranslationSettingsView::Services;

    TolvaneSettingsRootView(TranslationSettingsStore& translationStore, OnboardingModel& onboarding,
                            WindowServices windowServices,
                            OnboardingView::Services onboardingServices = {},
                            QWidget* parent = nullptr);

    // The view shown now (an OnboardingView or a TranslationSettingsView).
    QWidget* current() const { return current_; }

  private:
    void rebuild();

    TranslationSettingsStore& translationStore_;
    OnboardingModel& onboarding_;
    WindowServices windowServices_;
    OnboardingView::Services onboardingServices_;
    QWidget* current_ = nullptr;
};

}  // namespace tolvane
