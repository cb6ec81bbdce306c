#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/clock.h"

class QComboBox;

namespace tolvane {

class SettingsProblemNote;

class OnboardingFlow;
class SampleEmailCard;
class TranslationSettingsStore;

// The first step: headline, privacy line, the sample card, the "Translate into" picker and the
// buttons to start or skip the setup.
class WelcomeScreen : public QWidget {
    Q_OBJECT

  public:
    WelcomeScreen(OnboardingFlow& model, TranslationSettingsStore& store,
                  std::shared_ptr<Clock> clock, QWidget* parent = nullptr);

  private:
    void render();

    OnboardingFlow& model_;
    TranslationSettingsStore& store_;
    SampleEmailCard* card_ = nullptr;
    QComboBox* picker_ = nullptr;
    SettingsProblemNote* settingsProblem_ = nullptr;
    // What the picker lists now: it is refilled only when that changes, never under an open popup
    // for a change elsewhere in the store.
    std::vector<std::string> shownEntries_;
};

}  // namespace tolvane
