/*
 * Hosts the screens of the first-run flow in a scroll area, with a download strip below. build
 * fills in missing services, creates the lasting widgets and subscribes to the flow's changed
 * signal. From then on render does the updating: it replaces the screen only when the step differs
 * from the one shown, and refreshes the strip on each call.
 */
#include "app/onboarding/onboarding_view.h"

#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/onboarding/download_strip.h"
#include "app/onboarding/mail_setup_views.h"
#include "app/onboarding/onboarding_flow.h"
#include "app/onboarding/onboarding_view_model.h"
#include "app/onboarding/proof_views.h"
#include "app/settings/add_language_model.h"
#include "app/settings/add_language_sheet.h"
#include "app/settings/translation_settings_store.h"
#include "app/setup/download_request_host.h"
#include "platform/foundation/required.h"

namespace tolvane {

OnboardingView::OnboardingView(OnboardingFlow& flow, TranslationSettingsStore& store,
                               Services services, QWidget* parent)
    : QWidget(parent), model_(flow), store_(store), services_(std::move(services)) {
    build();
}

// Defaults are filled in before the first render, because the screens receive their services when
// they are created.
void OnboardingView::build() {
    setObjectName("onboardingView");
    required(services_.clock, "OnboardingView::Services::clock");
    if (!services_.presentAddLanguage) {
        // Holds a reference to the store, which must outlive this callback. The base language is
        // read when the sheet opens, so a later change is respected.
        services_.presentAddLanguage = [&store = store_](
                                           QWidget* parent, const std::set<std::string>& present,
                                           std::function<void(const std::string&)> onAdd) {
            auto* sheet = new AddLanguageSheet(store.settings().baseLanguage, present,
                                               std::move(onAdd), parent);
            // open() returns at once, so the sheet has to delete itself when it closes.
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            sheet->open();
        };
    }
    if (services_.preparation) {
        requestHost_ =
            std::make_unique<DownloadRequestHost>(model_.downloads(), services_.preparation);
    }
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    // The window keeps its size from step to step; a step that needs more height than it gives
    // scrolls rather than squeezing its rows onto each other.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName("onboardingStepScroll");
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    layout_->addWidget(scroll_, 1);
    // Has to exist before render runs, which uses strip_ unconditionally.
    strip_ = new DownloadStrip(model_.downloads(), model_.state().requestedLanguages, this);
    layout_->addWidget(strip_);
    connect(&model_, &OnboardingFlow::changed, this, &OnboardingView::render);
    // Shows the first screen without waiting for a signal; shownStep_ is still empty, so the step
    // counts as new.
    render();
}

// Defined here because destroying requestHost_ needs the complete DownloadRequestHost, which the
// header only declares.
OnboardingView::~OnboardingView() = default;

// A supplied text wins; otherwise the base language at the time of the call decides.
std::string OnboardingView::limitsText() const {
    if (!services_.limitsText.empty()) return services_.limitsText;
    const auto limits = translationLimitsText(store_.settings().baseLanguage);
    return limits.languages + " " + limits.length;
}

void OnboardingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    store_.load();
}

void OnboardingView::render() {
    using Step = OnboardingState::Step;
    const auto& state = model_.state();
    // A change within the same step keeps the existing screen, so its widgets do not lose their
    // state.
    if (shownStep_ != state.step) {
        shownStep_ = state.step;
        if (screen_) {
            screen_->hide();
            // Takes the old screen out first, since setWidget would delete it on the spot. render
            // may be running from a click inside that screen, so its deletion waits for the event
            // loop.
            scroll_->takeWidget();
            screen_->deleteLater();
        }
        switch (state.step) {
            case Step::welcome:
                screen_ = new WelcomeScreen(model_, store_, services_.clock, this);
                break;
            case Step::languages:
                screen_ = new LanguagesScreen(model_, store_, model_.downloads(),
                                              services_.presentAddLanguage, limitsText(), this);
                break;
            case Step::mail:
                screen_ = new MailScreen(model_, this);
                break;
            case Step::proof:
                screen_ = new ProofScreen(model_, model_.downloads(), services_.shared,
                                          services_.clock, this);
                break;
            case Step::done:
                screen_ = new DoneScreen(model_, this);
                break;
        }
        screen_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        scroll_->setWidget(screen_);
        // The scroll bar outlives the screens, so a new step would otherwise open at the previous
        // one's position.
        scroll_->verticalScrollBar()->setValue(0);
    }
    strip_->setCodes(state.requestedLanguages);
    strip_->setVisible(
        OnboardingViewModel::showsDownloadStrip(state.step, state.requestedLanguages));
}

}  // namespace tolvane
