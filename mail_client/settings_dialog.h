#pragma once

#include <QDialog>

class QLabel;
class QTabWidget;
class QVBoxLayout;

namespace tolvane::mail_client {

class ExtensionController;

// "Settings…" of the Mail menu. Its "Extensions" tab lists the plug-ins of the installed
// application bundles with a tick box each; ticking one loads it and switches it on.
class SettingsDialog : public QDialog {
    Q_OBJECT
  public:
    SettingsDialog(ExtensionController* extensions, QWidget* parent = nullptr);

  private:
    void fillExtensions();
    void keepTextsWhole();

    ExtensionController* extensions_;
    QVBoxLayout* list_;
    QLabel* status_;
    QTabWidget* tabs_ = nullptr;
    QWidget* page_ = nullptr;
};

}  // namespace tolvane::mail_client
