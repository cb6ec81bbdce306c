// Renders the mail client's window offscreen with a message and its banner, for the
// documentation: mail_client_screenshot OUTPUT.png [--applications DIR] [--message NAME]
//                                       [--expect BANNER]
// The window, the extension (the build tree's bundle unless another applications folder is given)
// and the demonstration messages are the real ones; the mail client's own settings live in a
// temporary folder, the extension's in the home the caller gives (scripts/screenshots makes one
// and stores there the settings onboarding would leave). The picture is taken once the message
// shows the extension's last answer and the engine has drawn it; with --expect, only when the
// banner's title then starts with BANNER (else nothing is written and the status is 1).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QTreeWidget>
#include <cstdlib>
#include <functional>

#include "mail_client/banner_view.h"
#include "mail_client/extension_controller.h"
#include "mail_client/main_window.h"
#include "mail_client/message_engine.h"
#include "mail_client/message_view.h"
#include "mail_client/message_web_view.h"
#include "platform/foundation/process_end.h"

using namespace tolvane::mail_client;

namespace {

constexpr int kDeadlineMs = 60000;

// Whether the picture holds more than one colour: the engine's widget is one flat colour until its
// first frame arrives, and a cleared page is one flat colour too.
bool hasContent(const QImage& image) {
    if (image.isNull()) return false;
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    const QRgb first = pixels.pixel(0, 0);
    for (int y = 0; y < pixels.height(); y += 4) {
        for (int x = 0; x < pixels.width(); x += 4) {
            if (pixels.pixel(x, y) != first) return true;
        }
    }
    return false;
}

// The loop of the wait under way, if any: an answer presented or a page loaded ends it early.
QEventLoop* currentWait = nullptr;

void wakeTheWait() {
    if (currentWait) currentWait->quit();
}

// Runs the event loop until `done` holds or the deadline passes, looking again after every
// answer and page load, and at least every `pollMs` (the engine's frames arrive without a signal
// of their own).
bool waitUntil(const std::function<bool()>& done, const QElapsedTimer& clock, int pollMs = 100) {
    while (!done()) {
        if (clock.hasExpired(kDeadlineMs)) return false;
        QEventLoop pause;
        currentWait = &pause;
        QTimer::singleShot(pollMs, &pause, &QEventLoop::quit);
        pause.exec();
        currentWait = nullptr;
    }
    return true;
}

// The engine draws a loaded page a few frames later, in the widget that takes the view's focus:
// the page is in the picture once that widget shows more than a flat colour and two looks in a
// row see the same frame (a frame of the page shown before may still be up right after the load).
bool waitForPageFrame(MessageWebView& view, const QElapsedTimer& clock) {
    QWidget* surface = view.focusProxy() ? view.focusProxy() : &view;
    QImage last;
    return waitUntil(
        [&] {
            const QImage now = surface->grab().toImage();
            const bool settled = hasContent(now) && now == last;
            last = now;
            return settled;
        },
        clock, 150);
}

QString bannerTitle(MainWindow& window) {
    auto* title = window.messageView()->banner()->findChild<QLabel*>(QStringLiteral("bannerTitle"));
    return title ? title->text() : QString();
}

// A translation that outlives the decode's budget is shown "Translating…" first, and again with
// its result after the reload that its end asks for.
bool stillTranslating(MainWindow& window) {
    return window.messageView()->body()->message().body.contains(
               QStringLiteral("Translating from")) ||
           bannerTitle(window).startsWith(QStringLiteral("Translating"));
}

}  // namespace

static int runProgram(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir home;
    MessageEngine::prepare();
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Mail"));
    QTextStream err(stderr);

    QStringList arguments = QApplication::arguments().mid(1);
    QString output;
    QString applications = QStringLiteral(TOLVANE_APPLICATIONS_DIR);
    QString messageName = QStringLiteral("01-es-huerta-html.eml");
    QString expected;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--applications") && i + 1 < arguments.size()) {
            applications = arguments[++i];
        } else if (arguments[i] == QLatin1String("--message") && i + 1 < arguments.size()) {
            messageName = arguments[++i];
        } else if (arguments[i] == QLatin1String("--expect") && i + 1 < arguments.size()) {
            expected = arguments[++i];
        } else {
            output = arguments[i];
        }
    }
    if (output.isEmpty()) {
        err << "usage: mail_client_screenshot OUTPUT.png [--applications DIR] [--message NAME] "
               "[--expect BANNER]\n";
        return 2;
    }

    // Only the mail client's own settings file is kept apart: the extension reads its settings
    // from the caller's configuration folder, so that folder is left as it is.
    ExtensionController extensions({applications},
                                   home.filePath(QStringLiteral("config/settings.json")));
    if (extensions.installed().empty()) {
        err << "no extension in " << applications << "\n";
        return 1;
    }
    QString error;
    if (!extensions.setEnabled(extensions.installed().front().identifier, true, &error)) {
        err << error << "\n";
        return 1;
    }
    MainWindow window(&extensions, QStringLiteral(TOLVANE_SOURCE_DIR "/resources/mail"));
    window.show();
    if (window.isReadingMailbox()) {
        QEventLoop reading;
        QObject::connect(&window, &MainWindow::mailboxRead, &reading, &QEventLoop::quit);
        reading.exec();
    }

    QTreeWidget* list = window.messageList();
    QTreeWidgetItem* target = nullptr;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        if (list->topLevelItem(i)->data(0, Qt::UserRole).toString().endsWith(messageName)) {
            target = list->topLevelItem(i);
        }
    }
    if (!target) {
        err << "no message " << messageName << "\n";
        return 1;
    }

    // Every answer of the extension is shown anew once the engine has drawn its page; the picture
    // waits for the last answer.
    int presentations = 0;
    QObject::connect(&window, &MainWindow::messagePresented, [&] {
        ++presentations;
        wakeTheWait();
    });
    QElapsedTimer clock;
    clock.start();
    list->setCurrentItem(target);
    if (!waitUntil([&] { return presentations > 0; }, clock)) {
        err << "the message was not shown in time\n";
        return 1;
    }
    if (!waitUntil([&] { return !stillTranslating(window); }, clock)) {
        err << "the translation did not end in time\n";
        return 1;
    }
    if (!waitUntil([&] { return !window.messageView()->isWaitingForBody(); }, clock) ||
        !waitForPageFrame(*window.messageView()->body(), clock)) {
        err << "the engine drew no frame of the message in time\n";
        return 1;
    }
    QApplication::processEvents();
    const QString title = window.messageView()->banner()->isVisible() ? bannerTitle(window) : "";
    if (!expected.isEmpty() && !title.startsWith(expected)) {
        err << "the banner says \"" << title << "\", not \"" << expected << "\"\n";
        return 1;
    }
    if (!window.grab().save(output, "PNG")) {
        err << "cannot write " << output << "\n";
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    tolvane::ProcessEnd::finish(runProgram(argc, argv));
}
