#pragma once

#include <QWidget>
#include <string>

class QLabel;

namespace tolvane {

class TranslationSettingsStore;

// The note a step shows while the shared settings file cannot be read: what of this step was not
// saved (once a choice was refused), why, and what gives the file back, in the settings window's
// own words. Hidden while the file reads; it follows the store, so it goes by itself once the
// file reads again.
class SettingsProblemNote : public QWidget {
    Q_OBJECT

  public:
    SettingsProblemNote(TranslationSettingsStore& store, int width, QWidget* parent = nullptr);

    // The sentence said first while the file cannot be read ("Your languages weren't saved.");
    // empty for none. It is dropped once the file reads again.
    void setRefused(const std::string& sentence);

  private:
    void render();

    TranslationSettingsStore& store_;
    int width_;
    std::string refused_;
    QLabel* title_ = nullptr;
    QLabel* body_ = nullptr;
};

}  // namespace tolvane
