#pragma once

#include <QWidget>

#include "app/shell/tolvane_settings_root_view.h"

namespace tolvane {

class Application;
class OnboardingModel;
class TolvaneDeepLinkStore;
class TolvaneWindowStore;
class TranslationSettingsStore;
class WindowAccessor;

// What each window of the group shows: the root view, a window accessor that registers the window
// as the main window, the pending link taken when the content appears and each time one is stored,
// and a reload of the settings store whenever the application becomes active. The subscriptions
// live as long as the content.
class TolvaneRootContent : public QWidget {
    Q_OBJECT

  public:
    struct Stores {
        Application& application;
        TolvaneWindowStore& windowStore;
        TolvaneDeepLinkStore& deepLinkStore;
        TranslationSettingsStore& translationStore;
        OnboardingModel& onboarding;
        OnboardingView::Services onboardingServices;
    };

    TolvaneRootContent(Stores stores, TolvaneSettingsRootView::WindowServices windowServices,
                       QWidget* parent = nullptr);

    TolvaneSettingsRootView* rootView() const { return rootView_; }

    // The hook of the link store: takes the link so it is not taken twice, then routes it.
    void takePendingURL(const std::string& url);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void pendingURLChanged();

    Stores stores_;
    TolvaneSettingsRootView* rootView_;
    WindowAccessor* accessor_;
    bool appeared_ = false;
};

}  // namespace tolvane
