#pragma once

#include <QGroupBox>
#include <functional>
#include <optional>

#include "platform/foundation/property_value.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace tolvane {

class BackgroundLauncher;
class Workspace;

// The Updates section of the settings form: the background-updates switch (the login item), its
// explanation, the approval row while approval is pending, the error text after a failed change,
// and the version with "Check Now". The status is read again each time the section is shown.
class BackgroundUpdatesSection : public QGroupBox {
    Q_OBJECT

  public:
    struct UpdateChecks {
        std::function<bool()> canCheckForUpdates;  // null: never
        std::function<void()> checkForUpdates;
    };

    // `version` is what the version row shows after "Version ".
    BackgroundUpdatesSection(BackgroundLauncher& launcher, Workspace& workspace,
                             UpdateChecks updates, QString version, QWidget* parent = nullptr);

    // The bundle's short version string as the row shows it: nothing when the value is missing
    // or not a text.
    static QString shownVersion(const std::optional<PropertyValue>& shortVersion);

    // The update checker's state changed.
    void canCheckForUpdatesChanged();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void refresh();

    BackgroundLauncher& launcher_;
    UpdateChecks updates_;
    QCheckBox* toggle_;
    QWidget* approvalRow_;
    QLabel* error_;
    QPushButton* checkNow_;
};

}  // namespace tolvane
