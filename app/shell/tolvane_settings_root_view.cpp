#include "app/shell/tolvane_settings_root_view.h"

#include <QVBoxLayout>

#include "app/onboarding/onboarding_model.h"
#include "app/onboarding/onboarding_view.h"
#include "app/settings/translation_settings_view.h"

namespace tolvane {

TolvaneSettingsRootView::TolvaneSettingsRootView(TranslationSettingsStore& translationStore,
                                                 OnboardingModel& onboarding,
                                                 std::vector<SectionFactory> applicationSections,
                                                 OnboardingView::Services onboardingServices,
                                                 QWidget* parent)
    : QWidget(parent),
      translationStore_(translationStore),
      onboarding_(onboarding),
      sections_(std::move(applicationSections)),
      onboardingServices_(std::move(onboardingServices)) {
    setObjectName("settingsRootView");
    setMinimumSize(minimumWidth, minimumHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&onboarding_, &OnboardingModel::isActiveChanged, this,
            &TolvaneSettingsRootView::rebuild);
    rebuild();
}

void TolvaneSettingsRootView::rebuild() {
    if (current_) {
        layout()->removeWidget(current_);
        current_->deleteLater();
        current_->hide();
    }
    if (onboarding_.isActive()) {
        current_ = new OnboardingView(onboarding_, translationStore_, onboardingServices_, this);
    } else {
        OnboardingModel* onboarding = &onboarding_;
        current_ = new TranslationSettingsView(
            translationStore_, [onboarding] { onboarding->reopenMailStep(); }, sections_, this);
    }
    current_->setMinimumSize(minimumWidth, minimumHeight);
    layout()->addWidget(current_);
}

}  // namespace tolvane
