/*
 * Builds the settings group for background updates and keeps its widgets in step with the
 * launcher. A click on the switch calls the launcher, the launcher emits changed, and refresh()
 * copies its status and error text back into the widgets; showing the section takes the same path
 * through a fresh status read. The manual check works apart from this, through the two callbacks
 * handed in.
 */
#include "app/shell/background_updates_section.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/settings/settings_style.h"
#include "app/shell/background_launcher.h"
#include "app/shell/localized.h"

namespace tolvane {

namespace {

// The settings window's captions, so the sections it shows look like its own.
using SettingsStyle::caption;

}  // namespace

// The launcher is kept by reference and the workspace by pointer, so both must outlive this
// section. The state is filled in at the end because refresh() touches the switch, the approval
// row and the error label, which must exist by then.
BackgroundUpdatesSection::BackgroundUpdatesSection(BackgroundLauncher& launcher,
                                                   Workspace& workspace, UpdateChecks updates,
                                                   QString version, QWidget* parent)
    //: Title of the settings window's updates section.
    : QGroupBox(Localized::text(QT_TRANSLATE_NOOP("Localized", "Updates")), parent),
      launcher_(launcher),
      updates_(std::move(updates)) {
    setObjectName("backgroundUpdatesSection");
    auto* layout = new QVBoxLayout(this);

    //: Switch in the updates section.
    toggle_ = new QCheckBox(
        Localized::text(QT_TRANSLATE_NOOP("Localized", "Check for updates in the background")),
        this);
    toggle_->setObjectName("backgroundUpdatesToggle");
    // setEnabled() emits changed before it returns, so a failed change can set the switch back
    // while the user's click is still being handled.
    connect(toggle_, &QCheckBox::toggled, this, [this](bool on) { launcher_.setEnabled(on); });
    layout->addWidget(toggle_);

    auto* explanation =
        //: Caption under the background updates switch.
        caption(Localized::text(QT_TRANSLATE_NOOP(
                    "Localized",
                    "Opens Tolvane at login without a window, so it can check for new "
                    "versions and offer to install them.")),
                this);
    explanation->setObjectName("backgroundUpdatesExplanation");
    layout->addWidget(explanation);

    approvalRow_ = new QWidget(this);
    approvalRow_->setObjectName("loginItemApprovalRow");
    auto* approval = new QHBoxLayout(approvalRow_);
    approval->setContentsMargins(0, 0, 0, 0);
    approval->addWidget(caption(
        //: Shown when the desktop must allow the background start first.
        Localized::text(QT_TRANSLATE_NOOP(
            "Localized", "Allow Tolvane in Login Items to finish turning this on.")),
        approvalRow_));
    approval->addStretch(1);
    //: Button that opens the desktop's list of programs started at login.
    auto* openLoginItems = new QPushButton(
        Localized::text(QT_TRANSLATE_NOOP("Localized", "Open Login Items")), approvalRow_);
    openLoginItems->setObjectName("openLoginItemsButton");
    Workspace* desktop = &workspace;
    connect(openLoginItems, &QPushButton::clicked, this,
            [this, desktop] { launcher_.openLoginItemsSettings(*desktop); });
    approval->addWidget(openLoginItems);
    layout->addWidget(approvalRow_);

    error_ = caption(QString(), this);
    error_->setObjectName("loginItemErrorText");
    error_->setStyleSheet("color: red;");
    layout->addWidget(error_);

    auto* versionRow = new QHBoxLayout;
    //: Label before the version number in the updates section (ends with a space).
    auto* versionLabel =
        new QLabel(Localized::text(QT_TRANSLATE_NOOP("Localized", "Version ")) + version, this);
    versionLabel->setObjectName("versionLabel");
    versionLabel->setForegroundRole(QPalette::PlaceholderText);
    versionRow->addWidget(versionLabel);
    versionRow->addStretch(1);
    //: Button that checks for a new version now.
    checkNow_ = new QPushButton(Localized::text(QT_TRANSLATE_NOOP("Localized", "Check Now")), this);
    checkNow_->setObjectName("checkNowButton");
    connect(checkNow_, &QPushButton::clicked, this, [this] {
        // The callback may be empty, and then a click does nothing.
        if (updates_.checkForUpdates) updates_.checkForUpdates();
    });
    versionRow->addWidget(checkNow_);
    layout->addLayout(versionRow);

    connect(&launcher_, &BackgroundLauncher::changed, this, &BackgroundUpdatesSection::refresh);
    // This first fill uses the status the launcher already holds; showEvent() has it read again.
    refresh();
    canCheckForUpdatesChanged();
}

QString BackgroundUpdatesSection::shownVersion(const std::optional<PropertyValue>& shortVersion) {
    // A value of another type, such as the number 2, gives an empty string just as a missing one
    // does, so the row then shows its label alone.
    if (shortVersion) {
        if (const auto* text = shortVersion->get<std::string>()) {
            return QString::fromStdString(*text);
        }
    }
    return QString();
}

void BackgroundUpdatesSection::canCheckForUpdatesChanged() {
    // Without the callback the button stays disabled. The state is not polled, so the owner has to
    // report a change for the button to follow it.
    checkNow_->setEnabled(updates_.canCheckForUpdates && updates_.canCheckForUpdates());
}

void BackgroundUpdatesSection::showEvent(QShowEvent* event) {
    QGroupBox::showEvent(event);
    // The login item can also be changed in the system's settings while this section is hidden.
    // The launcher's changed signal carries the new status to refresh().
    launcher_.refresh();
}

void BackgroundUpdatesSection::refresh() {
    {
        // Without the blocker setChecked() would emit toggled and call the launcher again. After a
        // failed switch-on isEnabled() is false, the box goes from on to off, and the resulting
        // setEnabled(false) would clear the error text before it was shown and ask for the item to
        // be unregistered.
        const QSignalBlocker quiet(toggle_);
        toggle_->setChecked(launcher_.isEnabled());
    }
    approvalRow_->setVisible(launcher_.status() == AppServiceStatus::requiresApproval);
    const auto& error = launcher_.errorText();
    error_->setText(error ? QString::fromStdString(*error) : QString());
    error_->setVisible(error.has_value());
}

}  // namespace tolvane
