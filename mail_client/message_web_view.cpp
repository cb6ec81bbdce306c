#include "mail_client/message_web_view.h"

#include <algorithm>

#include <QBuffer>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QTimer>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlSchemeHandler>

#include "mail_client/message_document.h"
#include "mail_client/message_engine.h"
#include "mail_client/message_page_policy.h"
#include "platform/appkit/workspace.h"

namespace tolvane::mail_client {
namespace {

// How often the engine is asked whether it has drawn the page, and how long a question may go
// unanswered before it is asked afresh (an answer the engine never gave would end the asking).
constexpr int kDrawnPollMs = 16;
constexpr int kDrawnAskAgainMs = 1000;
// How long the view waits for its surface to draw after the page's frame reached it.
constexpr int kSwapWaitMs = 100;
// How long a page the engine holds may go without a painted frame, once its load has ended, before
// it counts as one that paints nothing for now (an empty body draws no first paint), and how often
// it is asked then.
constexpr int kUnpaintedGraceMs = 250;
constexpr int kUnpaintedPollMs = 100;
// How long the view asks at its pace after something happened to the page (its load started or
// ended, the engine drew into the view's surface); then each question waits twice as long as the
// one before, and once a wait would pass the longest the asking ends. An idle page costs nothing:
// a page that paints late (an animation, a huge image on a loaded machine) hands the engine's
// frame to the view's surface when it does, and the asking starts again then.
constexpr int kBriskAskingMs = 2000;
constexpr int kLongestAskWaitMs = 4000;

// Run in the application's own script world, which the message cannot reach and whose scripts run
// while the page's are off and its policy forbids them: which page the engine holds, read from the
// document itself (a <base> in it changes nothing here), once two frames have begun since the
// question was first asked of this document, the first of them drawing what the document holds;
// and whether a frame that painted it has been handed on for showing (the engine records its first
// paint only once the frame is presented). A frame of the message (an <iframe>, an <object>) paints
// in a document of its own, which records nothing here, and one from another origin cannot be
// asked: a document that holds one counts as painted once its load is complete, its frames'
// loads with it, and two frames have begun since. The answers are kept under symbols of the
// world's own, which no element's name or id can stand for; the world's globals belong to the
// document, so a new page starts without an answer.
const QString& drawnQuestion() {
    static const QString script = QStringLiteral(
        "(function() {"
        " const key = Symbol.for('tolvane.drawn');"
        " const framed = Symbol.for('tolvane.framesDrawn');"
        " const later = (done) => requestAnimationFrame(() => requestAnimationFrame(done));"
        " if (!Object.prototype.hasOwnProperty.call(window, key)) {"
        "  window[key] = '';"
        "  const page = location.href;"
        "  later(() => { window[key] = page; });"
        " }"
        " if (!Object.prototype.hasOwnProperty.call(window, framed) &&"
        "     document.readyState === 'complete' &&"
        "     document.querySelector('iframe, frame, object, embed')) {"
        "  window[framed] = false;"
        "  later(() => { window[framed] = true; });"
        " }"
        " if (!window[key]) return '';"
        " const painted = performance.getEntriesByName('first-paint').length > 0 ||"
        "     window[framed] === true;"
        " return (painted ? 'painted ' : 'unpainted ') + window[key];"
        "})()");
    return script;
}

const QUrl& bodyURL() {
    static const QUrl url(QString::fromLatin1(MessagePagePolicy::bodyScheme) +
                          QStringLiteral(":body"));
    return url;
}

Workspace& desktopWorkspace() {
    static DesktopWorkspace workspace;
    return workspace;
}

}  // namespace

// A link the desktop could not open is told in the window, not only in the opener's log.
void MessageWebView::openOutside(const QUrl& url) {
    if (!MessagePagePolicy::opensOutside(url)) return;
    const QString link = url.toString(QUrl::FullyEncoded);
    QPointer<MessageWebView> self(this);
    workspace_->openURLWithOutcome(
        link.toStdString(), [self, link](std::optional<std::string> problem) {
            if (self && problem) emit self->linkNotOpened(link, QString::fromStdString(*problem));
        });
}

void MessageWebView::showLinkProblem(const QString& url, const QString& problem) {
    delete linkProblem_.data();
    auto* box = new QMessageBox(QMessageBox::Warning, tr("The link couldn't be opened"),
                                tr("The link couldn't be opened"), QMessageBox::Ok, this);
    box->setObjectName("linkProblem");
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(
        tr("%1\n\nNo program opened it: %2. Set a web browser as the default for links in "
           "your desktop's settings, or copy the link into a browser.")
            .arg(url, problem));
    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
    linkProblem_ = box;
    box->open();
}

// Serves the page of the shown message and its parts by Content-ID; anything else is not found.
class MessageWebView::PartServer : public QWebEngineUrlSchemeHandler {
  public:
    explicit PartServer(MessageWebView* view) : QWebEngineUrlSchemeHandler(view), view_(view) {}

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QUrl url = job->requestUrl();
        // Only the page given last gets its document: a page the view has left since never
        // shows, since the engine's report of a finished load may name the newest page while
        // an older one was the one that came in.
        if (url == view_->pageURL()) {
            reply(job, "text/html; charset=utf-8", view_->document_.toUtf8());
            return;
        }
        if (url.scheme() == QLatin1String(MessagePagePolicy::partScheme)) {
            const QString id = QUrl::fromPercentEncoding(url.path(QUrl::FullyEncoded).toUtf8());
            if (const MailMessage::ContentPart* part = view_->message_.contentPart(id)) {
                reply(job, part->contentType, part->bytes);
                return;
            }
        }
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    }

  private:
    static void reply(QWebEngineUrlRequestJob* job, const QByteArray& type,
                      const QByteArray& bytes) {
        auto* buffer = new QBuffer(job);
        buffer->setData(bytes);
        buffer->open(QIODevice::ReadOnly);
        job->reply(type, buffer);
    }

    MessageWebView* view_;
};

// Sees every request of the page before it leaves: what the policy blocks never goes out.
class MessageWebView::RemoteBlocker : public QWebEngineUrlRequestInterceptor {
  public:
    explicit RemoteBlocker(MessageWebView* view)
        : QWebEngineUrlRequestInterceptor(view), view_(view) {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        if (MessagePagePolicy::decide(url, view_->remoteContentAllowed_) ==
            MessagePagePolicy::Load::allow) {
            return;
        }
        info.block(true);
        if (MessagePagePolicy::isRemote(url)) view_->noteBlockedRemoteLater(info.firstPartyUrl());
    }

  private:
    MessageWebView* view_;
};

// Keeps the page on the message: it only ever shows the body page; clicked links go to the
// desktop, and nothing else (forms, refreshes, scripts' windows) navigates.
class MessageWebView::Page : public QWebEnginePage {
  public:
    Page(QWebEngineProfile* profile, MessageWebView* view)
        : QWebEnginePage(profile, view), view_(view) {
        connect(this, &QWebEnginePage::newWindowRequested, this,
                [this](QWebEngineNewWindowRequest& request) {
                    view_->openOutside(request.requestedUrl());
                });
    }

  protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (type == NavigationTypeLinkClicked) {
            // A jump to an anchor of the message stays in the message.
            if (isMainFrame && url.adjusted(QUrl::RemoveFragment) == view_->pageURL() &&
                url.hasFragment()) {
                return true;
            }
            view_->openOutside(url);
            return false;
        }
        // The engine reports loading the same page again as a reload.
        if (isMainFrame) {
            return (type == NavigationTypeTyped || type == NavigationTypeReload) &&
                   url == view_->pageURL();
        }
        // Frames inside the message load as its images do, and a remote one refused is offered
        // to the reader as they are (its request never reaches the blocker).
        const bool allowed = MessagePagePolicy::decide(url, view_->remoteContentAllowed()) ==
                             MessagePagePolicy::Load::allow;
        if (!allowed && MessagePagePolicy::isRemote(url))
            view_->noteBlockedRemoteLater(this->url());
        return allowed;
    }

    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

  private:
    MessageWebView* view_;
};

MessageWebView::MessageWebView(Workspace* workspace, QWidget* parent)
    : QWebEngineView(parent),
      workspace_(workspace ? workspace : &desktopWorkspace()),
      drawnPoll_(new QTimer(this)),
      drawnAskAgain_(new QTimer(this)),
      swapWait_(new QTimer(this)) {
    drawnPoll_->setSingleShot(true);
    drawnPoll_->setInterval(kDrawnPollMs);
    connect(drawnPoll_, &QTimer::timeout, this, &MessageWebView::askWhetherDrawn);
    drawnAskAgain_->setSingleShot(true);
    drawnAskAgain_->setInterval(kDrawnAskAgainMs);
    connect(drawnAskAgain_, &QTimer::timeout, this, &MessageWebView::askWhetherDrawn);
    swapWait_->setSingleShot(true);
    swapWait_->setInterval(kSwapWaitMs);
    connect(swapWait_, &QTimer::timeout, this, &MessageWebView::noteDrawn);
    MessageEngine::prepare();
    profile_ = new QWebEngineProfile(this);  // no storage name: off the record
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile_->setSpellCheckEnabled(false);
    parts_ = new PartServer(this);
    profile_->installUrlSchemeHandler(MessagePagePolicy::bodyScheme, parts_);
    profile_->installUrlSchemeHandler(MessagePagePolicy::partScheme, parts_);
    blocker_ = new RemoteBlocker(this);
    profile_->setUrlRequestInterceptor(blocker_);

    page_ = new Page(profile_, this);
    QWebEngineSettings* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalStorageEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings->setAttribute(QWebEngineSettings::WebGLEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    settings->setAttribute(QWebEngineSettings::HyperlinkAuditingEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
    setPage(page_);
    setAcceptDrops(false);
    connect(page_, &QWebEnginePage::loadingChanged, this, &MessageWebView::noteLoading);
    connect(this, &MessageWebView::linkNotOpened, this, &MessageWebView::showLinkProblem);
    clear();
}

MessageWebView::~MessageWebView() {
    // Nothing the engine still asks for while the view goes reaches it.
    profile_->removeAllUrlSchemeHandlers();
    profile_->setUrlRequestInterceptor(nullptr);
    // The page goes before its profile, as the engine requires.
    delete page_;
}

void MessageWebView::showMessage(const MailMessage& message) {
    message_ = message;
    document_ = MessageDocument::forMessage(message);
    loadDocument();
}

void MessageWebView::clear() {
    message_ = MailMessage{};
    document_ = MessageDocument::fromPlainText(QString());
    loadDocument();
}

void MessageWebView::loadRemoteContent() {
    if (remoteContentAllowed_) return;
    remoteContentAllowed_ = true;
    loadDocument();
}

void MessageWebView::setRemoteContentAllowed(bool allowed) {
    remoteContentAllowed_ = allowed;
}

void MessageWebView::letPageRest() {
    stopAsking();
}

void MessageWebView::loadDocument() {
    blockedReported_ = false;
    drawn_ = false;
    heldReported_ = false;
    givenStarted_ = false;
    unpaintedSince_.invalidate();
    loadEnded_ = false;
    stopAsking();
    swapWait_->stop();
    ++pageNumber_;
    // A load still under way is of a page the view has left (a remote request that never answers,
    // a page of megabytes): it ends now, so that the engine starts the new page with nothing else
    // on its way, and each page is given to it once.
    if (page_->isLoading()) page_->triggerAction(QWebEnginePage::Stop);
    page_->load(pageURL());
}

void MessageWebView::noteLoading(const QWebEngineLoadingInfo& info) {
    const bool given = info.url() == pageURL();
    if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        if (!given) return;
        givenStarted_ = true;
        // Asked from the start of the load: a page paints before its load ends when something of
        // it is slow to come or never comes (a remote image, a request never answered).
        startAsking();
        return;
    }
    // Each page has an address of its own, so the engine would keep every message shown in its
    // history: only the page on screen is kept.
    page_->history()->clear();
    if (given && !drawn_) {
        loadEnded_ = true;
        startAsking();
    } else if (!given && !givenStarted_) {
        // A page the view has left ended before the page given last started: should the engine
        // have dropped that page for it, it is given again once the engine is done, never while
        // it is on its way.
        QMetaObject::invokeMethod(this, &MessageWebView::loadDroppedPage, Qt::QueuedConnection);
    }
    emit documentLoaded(info.status() == QWebEngineLoadingInfo::LoadSucceededStatus);
}

void MessageWebView::loadDroppedPage() {
    if (givenStarted_ || page_->isLoading()) return;
    page_->load(pageURL());
}

QUrl MessageWebView::pageURL() const {
    QUrl url = bodyURL();
    url.setQuery(QStringLiteral("page=%1").arg(pageNumber_));
    return url;
}

void MessageWebView::startAsking() {
    if (drawn_) return;
    watchSurface();
    briskSince_.start();
    askWaitMs_ = 0;
    if (asking_) {
        // Already asking, maybe slowly by now: the next question comes at the brisk pace.
        const int brisk = heldReported_ ? kUnpaintedPollMs : kDrawnPollMs;
        if (drawnPoll_->isActive() && drawnPoll_->remainingTime() > brisk) drawnPoll_->start(brisk);
        return;
    }
    asking_ = true;
    askWhetherDrawn();
}

void MessageWebView::stopAsking() {
    asking_ = false;
    drawnPoll_->stop();
    drawnAskAgain_->stop();
}

void MessageWebView::askWhetherDrawn() {
    if (drawn_ || !asking_) return;
    // The surface is made once the engine first draws into the view.
    watchSurface();
    // Should the engine never answer, the question is asked afresh.
    drawnAskAgain_->start();
    QPointer<MessageWebView> self(this);
    const quint64 page = pageNumber_;
    page_->runJavaScript(
        drawnQuestion(), QWebEngineScript::ApplicationWorld, [self, page](const QVariant& answer) {
            if (!self || self->drawn_ || !self->asking_ || page != self->pageNumber_) return;
            self->drawnAskAgain_->stop();
            const QString said = answer.toString();
            const qsizetype space = said.indexOf(QLatin1Char(' '));
            const bool holdsPage = space > 0 && QUrl(said.mid(space + 1)) == self->pageURL();
            const bool painted = said.startsWith(QLatin1String("painted "));
            if (holdsPage && painted) {
                self->stopAsking();
                self->awaitSurfaceFrame();
                return;
            }
            // Held unpainted counts only once the load has ended: until then the page may be
            // on its way in (a body of megabytes).
            if (holdsPage && self->loadEnded_ && !self->unpaintedSince_.isValid())
                self->unpaintedSince_.start();
            if (holdsPage && self->unpaintedSince_.isValid() &&
                self->unpaintedSince_.elapsed() >= kUnpaintedGraceMs) {
                self->noteHeldUnpainted();
            }
            self->askLater();
        });
}

void MessageWebView::askLater() {
    // A page held unpainted may yet paint (a slow one under a heavy load): still asked, less
    // often, and ever less often while nothing happens to it.
    int wait = heldReported_ ? kUnpaintedPollMs : kDrawnPollMs;
    if (briskSince_.hasExpired(kBriskAskingMs)) {
        wait = std::max(wait, 2 * askWaitMs_);
        if (wait > kLongestAskWaitMs) {
            stopAsking();
            return;
        }
    }
    askWaitMs_ = wait;
    if (!drawnPoll_->isActive()) drawnPoll_->start(wait);
}

void MessageWebView::noteHeldUnpainted() {
    if (heldReported_) return;
    heldReported_ = true;
    emit pageHeldUnpainted();
}

void MessageWebView::watchSurface() {
    auto* surface = qobject_cast<QQuickWidget*>(focusProxy());
    QQuickWindow* frames = surface ? surface->quickWindow() : nullptr;
    if (!frames || frames == watchedFrames_) return;
    if (watchedFrames_) disconnect(watchedFrames_, nullptr, this, nullptr);
    watchedFrames_ = frames;
    // Told as the surface draws (on this thread), so that a drawing done before the engine said
    // the page is drawn is never taken for one done after; acted on once the drawing is over.
    connect(
        frames, &QQuickWindow::afterRendering, this,
        [this] {
            if (drawn_) return;
            QPointer<MessageWebView> self(this);
            const quint64 page = pageNumber_;
            const bool afterPainted = swapWait_->isActive();
            QMetaObject::invokeMethod(
                this,
                [self, page, afterPainted] {
                    if (self && page == self->pageNumber_) self->noteSurfaceDrawn(afterPainted);
                },
                Qt::QueuedConnection);
        },
        Qt::DirectConnection);
}

void MessageWebView::noteSurfaceDrawn(bool afterPainted) {
    if (afterPainted) {
        noteDrawn();
        return;
    }
    // The engine handed the view a frame of a page not yet drawn: it may have painted it at last.
    startAsking();
}

void MessageWebView::awaitSurfaceFrame() {
    if (swapWait_->isActive()) return;
    // The engine's frame is drawn by the view's surface, which shows it in the window: the page
    // counts as drawn once that surface has drawn after the engine said so (the surface is asked
    // to draw, so it does even when the frame came earlier), or a moment later when it does not.
    watchSurface();
    swapWait_->start();
    if (watchedFrames_) watchedFrames_->update();
}

void MessageWebView::noteDrawn() {
    if (drawn_) return;
    drawn_ = true;
    stopAsking();
    swapWait_->stop();
    emit pageDrawn();
}

void MessageWebView::noteBlockedRemoteLater(const QUrl& page) {
    // Told once the engine is done with the request, with the page that asked: a page the view
    // has left since says nothing.
    QPointer<MessageWebView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, page] {
            if (self) self->noteBlockedRemote(page);
        },
        Qt::QueuedConnection);
}

void MessageWebView::noteBlockedRemote(const QUrl& page) {
    if (page != pageURL() || blockedReported_ || remoteContentAllowed_) return;
    blockedReported_ = true;
    emit remoteContentBlocked();
}

void MessageWebView::contextMenuEvent(QContextMenuEvent* event) {
    // Only what reads the message: no navigation, no "open in a new window", no source view.
    QMenu menu(this);
    const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
    if (request && request->linkUrl().isValid()) {
        menu.addAction(page_->action(QWebEnginePage::CopyLinkToClipboard));
    }
    menu.addAction(page_->action(QWebEnginePage::Copy));
    menu.addAction(page_->action(QWebEnginePage::SelectAll));
    menu.exec(event->globalPos());
}

}  // namespace tolvane::mail_client
