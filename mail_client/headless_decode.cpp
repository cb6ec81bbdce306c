#include "mail_client/headless_decode.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <cstring>
#include <memory>

#include "mail_client/extension_controller.h"
#include "mail_client/extension_host.h"
#include "mail_client/mail_client_paths.h"
#include "mail_client/mailbox.h"
#include "mail_client/message_decoding.h"
#include "platform/appkit/end_signals.h"

namespace tolvane::mail_client {
namespace {

// Nothing is on screen, so a reload has nothing to decode again and is done at once.
class NothingVisible : public mailkit::ExtensionManager {
  public:
    void reloadVisibleMessages(ReloadCompletion completion) override {
        if (completion) completion(std::nullopt);
    }
};

QString quoted(const std::string& text) {
    QString value = QString::fromStdString(text);
    value.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    value.replace(QLatin1Char('"'), QLatin1String("\\\""));
    value.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    return QLatin1Char('"') + value + QLatin1Char('"');
}

// The loop that waits for the decode under way, so that an end signal can stop the wait.
DecodeOutcome decodeAsTheWindowDoes(const std::shared_ptr<ExtensionHost>& host,
                                    const QByteArray& bytes, QEventLoop& loop) {
    QObject receiver;
    DecodeOutcome result;
    MessageDecoding::decodeAsync(host, bytes, &receiver, [&](DecodeOutcome outcome) {
        result = std::move(outcome);
        loop.quit();
    });
    loop.exec();
    return result;
}

QString uniqueTarget(const QDir& out, const QString& name, QSet<QString>& used) {
    QString candidate = name;
    for (int n = 2; used.contains(candidate); ++n)
        candidate = QStringLiteral("%1-%2").arg(name).arg(n);
    used.insert(candidate);
    return out.filePath(candidate);
}

}  // namespace

int runHeadlessDecode(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    QString plugin;
    QString applications;
    QString outDirectory;
    QStringList inputs;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        auto value = [&](QString& target) {
            if (i + 1 >= arguments.size()) return false;
            target = arguments[++i];
            return true;
        };
        if (argument == QLatin1String("--plugin")) {
            if (!value(plugin)) return err << "decode: --plugin needs a module\n", 2;
        } else if (argument == QLatin1String("--applications")) {
            if (!value(applications)) return err << "decode: --applications needs a folder\n", 2;
        } else if (argument == QLatin1String("--out")) {
            if (!value(outDirectory)) return err << "decode: --out needs a folder\n", 2;
        } else if (argument.startsWith(QLatin1String("--"))) {
            err << "decode: unknown option " << argument << "\n";
            return 2;
        } else {
            inputs << argument;
        }
    }
    if (inputs.isEmpty()) {
        err << "usage: tolvane-mail decode [--plugin MODULE] [--applications DIR] [--out DIR] "
               "FILE|MAILBOX...\n";
        return 2;
    }

    NothingVisible manager;
    std::unique_ptr<ExtensionController> controller;
    std::shared_ptr<ExtensionHost> host;
    QString error;
    if (!plugin.isEmpty()) {
        host = ExtensionHost::load(QFileInfo(plugin).absoluteFilePath(), &manager, &error);
    } else {
        controller = std::make_unique<ExtensionController>(
            MailClientPaths::applicationsDirectories(applications,
                                                     QCoreApplication::applicationDirPath()),
            MailClientPaths::settingsFile());
        host = controller->activeHost();
        if (!host) {
            error = QStringLiteral(
                "no extension is switched on (tick one in Mail > Settings... > Extensions, or "
                "pass --plugin MODULE)");
        }
    }
    if (!host) {
        err << "decode: " << error << "\n";
        return 2;
    }

    QDir outDir;
    if (!outDirectory.isEmpty()) {
        if (!QDir().mkpath(outDirectory)) {
            err << "decode: cannot create " << outDirectory << "\n";
            return 2;
        }
        outDir = QDir(outDirectory);
    }

    QStringList files;
    for (const QString& input : inputs) {
        if (QFileInfo(input).isDir()) {
            files << Mailbox::messageFiles(input);
        } else {
            files << input;
        }
    }

    // A session's logout, a closed terminal or Ctrl+C ends a long decode where it is: the message
    // under way is left unanswered, no later one is read, and the process ends through its
    // orderly end (the plug-in's writes and engines included).
    int endedBy = 0;
    QEventLoop waiting;
    EndSignals endSignals([&](int signal) {
        if (endedBy == 0) endedBy = signal;
        waiting.quit();
    });

    int status = 0;
    QSet<QString> used;
    for (const QString& file : files) {
        if (endedBy != 0) break;
        // Named as it starts, so that whoever reads the output sees which message a long decode
        // (or its end by a signal) is at.
        out << "== " << file << "\n";
        out.flush();
        auto bytes = Mailbox::readMessage(file);
        if (!bytes) {
            out << "error: cannot read the message\n";
            status = 1;
            continue;
        }
        const DecodeOutcome outcome = decodeAsTheWindowDoes(host, *bytes, waiting);
        if (endedBy != 0) break;
        out << "answer: " << (outcome.answered ? "yes" : "no answer") << "\n";
        if (outcome.banner) {
            out << "banner: title=" << quoted(outcome.banner->title)
                << " button=" << quoted(outcome.banner->primaryActionTitle)
                << " dismissable=" << (outcome.banner->dismissable ? "yes" : "no") << "\n";
        } else {
            out << "banner: none\n";
        }
        if (!outDirectory.isEmpty()) {
            const QString target = uniqueTarget(outDir, QFileInfo(file).fileName(), used);
            if (QFileInfo(target).canonicalFilePath() == QFileInfo(file).canonicalFilePath()) {
                out << "error: will not write over the message itself\n";
                status = 1;
                continue;
            }
            QSaveFile output(target);
            if (output.open(QIODevice::WriteOnly) && output.write(outcome.shownBytes) >= 0 &&
                output.commit()) {
                out << "written: " << target << "\n";
            } else {
                out << "error: cannot write " << target << "\n";
                status = 1;
            }
        }
        out.flush();
    }
    if (endedBy != 0) {
        out.flush();
        err << "decode: ended by SIG" << sigabbrev_np(endedBy) << "\n";
        return 128 + endedBy;
    }
    return status;
}

}  // namespace tolvane::mail_client
