/*
 * Joins one window's content to the shared stores. Construction builds the root view and the
 * accessor; the first show then resolves the accessor, subscribes to the link store and checks for
 * a link stored earlier. From then on a stored link goes from pendingURLChanged to takePendingURL,
 * which empties the store before handing the link to DeepLink::route.
 */
#include "app/shell/tolvane_root_content.h"

#include <QVBoxLayout>

#include "app/settings/translation_settings_store.h"
#include "app/shell/deep_link.h"
#include "app/shell/tolvane_deep_link_store.h"
#include "app/shell/tolvane_window_store.h"
#include "app/shell/window_accessor.h"
#include "platform/appkit/application.h"

namespace tolvane {

TolvaneRootContent::TolvaneRootContent(Stores stores,
                                       TolvaneSettingsRootView::WindowServices windowServices,
                                       QWidget* parent)
    : QWidget(parent), stores_(stores) {
    setObjectName("rootContent");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rootView_ =
        new TolvaneSettingsRootView(stores_.translationStore, stores_.onboarding,
                                    std::move(windowServices), stores_.onboardingServices, this);
    layout->addWidget(rootView_);
    TolvaneWindowStore* windowStore = &stores_.windowStore;
    accessor_ = new WindowAccessor(
        [windowStore](QWidget* window) { windowStore->registerMainWindow(window); }, this);
    accessor_->lower();
    setMinimumSize(rootView_->minimumSize());

    connect(&stores_.application, &Application::didBecomeActive, this,
            [this] { stores_.translationStore.reload(); });
}

void TolvaneRootContent::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Show events repeat, for example after hiding; a second pass would connect the slot twice.
    if (appeared_) return;
    appeared_ = true;
    // The window is registered first, so that a pending link finds its main window.
    accessor_->resolve();
    connect(&stores_.deepLinkStore, &TolvaneDeepLinkStore::pendingURLChanged, this,
            &TolvaneRootContent::pendingURLChanged);
    // The signal only covers later links; one stored before the connection is picked up here.
    pendingURLChanged();
}

void TolvaneRootContent::pendingURLChanged() {
    // A copy: taking the link clears the store's value.
    const auto pending = stores_.deepLinkStore.pendingURL();
    if (!pending || pending->empty()) return;
    takePendingURL(*pending);
}

void TolvaneRootContent::takePendingURL(const std::string& url) {
    // Clearing emits pendingURLChanged, which re-enters this class before route runs; it finds
    // nullopt and returns, so the link is routed once.
    stores_.deepLinkStore.setPendingURL(std::nullopt);
    DeepLink::route(url, stores_.application, stores_.windowStore, stores_.translationStore);
}

}  // namespace tolvane
