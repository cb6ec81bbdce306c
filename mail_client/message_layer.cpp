#include "mail_client/message_layer.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWebEnginePage>

#include "mail_client/banner_view.h"
#include "mail_client/elided_label.h"
#include "mail_client/extension_icon.h"
#include "mail_client/header_line_layout.h"
#include "mail_client/message_web_view.h"
#include "mail_client/shown_date.h"

namespace tolvane::mail_client {
namespace {

// The least of a header line shown: a few letters and the ellipsis, enough to tell that the value
// is there and to point at its tooltip.
int fewLettersWidth(const QFontMetrics& metrics) {
    return 4 * metrics.averageCharWidth() + metrics.horizontalAdvance(QChar(0x2026));
}

// The most lines the subject takes: a long one leaves the body its room, the rest in its tooltip.
constexpr int kSubjectLines = 3;
// The least height of the body: about five lines of a message's text in the engine's default
// 16 px font. The pane asks for it below the tallest header, so even the window at its smallest
// shows some of every message's body.
constexpr int kMinimumBodyHeight = 100;

template <typename Label>
Label* makeLabel(const char* name, QWidget* parent) {
    auto* label = new Label(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

}  // namespace

MessageLayer::MessageLayer(QWidget* parent)
    : QWidget(parent),
      subject_(makeLabel<ElidedLabel>("subjectLabel", this)),
      from_(makeLabel<ElidedLabel>("fromLabel", this)),
      to_(makeLabel<ElidedLabel>("toLabel", this)),
      date_(makeLabel<ElidedLabel>("dateLabel", this)),
      extensionIcon_(new QToolButton(this)),
      banner_(new BannerView(this)),
      remoteContentBar_(new QFrame(this)),
      body_(new MessageWebView(nullptr, this)),
      loadRemote_(new QPushButton(tr("Load Remote Content"), remoteContentBar_)),
      blank_(new QWidget(this)) {
    setAutoFillBackground(true);

    QFont subjectFont = subject_->font();
    subjectFont.setPointSizeF(subjectFont.pointSizeF() * 1.25);
    subjectFont.setBold(true);
    subject_->setFont(subjectFont);
    subject_->setMaximumLineCount(kSubjectLines);
    for (QLabel* label : {from_, to_, date_}) label->setStyleSheet(QStringLiteral("color: #555;"));
    for (ElidedLabel* line : {from_, date_})
        line->setMinimumShownWidth(fewLettersWidth(line->fontMetrics()));

    extensionIcon_->setObjectName(QStringLiteral("extensionIconButton"));
    extensionIcon_->setIcon(extensionIconImage());
    extensionIcon_->setIconSize(QSize(20, 20));
    extensionIcon_->setAutoRaise(true);
    extensionIcon_->setToolTip(tr("Extension"));
    extensionIcon_->hide();

    body_->setObjectName(QStringLiteral("messageBody"));

    remoteContentBar_->setObjectName(QStringLiteral("remoteContentBar"));
    remoteNote_ = new QLabel(tr("Remote content in this message is not shown."), remoteContentBar_);
    remoteNote_->setObjectName(QStringLiteral("remoteContentNote"));
    remoteNote_->setWordWrap(true);
    remoteNote_->setMinimumWidth(1);
    // A wrapped label asks its layout for the height of one width only: the note asks for what it
    // needs at the width it has, so that where it wraps (a narrow pane) the window keeps room for
    // both its lines instead of taking it from the subject above.
    remoteNote_->installEventFilter(this);
    loadRemote_->setObjectName(QStringLiteral("loadRemoteContentButton"));
    auto* remoteLayout = new QHBoxLayout(remoteContentBar_);
    remoteLayout->setContentsMargins(0, 4, 0, 4);
    remoteLayout->addWidget(remoteNote_, 1);
    remoteLayout->addWidget(loadRemote_);
    remoteContentBar_->hide();

    // Each line of the header shares its width only with what stands on it: the sender with the
    // date, the recipients with the extension's icon. The sender comes first: a line too narrow
    // for both shortens the date before it, down to a few letters (the list shows the date too,
    // and the tooltip all of it), and a wide one gives the sender the room left over. The
    // recipients take the room the icon leaves.
    to_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* senderLine = new HeaderLineLayout;
    senderLine->addWidget(from_);
    senderLine->addWidget(date_);
    auto* recipientLine = new QHBoxLayout;
    recipientLine->addWidget(to_);
    recipientLine->addWidget(extensionIcon_);
    auto* header = new QVBoxLayout;
    header->addLayout(senderLine);
    header->addWidget(subject_);
    header->addLayout(recipientLine);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 10, 12, 0);
    layout->addLayout(header);
    layout->addWidget(banner_);
    layout->addWidget(remoteContentBar_);
    body_->setMinimumHeight(kMinimumBodyHeight);
    layout->addWidget(body_, 1);

    // The blank is the layer's own, not a page given to the engine: the engine may keep the page
    // before on screen a while for a new page that draws nothing.
    blank_->setObjectName(QStringLiteral("messageBodyBlank"));
    blank_->setAutoFillBackground(true);
    QPalette white = blank_->palette();
    white.setColor(QPalette::Window, Qt::white);  // the engine's empty page
    blank_->setPalette(white);
    blank_->hide();
    body_->installEventFilter(this);

    connect(body_, &MessageWebView::remoteContentBlocked, this, [this] {
        if (headerPage_ != 0) remoteContentBar_->show();
    });
    // The bar stays, its button pressed, until the page with the remote content replaces this
    // one: the body keeps its place and its page meanwhile, with no flash of a page reloaded.
    connect(loadRemote_, &QPushButton::clicked, this, [this] {
        loadRemote_->setEnabled(false);
        emit remoteContentAsked();
    });
    connect(body_, &MessageWebView::pageDrawn, this, [this] { onBodyPage(true); });
    connect(body_, &MessageWebView::pageHeldUnpainted, this, [this] { onBodyPage(false); });
    connect(banner_, &BannerView::primaryActionClicked, this, &MessageLayer::bannerActionClicked);
    connect(extensionIcon_, &QToolButton::clicked, this, &MessageLayer::extensionIconClicked);
}

void MessageLayer::present(const MailMessage& message,
                           const std::optional<mailkit::DecodedMessageBanner>& banner,
                           bool extensionIcon, bool remoteContentAllowed) {
    // The blank goes on before anything of the new message shows, so that no paint between the
    // two ever shows the new header over the page before.
    setBodyBlank(true);
    showHeader(message);
    extensionIcon_->setVisible(extensionIcon);
    banner_->present(banner);
    remoteContentBar_->hide();
    loadRemote_->setEnabled(true);
    body_->setRemoteContentAllowed(remoteContentAllowed);
    body_->showMessage(message);
    headerPage_ = body_->pagesGiven();
}

void MessageLayer::clear() {
    setBodyBlank(true);
    showHeader(std::nullopt);
    extensionIcon_->hide();
    banner_->present(std::nullopt);
    remoteContentBar_->hide();
    body_->setRemoteContentAllowed(false);
    body_->clear();
    headerPage_ = body_->pagesGiven();
}

void MessageLayer::showOnlyHeader(const std::optional<MailMessage>& message) {
    setBodyBlank(true);
    // The body holds no page of this header: whatever it holds stays under the blank, wanted no
    // more.
    headerPage_ = 0;
    body_->letPageRest();
    showHeader(message);
    extensionIcon_->hide();
    banner_->present(std::nullopt);
    remoteContentBar_->hide();
}

void MessageLayer::onBodyPage(bool painted) {
    if (headerPage_ == 0 || body_->pagesGiven() != headerPage_) return;
    if (painted) setBodyBlank(false);
    emit bodyReady(painted);
}

void MessageLayer::takeFocus() {
    if (isBodyBlank()) {
        blank_->setFocus();
    } else {
        body_->setFocus();
    }
}

bool MessageLayer::isBodyBlank() const {
    return !blank_->isHidden();
}

void MessageLayer::showHeader(const std::optional<MailMessage>& message) {
    if (!message) {
        subject_->setFullText(QString());
        from_->setFullText(QString());
        to_->setFullText(QString());
        date_->setFullText(QString());
        return;
    }
    subject_->setFullText(message->subject.isEmpty() ? tr("(No Subject)") : message->subject);
    from_->setFullText(message->from);
    to_->setFullText(message->to.isEmpty() ? QString() : tr("To: %1").arg(message->to));
    date_->setFullText(message->date.isValid() ? shownDate(message->date, QLocale::ShortFormat)
                                               : message->dateText);
}

void MessageLayer::setBodyBlank(bool blank) {
    if (blank == isBodyBlank()) return;
    const bool focusWithin = isAncestorOf(QApplication::focusWidget());
    if (blank) {
        blank_->setGeometry(body_->geometry());
        blank_->raise();
        blank_->show();
        // The keyboard focus the body had stays in the layer, on the blank, so that no key
        // reaches the page beneath; the body, disabled, takes no focus, keys, clicks or menu, and
        // what was selected on its page is let go, so nothing hidden can be copied.
        if (focusWithin) blank_->setFocus();
        body_->setEnabled(false);
        body_->page()->triggerAction(QWebEnginePage::Unselect);
        return;
    }
    body_->setEnabled(true);
    blank_->hide();
    if (focusWithin) body_->setFocus();
}

bool MessageLayer::eventFilter(QObject* watched, QEvent* event) {
    // The blank follows the body wherever the header's height moves it.
    if (watched == body_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        blank_->setGeometry(body_->geometry());
    }
    if (watched == remoteNote_ && event->type() == QEvent::Resize)
        remoteNote_->setMinimumHeight(remoteNote_->heightForWidth(remoteNote_->width()));
    return QWidget::eventFilter(watched, event);
}

}  // namespace tolvane::mail_client
