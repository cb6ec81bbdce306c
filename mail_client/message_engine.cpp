#include "mail_client/message_engine.h"

#include <unistd.h>

#include <QCoreApplication>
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
    }
    for (const char* name : {MessagePagePolicy::bodyScheme, MessagePagePolicy::partScheme}) {
        QWebEngineUrlScheme scheme(name);
        scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
        QWebEngineUrlScheme::registerScheme(scheme);
    }
}

}  // namespace MessageEngine
}  // namespace tolvane::mail_client
