#include "platform/appkit/desktop_motion.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QString>
#include <fstream>
#include <sstream>

#include "platform/appkit/gsettings_motion_switch.h"
#include "platform/appkit/portal_motion_switch.h"
#include "platform/foundation/app_group_container.h"

namespace tolvane {

namespace {

constexpr std::uintmax_t maxKdeglobalsBytes = 1024 * 1024;

std::string trimmed(const std::string& text) {
    const char* space = " \t\r\n";
    const auto begin = text.find_first_not_of(space);
    if (begin == std::string::npos) return {};
    return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}

// A KDE configuration name without its flags ("[KDE][$i]" is the group KDE, locked).
std::string withoutFlags(std::string name) {
    const auto flags = name.find("[$");
    if (flags != std::string::npos) name.erase(flags);
    return trimmed(name);
}

// The folder whose changes show what happens to `file`: its own folder, or while that is missing
// (a new account without ~/.config) the nearest folder above it that is there, whose change is
// how the missing one is seen being made.
std::filesystem::path nearestFolder(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::path folder = file.parent_path();
    while (!std::filesystem::is_directory(folder, error) && folder.has_relative_path())
        folder = folder.parent_path();
    return folder;
}

// Watches the file, when it is there, and the nearest folder towards it, and nothing else. KDE
// writes a new file and renames it over the old one, which ends a watch of the file alone: the
// folder's watch sees the rename and the file is watched again.
void watchTowards(QFileSystemWatcher& watcher, const std::filesystem::path& file) {
    const QString folder = QString::fromStdString(nearestFolder(file).string());
    for (const QString& watched : watcher.directories()) {
        if (watched != folder) watcher.removePath(watched);
    }
    if (!watcher.directories().contains(folder) && QFileInfo(folder).isDir())
        watcher.addPath(folder);
    const QString filePath = QString::fromStdString(file.string());
    if (!watcher.files().contains(filePath) && QFileInfo::exists(filePath))
        watcher.addPath(filePath);
}

}  // namespace

DesktopMotion::DesktopMotion(Switches switches) : switches_(std::move(switches)) {}

bool DesktopMotion::animationsOff() const {
    auto says = [](const std::unique_ptr<MotionSwitch>& place) {
        return place ? place->animationsEnabled() : std::nullopt;
    };
    std::optional<bool> gnome = says(switches_.portal);
    if (!gnome) gnome = says(switches_.gsettings);
    return gnome == false || says(switches_.kde) == false;
}

std::unique_ptr<DesktopMotion> DesktopMotion::ofThisSession() {
    Switches switches;
    switches.portal =
        std::make_unique<PortalMotionSwitch>(std::make_shared<SessionSettingsPortal>());
    switches.gsettings = GSettingsMotionSwitch::open();
    switches.kde = std::make_unique<KdeMotionSwitch>(UserPaths::configHome() / "kdeglobals",
                                                     &KdeMotionSwitch::watchFile);
    return std::make_unique<DesktopMotion>(std::move(switches));
}

KdeMotionSwitch::KdeMotionSwitch(std::filesystem::path kdeglobals, const FileWatch& watch)
    : path_(std::move(kdeglobals)) {
    read();
    if (watch) watch_ = watch(path_, [this] { read(); });
}

void KdeMotionSwitch::read() {
    std::error_code error;
    enabled_.reset();
    if (!std::filesystem::is_regular_file(path_, error)) return;
    const auto size = std::filesystem::file_size(path_, error);
    if (error || size > maxKdeglobalsBytes) return;
    std::ifstream in(path_);
    if (!in) return;
    std::ostringstream text;
    text << in.rdbuf();
    enabled_ = fromText(text.str());
}

std::optional<bool> KdeMotionSwitch::fromText(const std::string& text) {
    std::istringstream lines(text);
    std::string line;
    bool inKde = false;
    enum class Speed { unset, instant, animated } speed = Speed::unset;
    while (std::getline(lines, line)) {
        line = trimmed(line);
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            const auto close = line.find(']');
            inKde = close != std::string::npos && line.substr(1, close - 1) == "KDE" &&
                    withoutFlags(line.substr(close + 1)).empty();
            continue;
        }
        if (!inKde) continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        if (withoutFlags(line.substr(0, equals)) != "AnimationDurationFactor") continue;
        const std::string value = trimmed(line.substr(equals + 1));
        // As KDE reads it: the last entry counts; a value that is not a number is no setting.
        bool number = false;
        const double factor = QString::fromStdString(value).toDouble(&number);
        speed = !number ? Speed::unset : factor > 0 ? Speed::animated : Speed::instant;
    }
    if (speed == Speed::unset) return std::nullopt;
    return speed == Speed::animated;
}

std::shared_ptr<void> KdeMotionSwitch::watchFile(const std::filesystem::path& file,
                                                 std::function<void()> changed) {
    auto watcher = std::make_shared<QFileSystemWatcher>();
    watchTowards(*watcher, file);
    // Every notice may have made or ended a folder on the way, or replaced the file: the watches
    // are set again before the file is read, so a file made meanwhile is read all the same.
    auto again = [watcher = watcher.get(), file, changed = std::move(changed)] {
        watchTowards(*watcher, file);
        changed();
    };
    QObject::connect(watcher.get(), &QFileSystemWatcher::fileChanged, watcher.get(), again);
    QObject::connect(watcher.get(), &QFileSystemWatcher::directoryChanged, watcher.get(), again);
    return watcher;
}

}  // namespace tolvane
