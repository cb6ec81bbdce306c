/*
 * Finds where the running program sits inside its bundle, starts the program at that place and
 * then ends this process. The listening socket is given up before the start and taken back if the
 * start fails, so the order of the steps matters.
 */
#include "app/shell/application_relauncher.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

#include "platform/appkit/instance_channel.h"
#include "platform/foundation/logger.h"

namespace tolvane::ApplicationRelauncher {

std::optional<std::filesystem::path> programInBundle(const std::filesystem::path& runningProgram,
                                                     const std::filesystem::path& bundle) {
    // /proc/self/exe of a replaced program reads "<path> (deleted)".
    std::string text = runningProgram.string();
    constexpr std::string_view deleted = " (deleted)";
    // With the bundle /opt/app, "/opt/app/bin/run (deleted)" becomes /opt/app/bin/run, then
    // bin/run relative to the bundle, and the result is /opt/app/bin/run.
    if (text.ends_with(deleted)) text.erase(text.size() - deleted.size());
    const auto relative = std::filesystem::path(text).lexically_relative(bundle);
    // The comparison works on the path text alone. It is empty when no relative path exists, as
    // between an absolute and a relative path.
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    return bundle / relative;
}

void relaunchFromBundle(const std::filesystem::path& bundle, InstanceServer* instance) {
    static const Logger logger("app.tolvane.mac", "Updates");
    std::error_code error;
    const auto running = std::filesystem::read_symlink("/proc/self/exe", error);
    const auto program = error ? std::nullopt : programInBundle(running, bundle);
    if (!program) {
        logger.error("Relaunch skipped: the program is not inside the updated bundle");
        return;
    }
    QStringList arguments = QCoreApplication::arguments();
    if (!arguments.isEmpty()) arguments.removeFirst();
    // Remembered before close(), so that a failed start can listen at the same path again; empty
    // when nothing was listening, and then nothing is reopened.
    const auto socket = instance && instance->isListening()
                            ? std::optional<std::filesystem::path>(instance->path())
                            : std::nullopt;
    if (socket) instance->close();
    if (!QProcess::startDetached(QString::fromStdString(program->string()), arguments)) {
        logger.error("Relaunch failed");
        std::string reason;
        if (socket && !instance->listen(*socket, &reason)) {
            logger.error("Single instance: %{public}s", {reason});
        }
        return;
    }
    QCoreApplication::quit();
}

}  // namespace tolvane::ApplicationRelauncher
