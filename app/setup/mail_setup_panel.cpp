#include "app/setup/mail_setup_panel.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/appkit/application.h"
#include "platform/appkit/window_kinds.h"

namespace tolvane {

MailSetupPanel::MailSetupPanel(Application& application) : application_(application) {
    // Closing the panel's window (as a settings link does) ends the panel mode too.
    closeObserver_ =
        QObject::connect(&application_, &Application::windowWillClose, [this](QWidget* window) {
            if (window != panel_.data() || !isShown_) return;
            isShown_ = false;
            application_.setActivationPolicy(ActivationPolicy::regular);
        });
}

MailSetupPanel::~MailSetupPanel() {
    QObject::disconnect(closeObserver_);
    delete panel_.data();
}

void MailSetupPanel::show() {
    if (!panel_) {
        panel_ = new QWidget(nullptr, Qt::Tool);
        panel_->setObjectName("mailSetupPanel");
        WindowKinds::markAsPanel(panel_);
        auto* layout = new QVBoxLayout(panel_);
        layout->addWidget(
            new QLabel(QObject::tr("Turn on Tolvane in Mail → Settings → Extensions."), panel_));
    }
    application_.setActivationPolicy(ActivationPolicy::accessory);
    panel_->show();
    isShown_ = true;
}

void MailSetupPanel::close() {
    if (!panel_) return;
    // Hidden, not closed: the panel's own close handling must not run here.
    panel_->hide();
    isShown_ = false;
    application_.setActivationPolicy(ActivationPolicy::regular);
    for (QWidget* window : application_.windows()) {
        if (WindowKinds::canBecomeMain(window)) {
            application_.activate(true);
            return;
        }
    }
    application_.reopen();
}

}  // namespace tolvane
