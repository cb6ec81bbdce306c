/*
 * Keeps a single child view in a margin-free layout. Construction fills in the mail callback,
 * subscribes to isActiveChanged and builds the first view; each later signal discards the current
 * view and builds a new one from the stored services, so state held only in the old view is lost.
 */
#include "app/shell/tolvane_settings_root_view.h"

#include <QVBoxLayout>

#include "app/onboarding/onboarding_model.h"
#include "app/onboarding/onboarding_view.h"
#include "app/settings/translation_settings_view.h"

namespace tolvane {

TolvaneSettingsRootView::TolvaneSettingsRootView(TranslationSettingsStore& translationStore,
                                                 OnboardingModel& onboarding,
                                                 WindowServices windowServices,
                                                 OnboardingView::Services onboardingServices,
                                                 QWidget* parent)
    : QWidget(parent),
      translationStore_(translationStore),
      onboarding_(onboarding),
      windowServices_(std::move(windowServices)),
      onboardingServices_(std::move(onboardingServices)) {
    OnboardingModel* model = &onboarding_;
    // Replaces any callback the caller passed, and must come before rebuild(), which hands these
    // services to the settings view.
    windowServices_.onSetUpMail = [model] { model->reopenMailStep(); };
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
        // Deletion waits for the event loop, as the signal may stem from a call made by this very
        // view; hiding it keeps it from showing beside its successor meanwhile.
        current_->deleteLater();
        current_->hide();
    }
    if (onboarding_.isActive()) {
        current_ = new OnboardingView(onboarding_, translationStore_, onboardingServices_, this);
    } else {
        current_ = new TranslationSettingsView(translationStore_, windowServices_, this);
    }
    current_->setMinimumSize(minimumWidth, minimumHeight);
    layout()->addWidget(current_);
}

}  // namespace tolvane
