// Renders the mail client's window offscreen with a message and its banner, for the
// documentation: mail_client_screenshot OUTPUT.png [--applications DIR] [--message NAME]
// The window, the extension (the build tree's bundle unless another applications folder is given)
// and the demonstration messages are the real ones; the mail client's settings live in a temporary
// folder, the extension's in the home the caller gives (scripts/screenshots makes one).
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

#include "mail_client/banner_view.h"
#include "mail_client/extension_controller.h"
#include "mail_client/main_window.h"
#include "mail_client/message_engine.h"
#include "mail_client/message_view.h"
#include "mail_client/message_web_view.h"

using namespace tolvane::mail_client;

namespace {

// Whether the picture holds more than one colour: the engine's widget is one flat colour until its
// first frame arrives.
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

// The engine draws a loaded page a few frames later, in the widget that takes the view's focus;
// the page is in the picture only once that widget shows it.
bool waitForPageFrame(MessageWebView& view, int timeoutMs) {
    QWidget* surface = view.focusProxy() ? view.focusProxy() : &view;
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < timeoutMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (hasContent(surface->grab().toImage())) return true;
        QEventLoop pause;
        QTimer::singleShot(100, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir home;
    setenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit().constData(), 1);
    MessageEngine::prepare();
    QApplication application(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Mail"));
    QTextStream err(stderr);

    QStringList arguments = QApplication::arguments().mid(1);
    QString output;
    QString applications = QStringLiteral(TOLVANE_APPLICATIONS_DIR);
    QString messageName = QStringLiteral("01-es-huerta-html.eml");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == QLatin1String("--applications") && i + 1 < arguments.size()) {
            applications = arguments[++i];
        } else if (arguments[i] == QLatin1String("--message") && i + 1 < arguments.size()) {
            messageName = arguments[++i];
        } else {
            output = arguments[i];
        }
    }
    if (output.isEmpty()) {
        err << "usage: mail_client_screenshot OUTPUT.png [--applications DIR] [--message NAME]\n";
        return 2;
    }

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
    window.resize(1100, 680);
    window.show();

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
    // The body is drawn by the engine after the message is presented: the picture waits for it.
    bool drawn = false;
    QObject::connect(&window, &MainWindow::messagePresented, [&drawn] { drawn = false; });
    QObject::connect(window.messageView()->body(), &MessageWebView::documentLoaded,
                     [&drawn](bool ok) { drawn = drawn || ok; });
    QEventLoop loop;
    QObject::connect(&window, &MainWindow::messagePresented, &loop, &QEventLoop::quit);
    QTimer::singleShot(20000, &loop, [&loop] { loop.exit(1); });
    list->setCurrentItem(target);
    if (loop.exec() != 0) {
        err << "the message was not shown in time\n";
        return 1;
    }
    // A translation that outlived the decode's budget is shown "Translating…" first, then again
    // after the reload that its end asks for: the picture shows the translated message.
    auto translating = [&window] {
        return window.messageView()->body()->message().body.contains(
                   QStringLiteral("Translating from")) ||
               window.messageView()
                   ->banner()
                   ->findChild<QLabel*>(QStringLiteral("bannerTitle"))
                   ->text()
                   .startsWith(QStringLiteral("Translating"));
    };
    if (translating() && loop.exec() != 0) {
        err << "the translation did not end in time\n";
        return 1;
    }
    if (!drawn) {
        QEventLoop drawing;
        QObject::connect(window.messageView()->body(), &MessageWebView::documentLoaded, &drawing,
                         [&drawing](bool ok) {
                             if (ok) drawing.quit();
                         });
        QTimer::singleShot(20000, &drawing, [&drawing] { drawing.exit(1); });
        if (drawing.exec() != 0) {
            err << "the message's body was not drawn in time\n";
            return 1;
        }
    }
    if (!waitForPageFrame(*window.messageView()->body(), 20000)) {
        err << "the engine drew no frame of the message in time\n";
        return 1;
    }
    QApplication::processEvents();
    if (!window.grab().save(output, "PNG")) {
        err << "cannot write " << output << "\n";
        return 1;
    }
    return 0;
}
