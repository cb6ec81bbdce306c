#include "mail_client/headless_decode.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTimer>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "mail_client/extension_controller.h"
#include "mail_client/extension_host.h"
#include "mail_client/mail_client_paths.h"
#include "mail_client/mailbox.h"
#include "mail_client/message_decoding.h"
#include "platform/appkit/end_signals.h"

namespace tolvane::mail_client {
namespace {

// How long a message stays on screen after its first answer while the extension says it may
// still change it: a translation it goes on with in the background ends well within this on a
// loaded machine, and a decode never waits longer for one that does not.
constexpr std::chrono::seconds kLongestStayOnScreen{60};
// How often the decode looks whether the extension has asked for a reload or settled meanwhile.
constexpr std::chrono::milliseconds kLookAgain{50};

// The decode's screen holds the message under way, as the window's holds the message selected:
// a reload the extension asks for (from any thread) is noted at once and completed once the
// message has been decoded again, as the window completes it.
class ReloadsOfTheMessageOnScreen {
  public:
    void requested(std::function<void(bool reloaded)> finished) {
        std::lock_guard lock(mutex_);
        ++requests_;
        if (finished) pending_.push_back(std::move(finished));
    }
    unsigned long requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }
    void finish(bool reloaded) {
        std::vector<std::function<void(bool)>> finished;
        {
            std::lock_guard lock(mutex_);
            finished.swap(pending_);
        }
        for (auto& done : finished) done(reloaded);
    }

  private:
    mutable std::mutex mutex_;
    unsigned long requests_ = 0;
    std::vector<std::function<void(bool)>> pending_;
};

// The manager of a module loaded with --plugin: its reloads go to the message on screen.
class MessageOnScreen : public mailkit::ExtensionManager {
  public:
    explicit MessageOnScreen(ReloadsOfTheMessageOnScreen& reloads) : reloads_(reloads) {}
    void reloadVisibleMessages(ReloadCompletion completion) override {
        reloads_.requested([completion](bool reloaded) {
            if (!completion) return;
            if (reloaded) {
                completion(std::nullopt);
            } else {
                completion(mailkit::MailKitError{"The message is no longer shown."});
            }
        });
    }

  private:
    ReloadsOfTheMessageOnScreen& reloads_;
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

// Waits for `wait` with the event loop running (an end signal quits it early).
void waitOnTheLoop(std::chrono::milliseconds wait, QEventLoop& loop) {
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(wait);
    loop.exec();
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

    ReloadsOfTheMessageOnScreen reloads;
    MessageOnScreen manager(reloads);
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
        controller->setReloadHandler(
            [&reloads](std::function<void(bool)> finished) { reloads.requested(finished); });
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

    // Prints one answer for the message on screen and, with --out, writes what the window would
    // show to `target` (empty: the message itself, which is never written over). False when
    // nothing could be written.
    auto printOutcome = [&out, &outDirectory](const DecodeOutcome& outcome, const QString& target) {
        out << "answer: " << (outcome.answered ? "yes" : "no answer") << "\n";
        if (outcome.banner) {
            out << "banner: title=" << quoted(outcome.banner->title)
                << " button=" << quoted(outcome.banner->primaryActionTitle)
                << " dismissable=" << (outcome.banner->dismissable ? "yes" : "no") << "\n";
        } else {
            out << "banner: none\n";
        }
        if (outDirectory.isEmpty()) return true;
        if (target.isEmpty()) {
            out << "error: will not write over the message itself\n";
            return false;
        }
        QSaveFile output(target);
        if (output.open(QIODevice::WriteOnly) && output.write(outcome.shownBytes) >= 0 &&
            output.commit()) {
            out << "written: " << target << "\n";
            return true;
        }
        out << "error: cannot write " << target << "\n";
        return false;
    };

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
        // The message stays on screen while the extension may still change what it answered:
        // a reload it asks for meanwhile decodes it again, and each answer is printed, the last
        // being what the window would show last.
        unsigned long reloadsSeen = reloads.requests();
        DecodeOutcome outcome = decodeAsTheWindowDoes(host, *bytes, waiting);
        if (endedBy != 0) break;
        QString target;
        if (!outDirectory.isEmpty()) {
            target = uniqueTarget(outDir, QFileInfo(file).fileName(), used);
            if (QFileInfo(target).canonicalFilePath() == QFileInfo(file).canonicalFilePath())
                target.clear();
        }
        const auto shownUntil = std::chrono::steady_clock::now() + kLongestStayOnScreen;
        for (bool reloaded = false;; reloaded = true) {
            if (reloaded) out << "reload: decoded again at the extension's request\n";
            if (!printOutcome(outcome, target)) status = 1;
            out.flush();
            if (reloaded) reloads.finish(true);
            bool again = false;
            while (endedBy == 0 && std::chrono::steady_clock::now() < shownUntil) {
                // The extension asks for its reload before it counts itself settled: one asked
                // through the controller's queue is counted once the posted events are delivered.
                const bool settled = host->unsettledWork() == 0;
                if (settled) QCoreApplication::sendPostedEvents();
                if (reloads.requests() != reloadsSeen) {
                    again = true;
                    break;
                }
                if (settled) break;
                waitOnTheLoop(kLookAgain, waiting);
            }
            if (!again || endedBy != 0) break;
            reloadsSeen = reloads.requests();
            outcome = decodeAsTheWindowDoes(host, *bytes, waiting);
            if (endedBy != 0) break;
        }
    }
    // A reload asked for once the last message has gone finds nothing to show again.
    reloads.finish(false);
    if (endedBy != 0) {
        out.flush();
        err << "decode: ended by SIG" << sigabbrev_np(endedBy) << "\n";
        return 128 + endedBy;
    }
    return status;
}

}  // namespace tolvane::mail_client
