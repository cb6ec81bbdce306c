#include "app/onboarding/onboarding_view.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/onboarding/onboarding_model.h"

namespace tolvane {

OnboardingView::OnboardingView(OnboardingModel& model, QWidget* parent) : QWidget(parent) {
    setObjectName("onboardingView");
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(tr("Welcome to Tolvane"), this);
    title->setObjectName("onboardingTitle");
    QFont font = title->font();
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    title->setFont(font);
    layout->addStretch(1);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    auto* step =
        new QLabel(QString::fromLatin1(OnboardingState::rawValue(model.state().step)), this);
    step->setObjectName("onboardingStep");
    layout->addWidget(step, 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

}  // namespace tolvane
