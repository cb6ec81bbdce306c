#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tolvane {

// One place where a desktop keeps its switch for animations. Each place keeps its answer up to
// date itself (read at start, again when the place says it changed); asking is cheap.
class MotionSwitch {
  public:
    virtual ~MotionSwitch() = default;
    // False when the desktop turned animations off here, true when it lets them run, none when
    // this place has no say (absent, unreadable, not answered yet).
    virtual std::optional<bool> animationsEnabled() const = 0;
};

// The desktop's own wish for less motion, from the places desktops keep it: GNOME's
// `org.gnome.desktop.interface enable-animations` through the settings portal, or where the portal
// has no answer through GSettings, and KDE's animation speed (`AnimationDurationFactor` in
// kdeglobals). Motion is off when either desktop turned it off.
class DesktopMotion {
  public:
    struct Switches {
        std::unique_ptr<MotionSwitch> portal;     // GNOME's switch as the settings portal gives it
        std::unique_ptr<MotionSwitch> gsettings;  // the same switch read directly
        std::unique_ptr<MotionSwitch> kde;        // KDE's animation speed
    };

    explicit DesktopMotion(Switches switches);

    bool animationsOff() const;

    // The places of this session: the portal on the session bus, GSettings when the schema is
    // installed, and $XDG_CONFIG_HOME/kdeglobals, each followed while the object lives. Needs the
    // process's Qt application (made on the main thread).
    static std::unique_ptr<DesktopMotion> ofThisSession();

  private:
    Switches switches_;
};

// KDE's animation speed in kdeglobals: the [KDE] group's `AnimationDurationFactor`; 0 is
// "instant". Re-read whenever `watch` reports the file changed (KDE replaces it as a whole).
class KdeMotionSwitch : public MotionSwitch {
  public:
    // Calls `changed` on the main thread whenever the file at the path may have changed
    // (written, replaced, removed or made); stops when destroyed.
    using FileWatch = std::function<std::shared_ptr<void>(const std::filesystem::path& file,
                                                          std::function<void()> changed)>;

    KdeMotionSwitch(std::filesystem::path kdeglobals, const FileWatch& watch);
    std::optional<bool> animationsEnabled() const override { return enabled_; }

    // The answer a kdeglobals text gives: false for a factor of 0, true for any other number, none
    // without the key or with something that is not a number.
    static std::optional<bool> fromText(const std::string& text);
    // A watch of the file and of its folder with QFileSystemWatcher; while the folder is missing,
    // of the nearest folder above it that is there, so a file written later in folders made
    // later (a new account's ~/.config) is followed too.
    static std::shared_ptr<void> watchFile(const std::filesystem::path& file,
                                           std::function<void()> changed);

  private:
    void read();

    std::filesystem::path path_;
    std::optional<bool> enabled_;
    std::shared_ptr<void> watch_;
};

}  // namespace tolvane
