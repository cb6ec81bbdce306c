/*
 * Builds a dialog with one tick box per installed extension and keeps the boxes in step with the
 * controller, which holds the real on or off state. The constructor lays out the tab, has the
 * controller refresh its catalogue, fills the list from it and then fixes the minimum size. A
 * toggle goes to the controller, and its outcome sets the status line, after which the size is
 * worked out again.
 */
#include "mail_client/settings_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLayout>
#include <QSignalBlocker>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include "mail_client/extension_controller.h"
#include "platform/appkit/wheel_policy.h"

namespace tolvane::mail_client {

// `extensions` is used at once and again on later toggles, so it must not be null and must outlive
// the dialog's use.
SettingsDialog::SettingsDialog(ExtensionController* extensions, QWidget* parent)
    : QDialog(parent), extensions_(extensions), list_(nullptr), status_(new QLabel(this)) {
    setObjectName(QStringLiteral("settingsDialog"));
    setWindowTitle(tr("Settings"));
    auto* tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("settingsTabs"));
    // The wheel turned over the tabs while scrolling switches no tab.
    WheelPolicy::follow(tabs->tabBar());
    tabs_ = tabs;

    auto* page = new QWidget(tabs);
    page_ = page;
    auto* pageLayout = new QVBoxLayout(page);
    auto* intro = new QLabel(
        tr("Extensions run inside Mail and see every message it shows. Tick an extension to "
           "switch it on."),
        page);
    intro->setWordWrap(true);
    pageLayout->addWidget(intro);
    list_ = new QVBoxLayout;
    pageLayout->addLayout(list_);
    status_->setObjectName(QStringLiteral("extensionsStatus"));
    status_->setWordWrap(true);
    status_->setStyleSheet(QStringLiteral("color: #a33;"));
    pageLayout->addWidget(status_);
    pageLayout->addStretch(1);
    tabs->addTab(page, tr("Extensions"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addWidget(buttons);
    resize(460, 260);

    // The order matters: the list is read from the refreshed catalogue, and the texts can be
    // measured only once they are in the layout.
    extensions_->refreshCatalogue();
    fillExtensions();
    keepTextsWhole();
}

void SettingsDialog::keepTextsWhole() {
    // A window's minimum follows its layout's minimum, which does not grow for wrapped text as
    // the window narrows (and a tab widget passes no height-for-width on): the dialog keeps a
    // width at which its texts read well, and the tab's page the height its texts need there.
    constexpr int kMinimumWidth = 380;
    const QMargins margins = layout()->contentsMargins();
    // The width the tab widget adds around its page. With margins of 9 on each side and a frame of
    // 4, the page gets 380 - 18 - 4 = 358 to wrap its texts in.
    const int tabFrame = tabs_->minimumSizeHint().width() - page_->minimumSizeHint().width();
    const int pageWidth = kMinimumWidth - margins.left() - margins.right() - tabFrame;
    page_->setMinimumHeight(page_->layout()->totalHeightForWidth(pageWidth));
    // Drops the sizes the layout has cached, so that the minimum height read below includes the
    // page's new one.
    layout()->invalidate();
    layout()->activate();
    setMinimumSize(kMinimumWidth, layout()->totalMinimumSize().height());
}

// Only appends to the list, so a second call would double the rows.
void SettingsDialog::fillExtensions() {
    if (extensions_->installed().empty()) {
        auto* none = new QLabel(tr("No extensions are installed."), this);
        none->setObjectName(QStringLiteral("noExtensionsLabel"));
        list_->addWidget(none);
        return;
    }
    for (const ExtensionBundle& bundle : extensions_->installed()) {
        auto* box = new QCheckBox(bundle.displayName, this);
        box->setObjectName(QStringLiteral("extension:") + bundle.identifier);
        box->setToolTip(bundle.modulePath);
        // Set before the signal is connected, so showing the initial state does not switch the
        // extension again.
        box->setChecked(extensions_->isEnabled(bundle.identifier));
        // The handler runs long after this loop, so it keeps its own copy of the identifier, not a
        // reference into the controller's list.
        const QString identifier = bundle.identifier;
        connect(box, &QCheckBox::toggled, this, [this, box, identifier](bool on) {
            QString error;
            if (extensions_->setEnabled(identifier, on, &error)) {
                status_->clear();
                keepTextsWhole();
                return;
            }
            status_->setText(tr("%1 could not be switched on: %2").arg(box->text(), error));
            keepTextsWhole();
            // Without the blocker, putting the tick back would run this handler again, and a
            // success there would clear the error just shown. The tick is taken from the
            // controller's state, not assumed to be the opposite of `on`.
            QSignalBlocker blocker(box);
            box->setChecked(extensions_->isEnabled(identifier));
        });
        list_->addWidget(box);
    }
}

}  // namespace tolvane::mail_client
