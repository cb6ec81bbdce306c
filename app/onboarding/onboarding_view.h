#pragma once

#include <QWidget>

namespace tolvane {

class OnboardingModel;

// The first-run flow's root view; so far a stand-in that names the current step.
class OnboardingView : public QWidget {
    Q_OBJECT

  public:
    OnboardingView(OnboardingModel& model, QWidget* parent = nullptr);
};

}  // namespace tolvane
