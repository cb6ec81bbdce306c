#include "mail_client/mail_client_program.h"

#include <unistd.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "mail_client/extension_controller.h"
#include "mail_client/extension_settings.h"
#include "mail_client/headless_decode.h"
#include "mail_client/instance_server.h"
#include "mail_client/mail_client_paths.h"
#include "mail_client/mailbox.h"
#include "mail_client/main_window.h"
#include "mail_client/message_engine.h"
#include "mail_client/quit_behaviour.h"
#include "mail_client/window_report.h"
#include "platform/appkit/catalogue_translations.h"
#include "platform/appkit/end_signals.h"
#include "platform/foundation/instance_lock.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/peer_credentials.h"
#include "platform/mailclient/mail_client_connection.h"
#include "platform/mailclient/mail_client_location.h"

namespace tolvane::mail_client {
namespace {

const Logger& programLogger() {
    static const Logger instance("app.tolvane.mail", "Program");
    return instance;
}

// A second start: the instance may still be starting, so it gets a few seconds to listen. An
// instance that answers with a reason (a file it cannot show) is not asked again.
bool handOver(const QStringList& files, std::string* refusal) {
    std::vector<std::string> paths;
    for (const QString& file : files)
        paths.push_back(QFileInfo(file).absoluteFilePath().toStdString());
    MailClientConnection connection(MailClientLocation::instanceSocket());
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (connection.open(paths, refusal)) return true;
        if (!refusal->empty()) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
}

int runWindow(QApplication& application) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Mail, Tolvane's mail client"));
    parser.addHelpOption();
    QCommandLineOption mailboxOption(QStringLiteral("mailbox"),
                                     QStringLiteral("Read the Maildir or .eml folder DIR."),
                                     QStringLiteral("DIR"));
    QCommandLineOption applicationsOption(
        QStringLiteral("applications"),
        QStringLiteral("Look for extensions in the application bundles in DIR."),
        QStringLiteral("DIR"));
    QCommandLineOption quitOption(QStringLiteral("quit-test"),
                                  QStringLiteral("For tests: answer quit requests with MODE "
                                                 "(refuse, slow, slow:SECONDS)."),
                                  QStringLiteral("MODE"));
    parser.addOptions({mailboxOption, applicationsOption, quitOption});
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Messages to open."),
                                 QStringLiteral("[FILE.eml...]"));
    parser.process(application);

    const QString quitText = parser.isSet(quitOption)
                                 ? parser.value(quitOption)
                                 : qEnvironmentVariable("TOLVANE_MAIL_QUIT_TEST");
    const auto quitBehaviour = QuitBehaviour::parse(quitText);
    if (!quitBehaviour) {
        QTextStream(stderr) << "tolvane-mail: unknown quit-test mode " << quitText << "\n";
        return 2;
    }
    const QStringList files = parser.positionalArguments();

    // One instance per user: the lock decides, the socket carries the hand-over.
    InstanceLock lock;
    const std::string runtime = MailClientLocation::runtimeDirectory();
    bool controllable = false;
    if (runtime.empty()) {
        programLogger().error("XDG_RUNTIME_DIR is not set: running without the control socket");
    } else {
        std::string reason;
        if (!PeerCredentials::preparePrivateFolder(runtime, getuid(), &reason)) {
            QTextStream(stderr) << "tolvane-mail: " << QString::fromStdString(reason) << "\n";
            return 1;
        }
        std::string lockError;
        if (!lock.tryLock(MailClientLocation::instanceLock(), &lockError)) {
            std::string refusal;
            if (handOver(files, &refusal)) return 0;
            if (!refusal.empty()) {
                QTextStream(stderr) << "tolvane-mail: " << QString::fromStdString(refusal) << "\n";
                return 1;
            }
            QTextStream(stderr) << "tolvane-mail: Mail is already running but does not answer ("
                                << QString::fromStdString(lockError) << ")\n";
            return 1;
        }
        controllable = true;
    }

    const double startTime = QDateTime::currentMSecsSinceEpoch() / 1000.0;
    QString mailbox = parser.value(mailboxOption);
    if (mailbox.isEmpty()) {
        mailbox = MailClientPaths::defaultMailbox();
        if (Mailbox::seedWithSamples(mailbox)) {
            programLogger().notice("Created the demonstration mailbox");
        }
    }

    ExtensionController extensions(
        MailClientPaths::applicationsDirectories(parser.value(applicationsOption),
                                                 QCoreApplication::applicationDirPath()),
        MailClientPaths::settingsFile());
    MainWindow window(&extensions, QDir(mailbox).absolutePath());

    InstanceServer::Delegate delegate;
    delegate.info = [&window, startTime]() {
        InstanceProtocol::Info info;
        info.identifier = MailClientLocation::kIdentifier;
        info.processIdentifier = QCoreApplication::applicationPid();
        info.startTime = startTime;
        describeWindow(window, info);
        return info;
    };
    delegate.open = [&window](const QStringList& opened) -> InstanceProtocol::Result {
        for (const QString& file : opened) {
            const QString problem = Mailbox::messageFileProblem(file);
            if (!problem.isEmpty()) {
                return {false,
                        QStringLiteral("cannot open %1: %2").arg(file, problem).toStdString()};
            }
        }
        // Shown once the answer is out, so that a slow parse never keeps the caller waiting.
        QTimer::singleShot(0, &window, [&window, opened] {
            window.openFiles(opened);
            window.bringToFront();
        });
        return {true, {}};
    };
    delegate.mayQuit = [behaviour = *quitBehaviour]() { return !behaviour.refuse; };
    InstanceServer server(delegate, getuid());
    QObject::connect(&server, &InstanceServer::quitAccepted, &application,
                     [behaviour = *quitBehaviour]() {
                         QTimer::singleShot(static_cast<int>(behaviour.delaySeconds * 1000), qApp,
                                            &QApplication::quit);
                     });
    if (controllable) {
        QString error;
        if (!server.listen(QFile::decodeName(MailClientLocation::instanceSocket().c_str()),
                           &error)) {
            programLogger().error("Control socket not available: %{public}s",
                                  {error.toStdString()});
        }
    }

    // A session's logout, a closed terminal or Ctrl+C quits as Ctrl+Q does.
    EndSignals endSignals([](int) { QApplication::quit(); });

    window.show();
    // Without a window manager nothing gives a new window the focus; Mail takes it, as a program
    // the user just started does, so that it reports itself in front from the start.
    window.activateWindow();
    if (!files.isEmpty()) window.openFiles(files);
    return application.exec();
}

}  // namespace

int runMailClient(int argc, char** argv) {
    // Under a limit on file sizes (ulimit -f) a write past it (the extension's settings and
    // records, Mail's own settings) would end Mail without a word; ignored, the write fails with
    // EFBIG and what wrote it says why.
    std::signal(SIGXFSZ, SIG_IGN);
    // Ticks an extension as "Mail" > "Settings…" > "Extensions" does (for set-up scripts).
    if (argc == 3 && std::strcmp(argv[1], "enable-extension") == 0) {
        ExtensionSettings settings(MailClientPaths::settingsFile());
        const QString identifier = QString::fromLocal8Bit(argv[2]);
        const std::string file = settings.path().string();
        // Already ticked: nothing to write, so a file that cannot be written does not matter.
        if (settings.isEnabled(identifier)) {
            std::printf("enable-extension: %s is already on\n", argv[2]);
            return 0;
        }
        const Status written = settings.trySetEnabled(identifier, true);
        if (written.ok()) {
            std::printf("enable-extension: %s is on\n", argv[2]);
            return 0;
        }
        const Status read = settings.readStatus();
        if (!read.ok()) {
            std::fprintf(stderr,
                         "enable-extension: %s not ticked: %s could not be read (%s); it is kept "
                         "as it is\n",
                         argv[2], file.c_str(), read.message().c_str());
        } else {
            // The system's reason alone: the write's message names a temporary file.
            const std::string reason =
                written.code() > 0 ? std::strerror(written.code()) : written.message();
            std::fprintf(stderr,
                         "enable-extension: %s not ticked: %s could not be written (%s); it is "
                         "kept as it is\n",
                         argv[2], file.c_str(), reason.c_str());
        }
        return 1;
    }
    const bool decode = argc > 1 && std::strcmp(argv[1], "decode") == 0;
    // Taken before Qt removes the options it knows itself (such as --plugin).
    QStringList decodeArguments;
    for (int i = 2; decode && i < argc; ++i) decodeArguments << QString::fromLocal8Bit(argv[i]);
    // The headless decode needs no display, yet the extension may make widgets as in the window.
    if (decode && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    MessageEngine::prepare();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tolvane-mail"));
    QApplication::setApplicationDisplayName(QStringLiteral("Mail"));
    QApplication::setDesktopFileName(QLatin1String(MailClientLocation::kIdentifier));
    // The user's locale for the plug-in's texts as well (it asks the same application object).
    CatalogueTranslations::install();
    if (decode) {
        QTextStream out(stdout);
        QTextStream err(stderr);
        return runHeadlessDecode(decodeArguments, out, err);
    }
    return runWindow(application);
}

}  // namespace tolvane::mail_client
