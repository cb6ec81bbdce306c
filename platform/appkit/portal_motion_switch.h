#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

#include "platform/appkit/desktop_motion.h"

namespace tolvane {

// What the motion switch needs of the desktop's settings portal (org.freedesktop.portal.Settings).
class SettingsPortal {
  public:
    using Answer = std::function<void(std::optional<QVariant> value)>;
    using Changed =
        std::function<void(const QString& group, const QString& key, const QVariant& value)>;

    virtual ~SettingsPortal() = default;
    // Asks once for a setting; `answer` runs later on the main thread with its value, or with
    // none when there is no portal or it has no such setting. Never runs once the portal is gone.
    virtual void read(const QString& group, const QString& key, Answer answer) = 0;
    // `changed` runs on the main thread for every setting the portal says changed.
    virtual void onChange(Changed changed) = 0;
};

// GNOME's `enable-animations` as the settings portal gives it: asked once, then followed through
// the portal's change signal. No answer (yet, or at all) leaves the switch without a say.
class PortalMotionSwitch : public MotionSwitch {
  public:
    explicit PortalMotionSwitch(std::shared_ptr<SettingsPortal> portal);
    std::optional<bool> animationsEnabled() const override { return enabled_; }

    // A portal value as a switch: a boolean, however deep in D-Bus variants it arrives; none for
    // anything else.
    static std::optional<bool> fromValue(QVariant value);

  private:
    std::shared_ptr<SettingsPortal> portal_;
    std::optional<bool> enabled_;
    bool changedSinceAsked_ = false;  // a change signal is newer than the answer to the first read
};

// The settings portal of the session bus, asked without blocking.
class SessionSettingsPortal : public QObject, public SettingsPortal {
    Q_OBJECT

  public:
    SessionSettingsPortal();
    void read(const QString& group, const QString& key, Answer answer) override;
    void onChange(Changed changed) override;

  private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

  private:
    Changed changed_;
};

}  // namespace tolvane
