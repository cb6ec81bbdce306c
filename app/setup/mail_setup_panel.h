#pragma once

#include <QMetaObject>
#include <QPointer>

class QWidget;

namespace tolvane {

class Application;

// The floating setup panel shown beside the mail client. So far a stand-in with what the shell
// uses: show it (accessory policy, the panel alone), whether it is shown, and close it (regular
// policy again, the main window brought back). When something else closes the panel's window, the
// panel mode ends as well (regular policy). Main thread only.
class MailSetupPanel {
  public:
    explicit MailSetupPanel(Application& application);
    ~MailSetupPanel();

    void show();
    bool isShown() const { return isShown_; }
    // Does nothing when no panel was ever built.
    void close();
    QWidget* panel() const { return panel_.data(); }

  private:
    Application& application_;
    QPointer<QWidget> panel_;
    bool isShown_ = false;
    QMetaObject::Connection closeObserver_;
};

}  // namespace tolvane
