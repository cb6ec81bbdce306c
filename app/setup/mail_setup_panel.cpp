#include "app/setup/mail_setup_panel.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "platform/appkit/application.h"
#include "platform/appkit/window_kinds.h"

namespace tolvane {

MailSetupPanel::MailSetupPanel(Application& application) : application_(application) {}

MailSetupPanel::~MailSetupPanel() {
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
