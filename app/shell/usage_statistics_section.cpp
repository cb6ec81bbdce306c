/*
 * Builds a settings group with a checkbox and a small caption, and keeps the checkbox and the
 * shared telemetry service in step both ways. A toggle by the user is written to the service, and
 * a change reported by the service is shown in the box with its signals blocked, so it is not
 * written back. The destructor removes the observer that the constructor registered.
 */
#include "app/shell/usage_statistics_section.h"

#include <QCheckBox>
#include <QLabel>
#include <QPalette>
#include <QPointer>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/shell/localized.h"
#include "app/shell/telemetry.h"

namespace tolvane {

UsageStatisticsSection::UsageStatisticsSection(std::shared_ptr<Telemetry> telemetry,
                                               QWidget* parent)
    : QGroupBox(
          //: Title of the settings window's section with the usage statistics switch.
          Localized::text(QT_TRANSLATE_NOOP("Localized", "Privacy")), parent),
      telemetry_(std::move(telemetry)) {
    setObjectName("usageStatisticsSection");
    auto* layout = new QVBoxLayout(this);
    switch_ = new QCheckBox(Localized::text(switchTitle), this);
    switch_->setObjectName("usageStatisticsSwitch");
    // Set before `toggled` is connected, so showing the initial state does not write it back to
    // the service.
    switch_->setChecked(telemetry_->isEnabled());
    layout->addWidget(switch_);

    auto* caption = new QLabel(Localized::text(captionText), this);
    caption->setObjectName("usageStatisticsCaption");
    caption->setWordWrap(true);
    QFont small = caption->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    caption->setFont(small);
    caption->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(caption);

    connect(switch_, &QCheckBox::toggled, this,
            [this](bool checked) { telemetry_->setEnabled(checked); });
    // Becomes null when the checkbox is destroyed, so the observer then returns without touching
    // it.
    QPointer<QCheckBox> box = switch_;
    observer_ = telemetry_->addEnabledObserver([box](bool enabled) {
        if (!box) return;
        QSignalBlocker quiet(box);
        box->setChecked(enabled);
    });
}

// The settings window builds a new section each time it is rebuilt; the telemetry outlives them.
UsageStatisticsSection::~UsageStatisticsSection() {
    telemetry_->removeEnabledObserver(observer_);
}

}  // namespace tolvane
