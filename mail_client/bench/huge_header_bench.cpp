// Mail's window with header fields of a megabyte: for each kind of field (an unreadable Date, a
// Subject, a From, a To; with and without spaces, folded, non-ASCII, encoded words; all at once)
// a mailbox of 16 messages with two such messages among ordinary ones, the window offscreen at its
// real size, the reader stepping down the list with the Down key:
//   huge_header_bench [--size BYTES] [--only KIND] [--runs N]
// Per kind: the slowest step (the key until the list has been drawn with the new row selected and
// the event loop turns again; the next key waits until the header is drawn too, which is once the
// body under it is), the longest the event loop went without turning over all steps, one paint of
// the list with both messages in view, one paint of the header lines of such a message, and the
// time to show the tooltip of its list row and of its header line. Without an extension; the body
// is the same small text for every message, so what differs is only the header. With --runs, each
// figure is the least of N runs: on a busy machine the others' work only ever adds to it.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "mail_client/bench/private_home.h"
#include "mail_client/extension_controller.h"
#include "mail_client/main_window.h"
#include "mail_client/message_engine.h"
#include "mail_client/message_layer.h"
#include "mail_client/message_view.h"
#include "platform/foundation/process_end.h"

using namespace tolvane::mail_client;

namespace {

constexpr int kMessages = 16;
constexpr int kHugeRows[] = {3, 4};  // two such messages, one after the other, as in the report

// `unit` repeated to `size` bytes; `folded` breaks it into header lines of about 76 characters.
QByteArray repeated(const QByteArray& unit, qsizetype size, bool folded) {
    QByteArray value;
    value.reserve(size + size / 38);
    qsizetype line = 0;
    while (value.size() < size) {
        value += unit;
        line += unit.size();
        if (folded && line >= 76) {
            value += "\r\n ";
            line = 0;
        }
    }
    return value;
}

// The header value of one kind, about `size` bytes.
QByteArray hugeValue(const std::string& text, qsizetype size, bool folded) {
    if (text == "spaces") return repeated("lorem ipsum dolor ", size, folded);
    if (text == "no spaces") return repeated("x", size, folded);
    if (text == "non-ASCII")
        return repeated(
            "\xc3\xb1"
            "and\xc3\xba \xe6\x97\xa5\xe6\x9c\xac ",
            size, folded);
    // "=?UTF-8?B?w7FhbmTDug==?=" is "ñandú"; words side by side, a space between them.
    return repeated("=?UTF-8?B?w7FhbmTDug==?= ", size, folded);
}

struct Kind {
    std::string name;
    std::vector<std::string> fields;  // "Date", "Subject", "From", "To"
    std::string text;                 // "spaces", "no spaces", "non-ASCII", "encoded"
    bool folded = false;
};

QByteArray message(int number, const Kind* huge, qsizetype size) {
    const QDateTime date =
        QDateTime(QDate(2026, 12, 1), QTime(8, 0), Qt::UTC).addSecs(-number * 60);
    QByteArray from = "Sender " + QByteArray::number(number) + " <sender@example.org>";
    QByteArray to = "Reader <reader@example.org>";
    QByteArray subject = "Message number " + QByteArray::number(number);
    QByteArray when = date.toString(Qt::RFC2822Date).toLatin1();
    if (huge) {
        const QByteArray value = hugeValue(huge->text, size, huge->folded);
        for (const std::string& field : huge->fields) {
            if (field == "Date") {
                // Encoded words are no date either; a Date is never decoded.
                when = value;
            } else if (field == "Subject") {
                subject = value;
            } else if (field == "From") {
                from = value;
            } else {
                to = value;
            }
        }
    }
    return "From: " + from + "\r\nTo: " + to + "\r\nSubject: " + subject + "\r\nDate: " + when +
           "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nHello.\r\n";
}

// Runs the event loop until `done` holds; false after `deadlineMs`.
bool waitUntil(const std::function<bool()>& done, int deadlineMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.hasExpired(deadlineMs)) return false;
        QEventLoop pause;
        QTimer::singleShot(1, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return true;
}

// Notes that a widget was painted.
class PaintSeen : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) seen = true;
        return false;
    }
    bool seen = false;
};

double millisecondsOf(const std::function<void()>& work, int times = 1) {
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < times; ++i) work();
    return double(clock.nsecsElapsed()) / 1e6 / times;
}

struct Figures {
    double slowestStepMs = 0;
    double longestStallMs = 0;
    double listPaintMs = 0;
    double headerPaintMs = 0;
    double listTipMs = 0;
    double headerTipMs = 0;
};

Figures measure(ExtensionController& extensions, const QString& mailbox) {
    Figures figures;
    MainWindow window(&extensions, mailbox);
    window.show();
    waitUntil([&] { return !window.isReadingMailbox(); }, 600000);
    QTreeWidget* list = window.messageList();
    list->setFocus();
    list->setCurrentItem(list->topLevelItem(0));
    waitUntil([&] { return !window.messageView()->isWaitingForBody(); }, 5000);

    PaintSeen listPainted;
    list->viewport()->installEventFilter(&listPainted);
    PaintSeen headerPainted;
    // The header of either layer of the pane: the one that comes up is the one painted.
    for (QLabel* subject :
         window.messageView()->findChildren<QLabel*>(QStringLiteral("subjectLabel")))
        subject->installEventFilter(&headerPainted);

    // The loop's turns, every millisecond: the gaps between them are the stalls.
    QElapsedTimer clock;
    clock.start();
    qint64 lastTurn = clock.nsecsElapsed();
    QTimer turns;
    turns.setInterval(1);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        figures.longestStallMs = std::max(figures.longestStallMs, double(now - lastTurn) / 1e6);
        lastTurn = now;
    });
    turns.start();
    for (int step = 1; step < list->topLevelItemCount(); ++step) {
        listPainted.seen = false;
        headerPainted.seen = false;
        const qint64 start = clock.nsecsElapsed();
        QApplication::postEvent(list,
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
        QApplication::postEvent(list,
                                new QKeyEvent(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier));
        waitUntil([&] { return listPainted.seen; }, 60000);
        figures.slowestStepMs =
            std::max(figures.slowestStepMs, double(clock.nsecsElapsed() - start) / 1e6);
        // The header is drawn once the body under it is, or a second later.
        waitUntil([&] { return headerPainted.seen; }, 60000);
    }
    turns.stop();

    // With a huge message selected and both in view: one paint of the list, one of the header.
    QTreeWidgetItem* huge = nullptr;
    for (int row = 0; row < list->topLevelItemCount() && !huge; ++row) {
        const QString path = list->topLevelItem(row)->data(0, Qt::UserRole).toString();
        if (path.endsWith(QStringLiteral("/%1.eml").arg(kHugeRows[0], 3, 10, QLatin1Char('0'))))
            huge = list->topLevelItem(row);
    }
    list->setCurrentItem(huge);
    waitUntil([&] { return !window.messageView()->isWaitingForBody(); }, 5000);
    list->scrollToTop();
    figures.listPaintMs = millisecondsOf([&] { list->viewport()->grab(); }, 3);
    QList<QLabel*> lines;
    for (const char* name : {"subjectLabel", "fromLabel", "toLabel", "dateLabel"})
        lines << window.messageView()->shownLayer()->findChild<QLabel*>(QLatin1String(name));
    figures.headerPaintMs = millisecondsOf(
        [&] {
            for (QLabel* line : lines) line->grab();
        },
        3);

    // The longest tooltip the row and the header lines carry, shown as a hover shows it.
    QString rowTip;
    for (int column = 0; column < 3; ++column) {
        const QString tip = huge->data(column, Qt::ToolTipRole).toString();
        if (tip.size() > rowTip.size()) rowTip = tip;
    }
    QString lineTip;
    for (QLabel* line : lines) {
        if (line->toolTip().size() > lineTip.size()) lineTip = line->toolTip();
    }
    const QPoint at = list->viewport()->mapToGlobal(QPoint(20, 20));
    figures.listTipMs = millisecondsOf([&] {
        if (!rowTip.isEmpty()) QToolTip::showText(at, rowTip, list->viewport());
        QApplication::processEvents();
    });
    QToolTip::hideText();
    figures.headerTipMs = millisecondsOf([&] {
        if (!lineTip.isEmpty()) QToolTip::showText(at, lineTip, lines.first());
        QApplication::processEvents();
    });
    QToolTip::hideText();
    QApplication::processEvents();
    return figures;
}

bool writeMailbox(const QString& folder, const Kind* huge, qsizetype size) {
    if (!QDir().mkpath(folder)) return false;
    for (int i = 0; i < kMessages; ++i) {
        QFile file(QStringLiteral("%1/%2.eml").arg(folder).arg(i, 3, 10, QLatin1Char('0')));
        if (!file.open(QIODevice::WriteOnly)) return false;
        const bool isHuge =
            std::find(std::begin(kHugeRows), std::end(kHugeRows), i) != std::end(kHugeRows);
        file.write(message(i, isHuge ? huge : nullptr, size));
    }
    return true;
}

}  // namespace

static int runProgram(int argc, char** argv) {
    qsizetype size = 1024 * 1024;
    std::string only;
    int runs = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--size" && i + 1 < argc) {
            size = std::max(1, std::atoi(argv[++i]));
        } else if (argument == "--only" && i + 1 < argc) {
            only = argv[++i];
        } else if (argument == "--runs" && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr,
                         "usage: huge_header_bench [--size BYTES] [--only KIND] [--runs N]\n");
            return 2;
        }
    }

    QTemporaryDir home;
    usePrivateHome(home);
    MessageEngine::prepare();
    QApplication application(argc, argv);
    ExtensionController extensions({}, home.filePath(QStringLiteral("config/mail-settings.json")));

    const std::vector<Kind> kinds = {
        {"ordinary fields", {}, "", false},
        {"Date, spaces", {"Date"}, "spaces", false},
        {"Date, no spaces", {"Date"}, "no spaces", false},
        {"Date, folded", {"Date"}, "spaces", true},
        {"Subject, spaces", {"Subject"}, "spaces", false},
        {"Subject, no spaces", {"Subject"}, "no spaces", false},
        {"Subject, folded", {"Subject"}, "spaces", true},
        {"Subject, non-ASCII", {"Subject"}, "non-ASCII", false},
        {"Subject, encoded", {"Subject"}, "encoded", true},
        {"From, spaces", {"From"}, "spaces", false},
        {"From, no spaces", {"From"}, "no spaces", false},
        {"From, non-ASCII", {"From"}, "non-ASCII", true},
        {"From, encoded", {"From"}, "encoded", true},
        {"To, spaces", {"To"}, "spaces", false},
        {"To, no spaces", {"To"}, "no spaces", true},
        {"Date, Subject, From", {"Date", "Subject", "From"}, "spaces", false},
        {"Date, Subject, From, To", {"Date", "Subject", "From", "To"}, "no spaces", true},
    };
    std::printf("%lld-byte fields, %d messages, two of them huge, stepping with Down\n",
                static_cast<long long>(size), kMessages);
    std::printf("%-26s %10s %10s %10s %10s %10s %10s\n", "huge fields", "step ms", "stall ms",
                "list ms", "header ms", "row tip ms", "line tip ms");
    int number = 0;
    for (const Kind& kind : kinds) {
        if (!only.empty() && kind.name != only) continue;
        const QString mailbox = home.filePath(QStringLiteral("box-%1").arg(number++));
        if (!writeMailbox(mailbox, kind.fields.empty() ? nullptr : &kind, size)) {
            std::fprintf(stderr, "cannot write the mailbox\n");
            return 1;
        }
        Figures f = measure(extensions, mailbox);
        for (int run = 1; run < runs; ++run) {
            const Figures again = measure(extensions, mailbox);
            f.slowestStepMs = std::min(f.slowestStepMs, again.slowestStepMs);
            f.longestStallMs = std::min(f.longestStallMs, again.longestStallMs);
            f.listPaintMs = std::min(f.listPaintMs, again.listPaintMs);
            f.headerPaintMs = std::min(f.headerPaintMs, again.headerPaintMs);
            f.listTipMs = std::min(f.listTipMs, again.listTipMs);
            f.headerTipMs = std::min(f.headerTipMs, again.headerTipMs);
        }
        std::printf("%-26s %10.1f %10.1f %10.1f %10.1f %10.1f %10.1f\n", kind.name.c_str(),
                    f.slowestStepMs, f.longestStallMs, f.listPaintMs, f.headerPaintMs, f.listTipMs,
                    f.headerTipMs);
        std::fflush(stdout);
    }
    return 0;
}

int main(int argc, char** argv) {
    tolvane::ProcessEnd::finish(runProgram(argc, argv));
}
