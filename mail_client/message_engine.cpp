#include "mail_client/message_engine.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QWebEngineUrlScheme>

#include "mail_client/message_page_policy.h"

namespace tolvane::mail_client {
namespace MessageEngine {

void prepare() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    // Chromium's sandbox cannot run as root; only then is it switched off, and a value the user
    // set is kept.
    if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    if (!QCoreApplication::instance()) {
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        // The engine's pages are composed in software: a mail body needs no GPU, and on a display
        // without working OpenGL (a virtual X server, a remote session) the OpenGL path leaves
        // the whole window black. A backend the user chose is kept.
        if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) {
            QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        }
    }
    // A new page replaces the one before as soon as the engine has it, instead of the engine
    // holding the old page's last frame until the new one paints something: the view cannot tell
    // a held frame from the new page's, and a page that paints nothing would show the message
    // before under the next one's header. Features the user switched off stay off.
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const QByteArray disable = "--disable-features=";
    const QByteArray held = "PaintHolding,PaintHoldingCrossOrigin";
    if (const qsizetype at = flags.indexOf(disable); at >= 0) {
        flags.insert(at + disable.size(), held + ',');
    } else {
        flags += (flags.isEmpty() ? "" : " ") + disable + held;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    for (const char* name : {MessagePagePolicy::bodyScheme, MessagePagePolicy::partScheme}) {
        QWebEngineUrlScheme scheme(name);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

}  // namespace MessageEngine
}  // namespace tolvane::mail_client
