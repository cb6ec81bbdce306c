#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/home_problem.h"
#include "app/settings/translation_settings_store.h"
#include "app/setup/check_setup_model.h"
#include "app/setup/setup_test.h"
#include "platform/foundation/liveness.h"

class QVBoxLayout;

namespace tolvane {

// The Check Setup sheet's content: one row per check (system, translation, the mail client, each
// active language, the sample test), redrawn whenever the store or the test changes. Fix buttons
// report a problem to the settings window through `onFix`; "Show Me How" closes the sheet first.
// Each time the sheet is shown it refreshes the language statuses and then sends
// "check_setup_opened" with the problems it found. It owns a sample test from each showing until it
// closes; when the test ends the sheet comes back to the front, over the Mail window the test
// brought forward. "Done" and "Show Me How" close the window that holds it (the settings window's
// sheet).
// Main thread only.
class CheckSetupView : public QWidget {
    Q_OBJECT

  public:
    using OnFix = std::function<void(const HomeProblem&)>;

    struct Services {
        std::shared_ptr<Clock> clock;               // required
        TranslationSettingsStore::EventSink track;  // null: events are dropped
        // Null or empty members are the platform's (CheckSetup::Environment::current()).
        CheckSetup::Environment environment;
        // Makes the sheet's sample test each time the sheet is shown.
        std::function<std::unique_ptr<SetupTest>()> makeTest;
    };

    static constexpr int width = 520;

    CheckSetupView(TranslationSettingsStore& store, OnFix onFix, Services services,
                   QWidget* parent = nullptr);
    ~CheckSetupView() override;

    std::vector<std::string> problemCodes() const;
    std::optional<std::string> testLanguage() const;
    std::vector<CheckRow> rows() const;
    // The test of the current showing; none while the sheet is closed.
    SetupTest* test() const { return test_.get(); }

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void redraw();
    QWidget* makeRow(const CheckRow& row);
    void runFix(const CheckRow::Fix& fix);
    // Closes the sheet: its dialog is rejected, another window closed.
    void dismiss();
    // Raises the sheet (and the window it belongs to) over Mail and gives it the focus.
    void bringToFront();

    TranslationSettingsStore& store_;
    OnFix onFix_;
    Services services_;
    std::shared_ptr<Clock> clock_;
    std::unique_ptr<SetupTest> test_;
    QWidget* rowsBox_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    Liveness liveness_;
};

}  // namespace tolvane
