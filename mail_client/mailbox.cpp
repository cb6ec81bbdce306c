/*
 * Lists, checks and reads the message files of a mailbox folder, and fills a new folder with
 * messages bundled as application resources. The check and the read share one opening routine, so
 * both refuse a file for the same reasons, while the read can also fail later on. Nothing is kept
 * between calls, and each descriptor is closed by the function that asked for it.
 */
#include "mail_client/mailbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace tolvane::mail_client::Mailbox {
namespace {

QStringList regularFiles(const QDir& folder, const QStringList& filters) {
    QStringList files;
    for (const QFileInfo& info :
         folder.entryInfoList(filters, QDir::Files | QDir::NoDotAndDotDot, QDir::Name)) {
        if (!info.fileName().startsWith(QLatin1Char('.'))) files << info.absoluteFilePath();
    }
    return files;
}

QString tooLarge() {
    return QStringLiteral("larger than %1 MiB").arg(kMaximumMessageBytes / (1024 * 1024));
}

// A descriptor of `file` when it is a regular file small enough to be a message, else -1 with
// the reason. Anything else is refused before it is opened, and the open itself never waits (a
// FIFO swapped in meanwhile opens at once and is refused by what the descriptor shows).
int openMessageFile(const QString& file, QString* problem) {
    const QByteArray path = QFile::encodeName(file);
    struct stat info {};
    // Follows symbolic links, so a link to a regular file is accepted.
    if (::stat(path.constData(), &info) != 0) {
        *problem = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        *problem = QStringLiteral("not a regular file");
        return -1;
    }
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *problem = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    // Measures the descriptor, not the path, as the name may lead to another file by now. This
    // also refills `info`, so the size tested below is that of the file actually opened.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *problem = QStringLiteral("not a regular file");
        return -1;
    }
    // Exactly 64 MiB (67108864 bytes) still passes; one byte more is refused.
    if (info.st_size > kMaximumMessageBytes) {
        ::close(fd);
        *problem = tooLarge();
        return -1;
    }
    return fd;
}

}  // namespace

QStringList messageFiles(const QString& folder) {
    const QDir root(folder);
    if (root.exists(QStringLiteral("cur")) || root.exists(QStringLiteral("new"))) {
        // A missing cur/ or new/ lists as empty, so a Maildir with just one of them works. Files
        // of cur/ come first, then those of new/, each group sorted by name.
        QStringList files = regularFiles(QDir(root.filePath(QStringLiteral("cur"))), {});
        files << regularFiles(QDir(root.filePath(QStringLiteral("new"))), {});
        return files;
    }
    return regularFiles(root, {QStringLiteral("*.eml"), QStringLiteral("*.EML")});
}

QString messageFileProblem(const QString& file) {
    QString problem;
    const int fd = openMessageFile(file, &problem);
    if (fd >= 0) ::close(fd);
    return problem;
}

std::optional<QByteArray> readMessage(const QString& file, QString* problem) {
    QString reason;
    const int fd = openMessageFile(file, &reason);
    if (fd < 0) {
        if (problem) *problem = reason;
        return std::nullopt;
    }
    QByteArray bytes;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof(buffer));
        // A signal interrupted the read before any data came, so nothing is lost by trying again.
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            reason = QString::fromLocal8Bit(std::strerror(errno));
            break;
        }
        if (count == 0) break;
        bytes.append(buffer, count);
        // It may have grown since it was measured.
        if (bytes.size() > kMaximumMessageBytes) {
            reason = tooLarge();
            break;
        }
    }
    ::close(fd);
    // An empty reason means the end of the file was reached. Otherwise the bytes gathered so far
    // are dropped, so a caller never gets part of a message.
    if (!reason.isEmpty()) {
        if (problem) *problem = reason;
        return std::nullopt;
    }
    return bytes;
}

bool seedWithSamples(const QString& folder) {
    if (QFileInfo::exists(folder)) return false;
    QDir root;
    if (!root.mkpath(folder + QStringLiteral("/tmp")) ||
        !root.mkpath(folder + QStringLiteral("/new")) ||
        !root.mkpath(folder + QStringLiteral("/cur"))) {
        return false;
    }
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QDir samples(QStringLiteral(":/mail"));
    int index = 0;
    for (const QString& name :
         samples.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
        QFile sample(samples.filePath(name));
        // A skipped sample does not advance `index`: the first one opened gets 1800000000, the
        // next 1800000001. With the former, "hello.eml" becomes
        // "cur/1800000000.sample-hello.tolvane-mail:2,S".
        if (!sample.open(QIODevice::ReadOnly)) continue;
        // Maildir names: unique, then the "seen" flag.
        const QString target = QStringLiteral("%1/cur/%2.sample-%3.tolvane-mail:2,S")
                                   .arg(folder)
                                   .arg(1'800'000'000 + index++)
                                   .arg(QFileInfo(name).completeBaseName());
        // Writes to a temporary file that takes the target name at commit(), so a half-written
        // message never appears under that name.
        QSaveFile output(target);
        if (!output.open(QIODevice::WriteOnly)) continue;
        output.write(sample.readAll());
        output.commit();
    }
    return true;
}

}  // namespace tolvane::mail_client::Mailbox
