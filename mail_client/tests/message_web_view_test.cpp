// The message body as the browser engine draws it (offscreen): layout as a browser gives it,
// nothing fetched from outside unless asked, the message's own parts shown, links handed to the
// desktop, plain text as text.
#include <map>

#include <QHostAddress>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include "mail_client/message_page_policy.h"
#include "mail_client/message_web_view.h"
#include "mail_client/testing/engine_wait.h"
#include "mail_client/testing/page_probe.h"
#include "platform/appkit/testing/recording_workspace.h"

namespace tolvane {
namespace {

using namespace mail_client;
using mail_client::testing::click;
using mail_client::testing::elementBox;
using mail_client::testing::evaluate;
using mail_client::testing::isAtRest;
using mail_client::testing::showAndWait;
using mail_client::testing::waitUntil;

MailMessage htmlMessage(const QString& html) {
    MailMessage message;
    message.bodyKind = MailMessage::BodyKind::html;
    message.body = html;
    return message;
}

// Answers every request with an empty image and counts the connections: a page that fetched
// anything from it leaves a count above zero.
class RecordingServer {
  public:
    RecordingServer() {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    socket->readAll();
                    socket->write(
                        "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n"
                        "Connection: close\r\n\r\n");
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(path);
    }
    QTcpServer server_;
    int connections = 0;
};

// A web server that is slow to answer: each request gets a small image `answerAfterMs` after it
// came, or, when that is negative, no answer at all, the connection held open. Counts the
// requests of each path and the connections still open.
class LateServer {
  public:
    explicit LateServer(int answerAfterMs) {
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this, answerAfterMs] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                ++open;
                QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                    --open;
                    socket->deleteLater();
                });
                QObject::connect(
                    socket, &QTcpSocket::readyRead, socket, [this, socket, answerAfterMs] {
                        const QByteArray request = socket->readAll();
                        const QList<QByteArray> line =
                            request.left(request.indexOf('\r')).split(' ');
                        if (line.size() < 2) return;
                        ++requests[QString::fromLatin1(line[1])];
                        if (answerAfterMs < 0) return;
                        QTimer::singleShot(answerAfterMs, socket, [socket] {
                            const QByteArray gif = QByteArray::fromBase64(
                                "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");
                            socket->write(
                                "HTTP/1.1 200 OK\r\nContent-Type: image/gif\r\n"
                                "Content-Length: " +
                                QByteArray::number(gif.size()) + "\r\nConnection: close\r\n\r\n" +
                                gif);
                            socket->disconnectFromHost();
                        });
                    });
            }
        });
    }
    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1/%2").arg(server_.serverPort()).arg(path);
    }
    QTcpServer server_;
    std::map<QString, int> requests;
    int open = 0;
};

class MessageWebViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        view = std::make_unique<MessageWebView>(&workspace);
        view->resize(800, 600);
        QSignalSpy first(view.get(), &MessageWebView::documentLoaded);
        view->show();
        ASSERT_TRUE(first.count() > 0 || first.wait(30000));  // the empty page of a new view
    }

    test_support::RecordingWorkspace workspace;
    std::unique_ptr<MessageWebView> view;
};

TEST(MessagePagePolicyTest, OnlyTheMessageLoadsUntilTheReaderAsks) {
    using MessagePagePolicy::Load;
    struct Case {
        const char* url;
        Load blocked;  // remote content not asked for
        Load asked;    // remote content asked for
    };
    const Case cases[] = {
        {"x-tolvane-message:body", Load::allow, Load::allow},
        {"cid:part1@example.org", Load::allow, Load::allow},
        {"data:image/png;base64,AAAA", Load::allow, Load::allow},
        {"https://tracker.example.com/open.gif", Load::block, Load::allow},
        {"HTTP://tracker.example.com/open.gif", Load::block, Load::allow},
        {"file:///etc/hostname", Load::block, Load::block},
        {"ftp://example.com/a.png", Load::block, Load::block},
        {"ws://example.com/", Load::block, Load::block},
        {"tolvane://settings", Load::block, Load::block},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MessagePagePolicy::decide(QUrl(c.url), false), c.blocked) << c.url;
        EXPECT_EQ(MessagePagePolicy::decide(QUrl(c.url), true), c.asked) << c.url;
    }
    for (const char* url : {"https://example.com/a", "http://example.com", "mailto:a@example.org"})
        EXPECT_TRUE(MessagePagePolicy::opensOutside(QUrl(url))) << url;
    for (const char* url : {"file:///etc/passwd", "tolvane://settings", "javascript:alert(1)",
                            "cid:x@y", "https:///nohost", "smb://server/share"})
        EXPECT_FALSE(MessagePagePolicy::opensOutside(QUrl(url))) << url;
}

// A page's answer that comes after the probe gave up on it (a busy machine) is not taken for the
// answer to the next question, nor written into the ended call.
TEST_F(MessageWebViewTest, AnAnswerLaterThanItsWaitIsNotTakenForTheNext) {
    const QVariant given_up = evaluate(*view, QStringLiteral("'first'"), 0);
    EXPECT_TRUE(!given_up.isValid() || given_up.toString() == "first");
    EXPECT_EQ(evaluate(*view, QStringLiteral("'second'")).toString(), "second");
    EXPECT_EQ(evaluate(*view, QStringLiteral("'third'")).toString(), "third");
}

// A newsletter laid out as they are made: a centred fixed-width table, and a row of columns
// as inline blocks (which a simple HTML renderer stacks one under the other).
TEST_F(MessageWebViewTest, ANewsletterKeepsItsColumns) {
    ASSERT_TRUE(showAndWait(*view, htmlMessage(QStringLiteral(R"(<!DOCTYPE html>
<html><head><style>
  .column { display: inline-block; width: 180px; vertical-align: top; }
  .wrapper { max-width: 600px; margin: 0 auto; }
</style></head><body>
<table role="presentation" width="600" align="center" cellpadding="0" cellspacing="0"><tr>
  <td id="t1" width="200">Huerta</td><td id="t2" width="200">Recetas</td>
  <td id="t3" width="200">Agenda</td></tr></table>
<div class="wrapper"><div class="column" id="c1">Uno</div><div class="column" id="c2">Dos</div>
<div class="column" id="c3">Tres</div></div>
</body></html>)"))));
    for (const QString& prefix : {QStringLiteral("t"), QStringLiteral("c")}) {
        const QRect first = elementBox(*view, "#" + prefix + "1");
        const QRect second = elementBox(*view, "#" + prefix + "2");
        const QRect third = elementBox(*view, "#" + prefix + "3");
        ASSERT_FALSE(first.isEmpty()) << prefix.toStdString();
        EXPECT_EQ(second.top(), first.top()) << prefix.toStdString();
        EXPECT_EQ(third.top(), first.top()) << prefix.toStdString();
        EXPECT_GE(second.left(), first.right()) << prefix.toStdString();
        EXPECT_GE(third.left(), second.right()) << prefix.toStdString();
    }
    // The 600-pixel table sits in the middle of the 800-pixel view.
    EXPECT_NEAR(elementBox(*view, "table").center().x(), view->width() / 2, 10);
}

TEST_F(MessageWebViewTest, RemoteContentIsNotFetchedUntilTheReaderAsks) {
    RecordingServer server;
    QSignalSpy blocked(view.get(), &MessageWebView::remoteContentBlocked);
    const QString html =
        QStringLiteral(R"(<!DOCTYPE html><html><head>
<link rel="stylesheet" href="%1">
<style>@font-face { font-family: Remote; src: url(%2); } body { font-family: Remote; }
  .bg { background-image: url(%3); width: 10px; height: 10px; }</style>
</head><body><p>Hola</p><img src="%4" width="1" height="1"><div class="bg"></div>
<iframe src="%5"></iframe><video poster="%6"></video></body></html>)")
            .arg(server.url("style.css"), server.url("font.woff"), server.url("background.png"),
                 server.url("open.gif"), server.url("frame.html"), server.url("poster.png"));
    ASSERT_TRUE(showAndWait(*view, htmlMessage(html)));
    EXPECT_EQ(server.connections, 0);
    EXPECT_TRUE(blocked.count() > 0 || blocked.wait(5000));
    EXPECT_EQ(evaluate(*view, "document.body.innerText.trim()").toString(), "Hola");

    // Asked for, the same page fetches them: the server above would have seen a fetch.
    QSignalSpy connected(&server.server_, &QTcpServer::newConnection);
    view->loadRemoteContent();
    EXPECT_TRUE(server.connections > 0 || connected.wait(20000));
}

// A remote frame is offered to the reader as remote images are, and loads once asked for.
TEST_F(MessageWebViewTest, ARemoteFrameIsOfferedAndLoadsOnceAsked) {
    LateServer server(0);
    QSignalSpy blocked(view.get(), &MessageWebView::remoteContentBlocked);
    ASSERT_TRUE(
        showAndWait(*view, htmlMessage(QStringLiteral("<p>Hola</p><iframe src=\"%1\"></iframe>")
                                           .arg(server.url("frame.html")))));
    EXPECT_TRUE(blocked.count() > 0 || blocked.wait(10000));
    EXPECT_TRUE(server.requests.empty());
    view->loadRemoteContent();
    EXPECT_TRUE(waitUntil([&] { return server.requests["/frame.html"] > 0; }, 20000));
}

// Each page is given to the engine once: a remote image that answers late is fetched once, and
// the page's load ends when it comes, never given again meanwhile.
TEST_F(MessageWebViewTest, ARemoteImageThatAnswersLateIsFetchedOnce) {
    LateServer server(6000);
    view->setRemoteContentAllowed(true);
    ASSERT_TRUE(showAndWait(
        *view,
        htmlMessage(QStringLiteral("<p>Hola</p><img src=\"%1\">").arg(server.url("late.gif")))));
    EXPECT_EQ(server.requests["/late.gif"], 1);
}

// A new page stops at once a load still under way, here one held up by a remote request that
// never answers: the next page comes in without waiting for it, and the request is let go. Two
// such pages in a row, then one that holds nothing remote.
TEST_F(MessageWebViewTest, ANewPageStopsALoadUnderWayAtOnce) {
    LateServer server(-1);
    view->setRemoteContentAllowed(true);
    for (const QString& path : {QStringLiteral("first.gif"), QStringLiteral("second.gif")}) {
        view->showMessage(
            htmlMessage(QStringLiteral("<p>Hola</p><img src=\"%1\">").arg(server.url(path))));
        ASSERT_TRUE(waitUntil([&] { return server.requests["/" + path] > 0; }, 20000))
            << path.toStdString();
    }
    // The next page is given to the engine once and loads once, though the requests of the page
    // before never end: a page given while a load was under way was once dropped by the engine
    // and given again seconds later. Counted, not timed, so that a busy machine cannot fail it.
    const quint64 givenBefore = view->pagesGiven();
    QStringList loads;
    QObject::connect(view->page(), &QWebEnginePage::loadingChanged, view.get(),
                     [&](const QWebEngineLoadingInfo& info) {
                         loads.append(QString::number(int(info.status())) + QLatin1Char(' ') +
                                      info.url().toString());
                     });
    MailMessage next;
    next.bodyKind = MailMessage::BodyKind::plain;
    next.body = QStringLiteral("next");
    ASSERT_TRUE(showAndWait(*view, next));
    EXPECT_EQ(view->pagesGiven(), givenBefore + 1);
    ASSERT_EQ(loads.size(), 1) << loads.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(loads.front().startsWith(
        QString::number(int(QWebEngineLoadingInfo::LoadSucceededStatus)) + QLatin1Char(' ')))
        << loads.front().toStdString();
    EXPECT_EQ(evaluate(*view, "document.body.innerText.trim()").toString(), "next");
    EXPECT_TRUE(waitUntil([&] { return server.open == 0; }, 5000));
    EXPECT_EQ(server.requests["/first.gif"], 1);
    EXPECT_EQ(server.requests["/second.gif"], 1);
}

// A view at rest costs nothing: a page held unpainted (an empty body, or one an animation shows
// late) is soon asked no more, and the view schedules nothing; when the page paints at last, long
// after, it is told drawn all the same.
TEST_F(MessageWebViewTest, AnUnpaintedPageIsLeftAtRestAndStillSeenWhenItPaints) {
    QSignalSpy held(view.get(), &MessageWebView::pageHeldUnpainted);
    QSignalSpy drawn(view.get(), &MessageWebView::pageDrawn);
    view->showMessage(htmlMessage(QStringLiteral(
        "<style>@keyframes late { from { visibility: hidden } to { visibility: visible } }"
        " p { animation: late 0s 16s both }</style><p>late body</p>")));
    ASSERT_TRUE(held.wait(20000));
    EXPECT_TRUE(waitUntil([&] { return isAtRest(*view); }, 12000));
    EXPECT_EQ(drawn.count(), 0) << "painted before the view came to rest";
    EXPECT_TRUE(drawn.wait(30000));
    EXPECT_TRUE(isAtRest(*view));
}

TEST_F(MessageWebViewTest, TheMessagesOwnPartsAreShownByContentId) {
    MailMessage message = htmlMessage(
        "<p><img id=\"logo\" src=\"cid:logo%40example.org\"><img id=\"missing\" "
        "src=\"cid:none@example.org\"></p>");
    // A 2×2 PNG.
    message.contentParts.append(
        {QStringLiteral("logo@example.org"), "image/png",
         QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAIAAAACCAIAAAD91JpzAAAAEklEQVR4nGP4z8DA"
                                "wMDAxMDAAAAaAAMn7Yq2AAAAAElFTkSuQmCC")});
    ASSERT_TRUE(showAndWait(*view, message));
    EXPECT_EQ(evaluate(*view, "document.getElementById('logo').naturalWidth").toInt(), 2);
    EXPECT_EQ(evaluate(*view, "document.getElementById('missing').naturalWidth").toInt(), 0);
}

TEST_F(MessageWebViewTest, PlainTextIsShownAsTextWithItsLines) {
    MailMessage message;
    message.bodyKind = MailMessage::BodyKind::plain;
    message.body = QStringLiteral("<b>not bold</b> & <script>x</script>\n    indented  twice");
    ASSERT_TRUE(showAndWait(*view, message));
    EXPECT_EQ(evaluate(*view, "document.querySelectorAll('b, script').length").toInt(), 0);
    EXPECT_EQ(evaluate(*view, "document.querySelector('pre').textContent").toString(),
              message.body);
    EXPECT_EQ(
        evaluate(*view, "getComputedStyle(document.querySelector('pre')).whiteSpace").toString(),
        "pre-wrap");
}

TEST_F(MessageWebViewTest, ClickedLinksGoToTheDesktopAndTheMessageStays) {
    ASSERT_TRUE(showAndWait(*view, htmlMessage(QStringLiteral(
                                       "<p style=\"font-size:30px\">"
                                       "<a id=\"web\" href=\"https://example.com/news?a=1\">web</a>"
                                       "<br><a id=\"blank\" target=\"_blank\" "
                                       "href=\"https://example.org/\">new window</a>"
                                       "<br><a id=\"file\" href=\"file:///etc/passwd\">file</a>"
                                       "</p>"))));
    for (const char* id : {"#web", "#blank", "#file"}) {
        const QRect box = elementBox(*view, id);
        ASSERT_FALSE(box.isEmpty()) << id;
        click(*view, box.center());
    }
    ASSERT_TRUE(waitUntil([&] { return workspace.openedURLs.size() >= 2; }, 10000));
    EXPECT_EQ(workspace.openedURLs,
              (std::vector<std::string>{"https://example.com/news?a=1", "https://example.org/"}));
    EXPECT_EQ(view->url().toString(QUrl::RemoveQuery), "x-tolvane-message:body");
    EXPECT_EQ(evaluate(*view, "document.getElementById('web').textContent").toString(), "web");
}

TEST_F(MessageWebViewTest, ALinkTheDesktopCannotOpenIsToldInTheWindow) {
    workspace.urlProblem = "Operation not supported";
    ASSERT_TRUE(showAndWait(
        *view, htmlMessage(QStringLiteral("<p style=\"font-size:30px\">"
                                          "<a id=\"web\" href=\"https://example.com/news\">web</a>"
                                          "</p>"))));
    const QRect box = elementBox(*view, "#web");
    ASSERT_FALSE(box.isEmpty());
    click(*view, box.center());
    QMessageBox* problem = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (problem = view->findChild<QMessageBox*>("linkProblem")) != nullptr; },
        10000));
    ASSERT_TRUE(waitUntil([&] { return problem->isVisible(); }, 5000));
    EXPECT_EQ(problem->text(), "The link couldn't be opened");
    EXPECT_TRUE(problem->informativeText().contains("https://example.com/news"));
    EXPECT_TRUE(problem->informativeText().contains("Operation not supported"));
    EXPECT_EQ(view->url().toString(QUrl::RemoveQuery), "x-tolvane-message:body");
}

}  // namespace
}  // namespace tolvane
