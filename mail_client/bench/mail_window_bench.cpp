// Mail's own memory over a long session: the window, offscreen at its real size, steps through
// thousands of different messages (the corpus and the demonstration mailbox taking turns, each
// copy with a Message-ID of its own, as in a real mailbox) and reports the process's resident and
// proportional size as it goes:
//   mail_window_bench [--messages N] [--extension]
// Without --extension Mail shows every message as it arrived; with it, the plug-in of the build
// tree's bundle decodes each one with the settings onboarding leaves (Spanish and French
// translated). Everything is written to a temporary home. One line per checkpoint, then the growth
// per message between the end of the warm-up and the last checkpoint.
#include <malloc.h>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>
#include <QWebEngineHistory>
#include <QWebEnginePage>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "mail_client/banner_view.h"
#include "mail_client/bench/private_home.h"
#include "mail_client/extension_controller.h"
#include "mail_client/main_window.h"
#include "mail_client/message_engine.h"
#include "mail_client/message_view.h"
#include "mail_client/message_web_view.h"
#include "platform/foundation/process_end.h"

using namespace tolvane::mail_client;

namespace {

constexpr int kWarmUp = 200;
constexpr int kMessageDeadlineMs = 60000;

struct Memory {
    double residentMb = 0;
    double proportionalMb = 0;
    double anonymousMb = 0;
    double heapInUseMb = 0;  // what the allocator has handed out and not had back
};

// The process's own pages, from the kernel's summary of its mappings.
Memory ownMemory() {
    Memory memory;
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string key;
    double kilobytes = 0;
    std::string unit;
    std::string line;
    while (std::getline(rollup, line)) {
        if (std::sscanf(line.c_str(), "Rss: %lf", &kilobytes) == 1) {
            memory.residentMb = kilobytes / 1024;
        } else if (std::sscanf(line.c_str(), "Pss: %lf", &kilobytes) == 1) {
            memory.proportionalMb = kilobytes / 1024;
        } else if (std::sscanf(line.c_str(), "Anonymous: %lf", &kilobytes) == 1) {
            memory.anonymousMb = kilobytes / 1024;
        }
    }
    const struct mallinfo2 heap = mallinfo2();
    memory.heapInUseMb = double(heap.uordblks + heap.hblkhd) / (1024 * 1024);
    return memory;
}

QList<QByteArray> messagesIn(const char* root) {
    QList<QByteArray> messages;
    QDirIterator files(QString::fromUtf8(root), {QStringLiteral("*.eml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly)) messages.push_back(file.readAll());
    }
    return messages;
}

// A copy of `message` under a Message-ID of its own, so that no answer of an earlier copy is
// reused.
QByteArray withOwnIdentifier(QByteArray message, int number) {
    static const QRegularExpression existing(
        QStringLiteral("^Message-ID:"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QString text = QString::fromLatin1(message);
    text.replace(existing, QStringLiteral("X-Copied-Message-ID:"));
    const bool crlf = text.contains(QStringLiteral("\r\n"));
    return QStringLiteral("Message-ID: <bench-%1@mail-window.example>%2")
               .arg(number)
               .arg(crlf ? QStringLiteral("\r\n") : QStringLiteral("\n"))
               .toLatin1() +
           text.toLatin1();
}

// Every other message is a demonstration message (Spanish, French, English), the rest the
// corpus, so that a good part of them is translated.
bool writeMailbox(const QString& folder, int count) {
    const QList<QByteArray> corpus = messagesIn(TOLVANE_CORPUS_DIR);
    const QList<QByteArray> demonstration = messagesIn(TOLVANE_SOURCE_DIR "/resources/mail");
    if (corpus.isEmpty() || demonstration.isEmpty()) return false;
    QDir().mkpath(folder);
    for (int i = 0; i < count; ++i) {
        QFile file(QStringLiteral("%1/%2.eml").arg(folder).arg(i, 6, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly)) return false;
        const QByteArray& source = i % 2 == 0 ? demonstration[(i / 2) % demonstration.size()]
                                              : corpus[(i / 2) % corpus.size()];
        file.write(withOwnIdentifier(source, i));
    }
    return true;
}

// A translation that outlives the decode's budget is shown "Translating…" first, and again with
// its result after the reload that its end asks for.
bool stillTranslating(MainWindow& window) {
    auto* title = window.messageView()->banner()->findChild<QLabel*>(QStringLiteral("bannerTitle"));
    return window.messageView()->body()->message().body.contains(
               QStringLiteral("Translating from")) ||
           (title && title->isVisible() && title->text().startsWith(QStringLiteral("Translating")));
}

// Runs the event loop until `done` holds or the deadline passes.
template <typename Done>
bool waitUntil(Done done, int deadlineMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(deadlineMs)) return false;
        QEventLoop pause;
        QTimer::singleShot(20, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return true;
}

}  // namespace

static int runProgram(int argc, char** argv) {
    int messages = 3000;
    bool extension = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--messages" && i + 1 < argc) {
            messages = std::max(kWarmUp + 1, std::atoi(argv[++i]));
        } else if (argument == "--extension") {
            extension = true;
        } else {
            std::fprintf(stderr, "usage: mail_window_bench [--messages N] [--extension]\n");
            return 2;
        }
    }

    QTemporaryDir home;
    usePrivateHome(home);
    MessageEngine::prepare();
    QApplication application(argc, argv);

    const QString mailbox = home.filePath(QStringLiteral("box"));
    const int distinct = messages;
    if (!writeMailbox(mailbox, distinct)) {
        std::fprintf(stderr, "cannot write the mailbox\n");
        return 1;
    }
    ExtensionController extensions({QStringLiteral(TOLVANE_APPLICATIONS_DIR)},
                                   home.filePath(QStringLiteral("config/mail-settings.json")));
    if (extension) {
        QProcess firstSettings;
        firstSettings.start(QStringLiteral(TOLVANE_FIRST_SETTINGS_PROGRAM), {});
        if (!firstSettings.waitForFinished(30000) || firstSettings.exitCode() != 0) {
            std::fprintf(stderr, "the first settings were not stored\n");
            return 1;
        }
        QString error;
        if (extensions.installed().empty() ||
            !extensions.setEnabled(extensions.installed().front().identifier, true, &error)) {
            std::fprintf(stderr, "no extension to tick: %s\n", qPrintable(error));
            return 1;
        }
    }

    MainWindow window(&extensions, mailbox);
    window.show();
    if (!waitUntil([&] { return !window.isReadingMailbox(); }, kMessageDeadlineMs)) {
        std::fprintf(stderr, "the mailbox was not read in time\n");
        return 1;
    }
    QTreeWidget* list = window.messageList();
    bool presented = false;
    QObject::connect(&window, &MainWindow::messagePresented, [&] { presented = true; });

    std::printf("%s, %d different messages, warm-up %d\n",
                extension ? "with the extension" : "without an extension", distinct, kWarmUp);
    std::printf("%8s %10s %10s %12s %12s %8s %9s\n", "shown", "RSS MB", "PSS MB", "anonymous MB",
                "heap used MB", "history", "s");
    QElapsedTimer clock;
    clock.start();
    Memory warm;
    int translated = 0;
    for (int shown = 1; shown <= messages; ++shown) {
        presented = false;
        QTreeWidgetItem* next = list->topLevelItem((shown - 1) % list->topLevelItemCount());
        // The list may have made the first row current when it took the focus: show it afresh.
        if (list->currentItem() == next) list->setCurrentItem(nullptr);
        list->setCurrentItem(next);
        if (!waitUntil([&] { return presented && !stillTranslating(window); },
                       kMessageDeadlineMs)) {
            std::fprintf(stderr, "message %d was not shown in time\n", shown);
            return 1;
        }
        auto* title =
            window.messageView()->banner()->findChild<QLabel*>(QStringLiteral("bannerTitle"));
        if (title && title->isVisible() && title->text().startsWith(QStringLiteral("Translated")))
            ++translated;
        if (shown == 1 || shown == 100 || shown == kWarmUp || shown % 500 == 0 ||
            shown == messages) {
            const Memory now = ownMemory();
            if (shown == kWarmUp) warm = now;
            std::printf(
                "%8d %10.1f %10.1f %12.1f %12.1f %8lld %9.1f\n", shown, now.residentMb,
                now.proportionalMb, now.anonymousMb, now.heapInUseMb,
                static_cast<long long>(window.messageView()->body()->page()->history()->count()),
                double(clock.elapsed()) / 1000);
            std::fflush(stdout);
        }
    }
    const Memory last = ownMemory();
    const int after = messages - kWarmUp;
    std::printf(
        "after the warm-up, a message: %+.1f KB resident, %+.1f KB anonymous, %+.1f KB "
        "heap in use (over %d)\n",
        (last.residentMb - warm.residentMb) * 1024 / after,
        (last.anonymousMb - warm.anonymousMb) * 1024 / after,
        (last.heapInUseMb - warm.heapInUseMb) * 1024 / after, after);
    std::printf("translated and shown: %d of %d\n", translated, messages);
    // What the allocator holds freed (the decode threads' arenas) and gives back when asked.
    malloc_trim(0);
    const Memory trimmed = ownMemory();
    std::printf("after malloc_trim: %.1f MB resident, %.1f MB anonymous, %.1f MB heap in use\n",
                trimmed.residentMb, trimmed.anonymousMb, trimmed.heapInUseMb);
    return 0;
}

int main(int argc, char** argv) {
    tolvane::ProcessEnd::finish(runProgram(argc, argv));
}
