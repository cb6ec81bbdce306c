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
#include "mail_client/message_web_view.h"
#include "mail_client/shown_date.h"
#include "mail_client/shown_header.h"

namespace tolvane::mail_client {
namespace {

// The width of the widest date the header writes, with room around it: a date up to this wide is
// never shortened, a longer one (an unparsed header) is.
int wholeDateWidth(const QFontMetrics& metrics) {
    return widestShownDateWidth(metrics, QLocale::ShortFormat) +
           metrics.horizontalAdvance(QStringLiteral("  "));
}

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
      subject_(makeLabel<QLabel>("subjectLabel", this)),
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
    subject_->setWordWrap(true);
    // A word longer than the pane is cut rather than widening it.
    subject_->setMinimumWidth(1);
    for (QLabel* label : {from_, to_, date_}) label->setStyleSheet(QStringLiteral("color: #555;"));
    date_->setMinimumShownWidth(wholeDateWidth(date_->fontMetrics()));

    extensionIcon_->setObjectName(QStringLiteral("extensionIconButton"));
    extensionIcon_->setIcon(extensionIconImage());
    extensionIcon_->setIconSize(QSize(20, 20));
    extensionIcon_->setAutoRaise(true);
    extensionIcon_->setToolTip(tr("Extension"));
    extensionIcon_->hide();

    body_->setObjectName(QStringLiteral("messageBody"));

    remoteContentBar_->setObjectName(QStringLiteral("remoteContentBar"));
    auto* remoteNote =
        new QLabel(tr("Remote content in this message is not shown."), remoteContentBar_);
    remoteNote->setWordWrap(true);
    remoteNote->setMinimumWidth(1);
    loadRemote_->setObjectName(QStringLiteral("loadRemoteContentButton"));
    auto* remoteLayout = new QHBoxLayout(remoteContentBar_);
    remoteLayout->setContentsMargins(0, 4, 0, 4);
    remoteLayout->addWidget(remoteNote, 1);
    remoteLayout->addWidget(loadRemote_);
    remoteContentBar_->hide();

    // Each line of the header shares its width only with what stands on it: the sender with the
    // date, the recipients with the extension's icon.
    // No stretch factors: a line too narrow for both shortens them evenly (the date down to its
    // whole length), and a wide one gives the sender and the recipients the room left over.
    from_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    to_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* senderLine = new QHBoxLayout;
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
    // The body holds no page of this header: whatever it holds stays under the blank.
    headerPage_ = 0;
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
        subject_->clear();
        subject_->setToolTip(QString());
        from_->setFullText(QString());
        to_->setFullText(QString());
        date_->setFullText(QString());
        return;
    }
    // The subject wraps: bounded, as the other lines are, with the rest in its tooltip.
    const QString subject = message->subject.isEmpty() ? tr("(No Subject)") : message->subject;
    subject_->setText(shownHeaderLine(subject));
    subject_->setToolTip(isCutForShowing(subject) ? headerToolTip(subject) : QString());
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
    return QWidget::eventFilter(watched, event);
}

}  // namespace tolvane::mail_client
