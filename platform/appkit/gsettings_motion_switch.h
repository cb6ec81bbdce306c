#pragma once

#include <memory>
#include <optional>

#include "platform/appkit/desktop_motion.h"

namespace tolvane {

// GNOME's `org.gnome.desktop.interface enable-animations` read through GSettings (dconf), for a
// session without the settings portal. Read afresh at every question: dconf answers from memory
// and sees a change without needing its change signal, which needs a session bus.
class GSettingsMotionSwitch : public MotionSwitch {
  public:
    // None when the schema or its key is not installed.
    static std::unique_ptr<GSettingsMotionSwitch> open();
    ~GSettingsMotionSwitch() override;
    GSettingsMotionSwitch(const GSettingsMotionSwitch&) = delete;
    GSettingsMotionSwitch& operator=(const GSettingsMotionSwitch&) = delete;

    std::optional<bool> animationsEnabled() const override;

  private:
    explicit GSettingsMotionSwitch(void* settings) : settings_(settings) {}
    void* settings_;  // the GSettings object; GLib's headers stay out of Qt's way
};

}  // namespace tolvane
