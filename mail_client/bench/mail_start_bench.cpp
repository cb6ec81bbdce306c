// How soon Mail's window is there with a big mailbox: the window, offscreen at its real size,
// opened on a folder of 1,000 and of 10,000 different messages (copies of the demonstration
// messages, each with a sender, a subject, a date and a Message-ID of its own):
//   mail_start_bench [--messages N]...
// For each size: the time from making the window until it is first drawn, until the list holds
// every message, and the longest the event loop went without turning meanwhile (what a reader
// pressing a key would wait at worst). A first window on an empty mailbox is made and dropped
// before, so the browser engine's own start is not counted in the first size. Without an
// extension; everything is written to a temporary home.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "mail_client/bench/private_home.h"
#include "mail_client/extension_controller.h"
#include "mail_client/main_window.h"
#include "mail_client/message_engine.h"
#include "platform/foundation/process_end.h"

using namespace tolvane::mail_client;

namespace {

constexpr int kDeadlineMs = 300000;

QList<QByteArray> samples() {
    QList<QByteArray> messages;
    const QDir folder(QStringLiteral(TOLVANE_SOURCE_DIR "/resources/mail"));
    for (const QString& name : folder.entryList({QStringLiteral("*.eml")}, QDir::Files)) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::ReadOnly)) messages.push_back(file.readAll());
    }
    return messages;
}

// A copy of `message` with headers of its own, so that every row of the list differs.
QByteArray copyNumbered(const QByteArray& message, int number) {
    static const QRegularExpression replaced(
        QStringLiteral("^(Message-ID|From|Subject|Date):[^\\n]*\\n([ \\t][^\\n]*\\n)*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    QString text = QString::fromUtf8(message);
    text.replace(replaced, QString());
    const QDateTime date = QDateTime(QDate(2026, 1, 1), QTime(8, 0), Qt::UTC).addSecs(number * 60);
    const QString headers =
        QStringLiteral(
            "Message-ID: <start-%1@mail-start.example>\r\nFrom: Sender %1 "
            "<sender-%1@example.org>\r\nSubject: Message number %1\r\nDate: %2\r\n")
            .arg(number)
            .arg(date.toString(Qt::RFC2822Date));
    return headers.toUtf8() + text.toUtf8();
}

bool writeMailbox(const QString& folder, int count) {
    const QList<QByteArray> sources = samples();
    if (sources.isEmpty() || !QDir().mkpath(folder)) return false;
    for (int i = 0; i < count; ++i) {
        QFile file(QStringLiteral("%1/%2.eml").arg(folder).arg(i, 6, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly)) return false;
        file.write(copyNumbered(sources[i % sources.size()], i));
    }
    return true;
}

// Notes when the window is first drawn.
class FirstPaint : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !drawn) drawn = true;
        return false;
    }
    bool drawn = false;
};

struct Figures {
    double drawnMs = -1;
    double filledMs = -1;
    double longestStallMs = 0;
};

Figures openWindow(ExtensionController& extensions, const QString& mailbox, int expected) {
    Figures figures;
    QElapsedTimer clock;
    clock.start();
    MainWindow window(&extensions, mailbox);
    FirstPaint paint;
    window.installEventFilter(&paint);
    window.show();
    // A timer that should fire every 5 ms: the gaps between its turns are the stalls, the first
    // one counted from the start, as the window was made without the loop turning.
    qint64 lastTurn = 0;
    QTimer turns;
    turns.setInterval(5);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        figures.longestStallMs = std::max(figures.longestStallMs, double(now - lastTurn));
        lastTurn = now;
        if (figures.drawnMs < 0 && paint.drawn) figures.drawnMs = double(now);
    });
    turns.start();
    QTreeWidget* list = window.messageList();
    QEventLoop loop;
    QTimer check;
    check.setInterval(1);
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (figures.drawnMs < 0 && paint.drawn) figures.drawnMs = double(clock.elapsed());
        if (paint.drawn && list->topLevelItemCount() >= expected) {
            figures.filledMs = double(clock.elapsed());
            loop.quit();
        }
        if (clock.hasExpired(kDeadlineMs)) loop.quit();
    });
    check.start();
    loop.exec();
    return figures;
}

}  // namespace

static int runProgram(int argc, char** argv) {
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--messages" && i + 1 < argc) {
            sizes.push_back(std::max(1, std::atoi(argv[++i])));
        } else {
            std::fprintf(stderr, "usage: mail_start_bench [--messages N]...\n");
            return 2;
        }
    }
    if (sizes.empty()) sizes = {1000, 10000};

    QTemporaryDir home;
    usePrivateHome(home);
    MessageEngine::prepare();
    QApplication application(argc, argv);
    ExtensionController extensions({}, home.filePath(QStringLiteral("config/mail-settings.json")));

    const QString empty = home.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    const Figures warmUp = openWindow(extensions, empty, 0);
    std::printf("first window (empty mailbox, the engine starting): drawn after %.0f ms\n",
                warmUp.drawnMs);
    std::printf("%9s %12s %12s %18s\n", "messages", "drawn ms", "listed ms", "longest stall ms");
    for (const int size : sizes) {
        const QString mailbox = home.filePath(QStringLiteral("box-%1").arg(size));
        if (!writeMailbox(mailbox, size)) {
            std::fprintf(stderr, "cannot write the mailbox\n");
            return 1;
        }
        const Figures figures = openWindow(extensions, mailbox, size);
        if (figures.filledMs < 0) {
            std::fprintf(stderr, "the list of %d messages was not filled in time\n", size);
            return 1;
        }
        std::printf("%9d %12.0f %12.0f %18.0f\n", size, figures.drawnMs, figures.filledMs,
                    figures.longestStallMs);
        std::fflush(stdout);
    }
    return 0;
}

int main(int argc, char** argv) {
    tolvane::ProcessEnd::finish(runProgram(argc, argv));
}
