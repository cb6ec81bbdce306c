#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace tolvane::mail_client {

// Points HOME and the XDG folders into `home`, and makes Qt draw offscreen, so a benchmark never
// reads or writes the user's own mailbox, settings or cache.
inline void usePrivateHome(const QTemporaryDir& home) {
    for (const char* folder : {"home", "config", "data", "cache", "run"}) {
        QDir().mkpath(home.filePath(QString::fromLatin1(folder)));
    }
    QFile::setPermissions(home.filePath(QStringLiteral("run")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const auto point = [&home](const char* variable, const char* folder) {
        setenv(variable, home.filePath(QString::fromLatin1(folder)).toLocal8Bit().constData(), 1);
    };
    point("HOME", "home");
    point("XDG_CONFIG_HOME", "config");
    point("XDG_DATA_HOME", "data");
    point("XDG_CACHE_HOME", "cache");
    point("XDG_RUNTIME_DIR", "run");
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

}  // namespace tolvane::mail_client
