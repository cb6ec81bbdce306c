#pragma once

#include <QGroupBox>
#include <functional>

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

    BackgroundUpdatesSection(BackgroundLauncher& launcher, Workspace& workspace,
                             UpdateChecks updates, QString version, QWidget* parent = nullptr);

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
