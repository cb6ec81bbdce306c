/*
 * Follows the desktop's animation setting through the settings portal on the session bus.
 * PortalMotionSwitch subscribes to changes, then asks once for the current value, and both paths
 * end in fromValue, which sets the cached state or leaves it empty. SessionSettingsPortal does the
 * D-Bus work, with an asynchronous Read call and the SettingChanged signal.
 */
#include "platform/appkit/portal_motion_switch.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace tolvane {

namespace {

const QString gnomeInterface = QStringLiteral("org.gnome.desktop.interface");
const QString enableAnimations = QStringLiteral("enable-animations");

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
// A portal that does not answer soon is taken as absent; the switch then has no say.
constexpr int readTimeoutMilliseconds = 3000;

}  // namespace

PortalMotionSwitch::PortalMotionSwitch(std::shared_ptr<SettingsPortal> portal)
    : portal_(std::move(portal)) {
    if (!portal_) return;
    // The portal lives as long as this switch and calls nothing once it is gone.
    portal_->onChange([this](const QString& group, const QString& key, const QVariant& value) {
        if (group != gnomeInterface || key != enableAnimations) return;
        changedSinceAsked_ = true;
        enabled_ = fromValue(value);
    });
    // Asked after subscribing, so a change in between is not missed. If a change to false comes
    // before a reply of true, the late reply is dropped and false stays.
    portal_->read(gnomeInterface, enableAnimations, [this](std::optional<QVariant> value) {
        if (changedSinceAsked_) return;
        enabled_ = value ? fromValue(*value) : std::nullopt;
    });
}

// A Read reply that holds a variant within a variant takes two passes to reach its bool, a changed
// value none. Anything but a bool, such as the number 1, gives none.
std::optional<bool> PortalMotionSwitch::fromValue(QVariant value) {
    // The portal's Read wraps the value in a variant of its own; the change signal does not.
    for (int depth = 0; depth < 4 && value.canConvert<QDBusVariant>() &&
                        value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth) {
        value = value.value<QDBusVariant>().variant();
    }
    if (value.metaType() != QMetaType::fromType<bool>()) return std::nullopt;
    return value.toBool();
}

SessionSettingsPortal::SessionSettingsPortal() {
    // The slot is found by its text at run time, so its name and argument types must match
    // settingChanged.
    QDBusConnection::sessionBus().connect(portalService, portalPath, settingsInterface,
                                          QStringLiteral("SettingChanged"), this,
                                          SLOT(settingChanged(QString, QString, QDBusVariant)));
}

void SessionSettingsPortal::read(const QString& group, const QString& key, Answer answer) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        // Without a bus the answer runs before read returns, so callers must be ready for it by
        // then.
        answer(std::nullopt);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << group << key;
    // Being a child of this object, the watcher goes with it, and a pending answer is then never
    // called.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, readTimeoutMilliseconds), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [answer = std::move(answer)](QDBusPendingCallWatcher* done) {
                done->deleteLater();
                QDBusPendingReply<QDBusVariant> reply = *done;
                if (reply.isError()) {
                    answer(std::nullopt);
                    return;
                }
                answer(QVariant::fromValue(reply.value()));
            });
}

void SessionSettingsPortal::onChange(Changed changed) {
    changed_ = std::move(changed);
}

void SessionSettingsPortal::settingChanged(const QString& group, const QString& key,
                                           const QDBusVariant& value) {
    if (changed_) changed_(group, key, value.variant());
}

}  // namespace tolvane
