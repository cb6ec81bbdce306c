/*
 * Lists the messages of a mail folder, reads one message within a size limit, and creates a new
 * Maildir filled with bundled samples. A folder with cur or new is treated as a Maildir, and
 * another one as a plain folder of .eml files. The samples go into cur, where messageFiles finds
 * them.
 */
#include "platform/mail_client/mailbox.h"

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

}  // namespace

QStringList messageFiles(const QString& folder) {
    const QDir root(folder);
    // One of the two is enough, since a missing folder just lists as empty. tmp is left out
    // because Maildir keeps unfinished deliveries there.
    if (root.exists(QStringLiteral("cur")) || root.exists(QStringLiteral("new"))) {
        QStringList files = regularFiles(QDir(root.filePath(QStringLiteral("cur"))), {});
        files << regularFiles(QDir(root.filePath(QStringLiteral("new"))), {});
        return files;
    }
    return regularFiles(root, {QStringLiteral("*.eml"), QStringLiteral("*.EML")});
}

std::optional<QByteArray> readMessage(const QString& file) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) return std::nullopt;
    if (input.size() > kMaximumMessageBytes) return std::nullopt;
    // Asking for one byte more than allowed reveals a file that grew after the size check or
    // reported too small a size.
    QByteArray bytes = input.read(kMaximumMessageBytes + 1);
    if (bytes.size() > kMaximumMessageBytes || input.error() != QFileDevice::NoError) {
        return std::nullopt;
    }
    return bytes;
}

bool seedWithSamples(const QString& folder) {
    // Even an empty existing folder is left alone, so samples are never mixed into a mailbox
    // already in use.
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
    // Counts up the number that starts each file name, so sorting by name keeps the samples'
    // order: 1800000000, then 1800000001.
    int index = 0;
    for (const QString& name :
         samples.entryList({QStringLiteral("*.eml")}, QDir::Files, QDir::Name)) {
        QFile sample(samples.filePath(name));
        if (!sample.open(QIODevice::ReadOnly)) continue;
        // Maildir names: unique, then the "seen" flag.
        const QString target = QStringLiteral("%1/cur/%2.sample-%3.tolvane-mail:2,S")
                                   .arg(folder)
                                   .arg(1'800'000'000 + index++)
                                   .arg(QFileInfo(name).completeBaseName());
        // QSaveFile writes to a temporary file and renames it on commit, so no half-written
        // message appears under the final name.
        QSaveFile output(target);
        if (!output.open(QIODevice::WriteOnly)) continue;
        output.write(sample.readAll());
        output.commit();
    }
    return true;
}

}  // namespace tolvane::mail_client::Mailbox
