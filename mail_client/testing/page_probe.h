#pragma once

// Reads and touches a message view's page as a test does: the page's state through a script in
// the engine's own world (it runs while the page's JavaScript is off, and the page cannot see
// it), and clicks as the mouse gives them. Header-only, for tests.
#include <algorithm>
#include <memory>

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRect>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "mail_client/message_web_view.h"

namespace tolvane::mail_client::testing {

// The value of `script` on the view's page; invalid when the engine gave none within `waitMs`.
// An answer later than that (a busy machine) still arrives: it lands in state of its own, never
// in this call's ended frame.
inline QVariant evaluate(QWebEngineView& view, const QString& script, int waitMs = 10000) {
    struct Answer {
        QVariant value;
        bool given = false;
        QPointer<QEventLoop> loop;
    };
    auto answer = std::make_shared<Answer>();
    view.page()->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                               [answer](const QVariant& value) {
                                   answer->value = value;
                                   answer->given = true;
                                   if (answer->loop) answer->loop->quit();
                               });
    if (!answer->given) {
        QEventLoop loop;
        answer->loop = &loop;
        QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
        loop.exec();
        answer->loop = nullptr;
    }
    return answer->given ? answer->value : QVariant();
}

// The box of the first element matching `selector`, in the view's coordinates; empty when none.
inline QRect elementBox(QWebEngineView& view, const QString& selector) {
    const QString script = QStringLiteral(
                               "(function() { const e = document.querySelector('%1');"
                               " if (!e) return ''; const r = e.getBoundingClientRect();"
                               " return JSON.stringify({x: r.left, y: r.top, w: r.width, h: "
                               "r.height}); })()")
                               .arg(selector);
    const QJsonObject box =
        QJsonDocument::fromJson(evaluate(view, script).toString().toUtf8()).object();
    if (box.isEmpty()) return {};
    return QRect(qRound(box["x"].toDouble()), qRound(box["y"].toDouble()),
                 qRound(box["w"].toDouble()), qRound(box["h"].toDouble()));
}

// Shows `message` and waits until the engine has drawn it.
inline bool showAndWait(MessageWebView& view, const MailMessage& message) {
    QSignalSpy loaded(&view, &MessageWebView::documentLoaded);
    view.showMessage(message);
    while (loaded.wait(20000)) {
        if (loaded.last().first().toBool()) return true;
    }
    return false;
}

// Whether the view has nothing of its own scheduled (none of its timers runs): what an idle view
// costs, however long it rests.
inline bool isAtRest(const QWebEngineView& view) {
    const auto timers = view.findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
    return std::none_of(timers.begin(), timers.end(),
                        [](const QTimer* timer) { return timer->isActive(); });
}

// A left click at `point` of the view, where the engine takes its input.
inline void click(QWebEngineView& view, const QPoint& point) {
    QWidget* target = view.focusProxy() ? view.focusProxy() : &view;
    QTest::mouseClick(target, Qt::LeftButton, {}, point);
}

}  // namespace tolvane::mail_client::testing
