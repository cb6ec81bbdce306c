#pragma once

#include <QWidget>
#include <functional>
#include <vector>

#include "app/onboarding/onboarding_view.h"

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

    using SectionFactory = std::function<QWidget*(QWidget* parent)>;

    TolvaneSettingsRootView(TranslationSettingsStore& translationStore, OnboardingModel& onboarding,
                            std::vector<SectionFactory> applicationSections,
                            OnboardingView::Services onboardingServices = {},
                            QWidget* parent = nullptr);

    // The view shown now (an OnboardingView or a TranslationSettingsView).
    QWidget* current() const { return current_; }

  private:
    void rebuild();

    TranslationSettingsStore& translationStore_;
    OnboardingModel& onboarding_;
    std::vector<SectionFactory> sections_;
    OnboardingView::Services onboardingServices_;
    QWidget* current_ = nullptr;
};

}  // namespace tolvane
