#include "mail_client/message_web_view.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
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

// How long a page the engine has taken in stays covered, for its drawing to reach the window.
constexpr int kFrameWaitMs = 250;

// What a page fetches once the engine has it: the one sure sign of which page came in, as the
// engine's own report of a finished load may name a newer page than the one that loaded.
const QUrl& shownURL() {
    static const QUrl url(QString::fromLatin1(MessagePagePolicy::bodyScheme) +
                          QStringLiteral(":shown"));
    return url;
}

QByteArray shownMarker(quint64 page) {
    return QByteArrayLiteral("<img hidden alt=\"\" src=\"") + shownURL().toEncoded() +
           QByteArrayLiteral("?page=") + QByteArray::number(page) + QByteArrayLiteral("\">");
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
            reply(job, "text/html; charset=utf-8",
                  view_->document_.toUtf8() + shownMarker(view_->pageNumber_));
            return;
        }
        // Asked for only by a page the engine has taken in and read to its end.
        if (url.adjusted(QUrl::RemoveQuery) == shownURL()) {
            view_->noteShown(QUrlQuery(url).queryItemValue(QStringLiteral("page")).toULongLong());
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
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
        if (MessagePagePolicy::isRemote(url)) {
            // Told with the page that asked: a page the view has left since says nothing.
            QPointer<MessageWebView> view(view_);
            QMetaObject::invokeMethod(
                view_,
                [view, page = info.firstPartyUrl()] {
                    if (view) view->noteBlockedRemote(page);
                },
                Qt::QueuedConnection);
        }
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
        // Frames inside the message load as its images do.
        return MessagePagePolicy::decide(url, view_->remoteContentAllowed()) ==
               MessagePagePolicy::Load::allow;
    }

    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

  private:
    MessageWebView* view_;
};

MessageWebView::MessageWebView(Workspace* workspace, QWidget* parent)
    : QWebEngineView(parent),
      workspace_(workspace ? workspace : &desktopWorkspace()),
      cover_(new QWidget(this)) {
    // The colour of the engine's empty page, so a covered body looks like one still loading.
    cover_->setObjectName(QStringLiteral("messageBodyCover"));
    cover_->setAutoFillBackground(true);
    QPalette blank = cover_->palette();
    blank.setColor(QPalette::Window, Qt::white);
    cover_->setPalette(blank);
    cover_->hide();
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
    // Every finished load, the stopped ones too, as the engine's load signal reports them.
    connect(page_, &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) {
                const auto status = info.status();
                if (status == QWebEngineLoadingInfo::LoadStartedStatus) return;
                // Each page has an address of its own, so the engine would keep every message
                // shown in its history: only the page on screen is kept.
                page_->history()->clear();
                emit documentLoaded(status == QWebEngineLoadingInfo::LoadSucceededStatus);
            });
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

void MessageWebView::forgetRemoteContentChoice() {
    remoteContentAllowed_ = false;
}

void MessageWebView::loadDocument() {
    blockedReported_ = false;
    ++pageNumber_;
    page_->load(pageURL());
}

QUrl MessageWebView::pageURL() const {
    QUrl url = bodyURL();
    url.setQuery(QStringLiteral("page=%1").arg(pageNumber_));
    return url;
}

void MessageWebView::hideUntilNextDocument() {
    coveredBefore_ = pageNumber_ + 1;
    awaitingFrame_ = false;
    cover_->setGeometry(rect());
    cover_->show();
    // Above the engine's own drawing surface, which it may have made since.
    cover_->raise();
}

bool MessageWebView::isCovered() const {
    return !cover_->isHidden();
}

void MessageWebView::noteShown(quint64 page) {
    // Only the page given last, and only one given since the cover went up, may show.
    if (isCovered() && page == pageNumber_ && pageNumber_ >= coveredBefore_) awaitFrame();
}

void MessageWebView::awaitFrame() {
    if (awaitingFrame_) return;
    // The engine has the page before its drawing of it reaches the window, and its frames say
    // nothing of which page they show: the cover stays a moment longer.
    awaitingFrame_ = true;
    const quint64 page = pageNumber_;
    QTimer::singleShot(kFrameWaitMs, this, [this, page] {
        if (awaitingFrame_ && page == pageNumber_) uncover();
    });
}

void MessageWebView::uncover() {
    awaitingFrame_ = false;
    cover_->hide();
}

void MessageWebView::resizeEvent(QResizeEvent* event) {
    QWebEngineView::resizeEvent(event);
    cover_->setGeometry(rect());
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
