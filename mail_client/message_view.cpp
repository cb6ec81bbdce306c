#include "mail_client/message_view.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "mail_client/banner_view.h"
#include "mail_client/elided_label.h"
#include "mail_client/extension_icon.h"
#include "mail_client/message_web_view.h"
#include "mail_client/shown_date.h"
#include "mail_client/shown_header.h"

namespace tolvane::mail_client {
namespace {

// The narrowest the pane gets: what its banner and its remote-content bar need at least. The
// pane never asks for more, whatever the message holds, so the list keeps the width it was given.
constexpr int kMinimumPaneWidth = 360;
// How long the message before stays while the extension is asked about the next one: about what
// an answer already at hand takes; a longer wait shows the next one's header, its body blank.
constexpr int kPendingHoldMs = 500;
// How long the pane shows the message before while the reader keeps stepping faster than the
// engine draws; then the header follows the list again, over a blank body.
constexpr int kPictureHoldMs = 1000;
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

MessageView::MessageView(QWidget* parent)
    : QWidget(parent),
      subject_(makeLabel<QLabel>("subjectLabel", this)),
      from_(makeLabel<ElidedLabel>("fromLabel", this)),
      to_(makeLabel<ElidedLabel>("toLabel", this)),
      date_(makeLabel<ElidedLabel>("dateLabel", this)),
      extensionIcon_(new QToolButton(this)),
      banner_(new BannerView(this)),
      remoteContentBar_(new QFrame(this)),
      body_(new MessageWebView(nullptr, this)),
      cover_(new QLabel(this)),
      pendingHold_(new QTimer(this)),
      pictureHold_(new QTimer(this)) {
    QFont subjectFont = subject_->font();
    subjectFont.setPointSizeF(subjectFont.pointSizeF() * 1.25);
    subjectFont.setBold(true);
    subject_->setFont(subjectFont);
    subject_->setWordWrap(true);
    // A word longer than the pane is cut rather than widening it.
    subject_->setMinimumWidth(1);
    for (QLabel* label : {from_, to_, date_}) label->setStyleSheet(QStringLiteral("color: #555;"));
    date_->setMinimumShownWidth(wholeDateWidth(date_->fontMetrics()));
    setMinimumWidth(kMinimumPaneWidth);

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
    auto* loadRemote = new QPushButton(tr("Load Remote Content"), remoteContentBar_);
    loadRemote->setObjectName(QStringLiteral("loadRemoteContentButton"));
    auto* remoteLayout = new QHBoxLayout(remoteContentBar_);
    remoteLayout->setContentsMargins(0, 4, 0, 4);
    remoteLayout->addWidget(remoteNote, 1);
    remoteLayout->addWidget(loadRemote);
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

    cover_->setObjectName(QStringLiteral("messagePaneCover"));
    cover_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    cover_->setAutoFillBackground(true);
    QPalette blank = cover_->palette();
    blank.setColor(QPalette::Window, Qt::white);  // the engine's empty page
    cover_->setPalette(blank);
    cover_->hide();
    connect(body_, &MessageWebView::pageDrawn, this, &MessageView::uncoverOnceDrawn);
    pictureHold_->setSingleShot(true);
    pictureHold_->setInterval(kPictureHoldMs);
    connect(pictureHold_, &QTimer::timeout, this, &MessageView::coverOnlyTheBody);
    pendingHold_->setSingleShot(true);
    pendingHold_->setInterval(kPendingHoldMs);
    // The extension takes longer: the header tells which message it is working on, over a blank
    // body. The blank is the cover's own, not a page given to the engine: the engine may keep the
    // page before on screen a while for a new page that draws nothing, and its drawing of the
    // next page is what takes the cover away.
    connect(pendingHold_, &QTimer::timeout, this, &MessageView::coverOnlyTheBody);

    connect(body_, &MessageWebView::remoteContentBlocked, remoteContentBar_, &QWidget::show);
    connect(loadRemote, &QPushButton::clicked, this, [this] {
        remoteContentBar_->hide();
        body_->loadRemoteContent();
    });

    connect(banner_, &BannerView::primaryActionClicked, this, &MessageView::bannerActionClicked);
    connect(extensionIcon_, &QToolButton::clicked, this, &MessageView::extensionIconClicked);
}

void MessageView::showHeader(const MailMessage& message) {
    // The subject wraps: bounded, as the other lines are, with the rest in its tooltip.
    const QString subject = message.subject.isEmpty() ? tr("(No Subject)") : message.subject;
    subject_->setText(shownHeaderLine(subject));
    subject_->setToolTip(isCutForShowing(subject) ? headerToolTip(subject) : QString());
    from_->setFullText(message.from);
    to_->setFullText(message.to.isEmpty() ? QString() : tr("To: %1").arg(message.to));
    date_->setFullText(message.date.isValid() ? shownDate(message.date, QLocale::ShortFormat)
                                              : message.dateText);
}

void MessageView::showPending(const MailMessage& arrived) {
    showHeader(arrived);
    banner_->present(std::nullopt);
    extensionIcon_->hide();
    remoteContentBar_->hide();
    // Under the cover the body of the message before stays until the answer or the end of the
    // hold; without it (the same message decoded again) the body is blank at once, as it may
    // yet change under the reader.
    if (isCovered()) {
        pendingHold_->start();
    } else {
        body_->clear();
    }
}

void MessageView::present(const DecodeOutcome& outcome) {
    pendingHold_->stop();
    const MailMessage message = MailMessage::parse(outcome.shownBytes);
    showHeader(message);
    banner_->present(outcome.banner);
    extensionIcon_->setVisible(outcome.context.has_value());
    remoteContentBar_->hide();
    body_->showMessage(message);
}

void MessageView::clear() {
    pendingHold_->stop();
    coverWithPicture();
    showHeader(MailMessage{});
    subject_->clear();
    banner_->present(std::nullopt);
    extensionIcon_->hide();
    remoteContentBar_->hide();
    body_->forgetRemoteContentChoice();
    body_->clear();
}

void MessageView::beginOtherMessage() {
    body_->forgetRemoteContentChoice();
    // The new header is set at once, under a picture of the message before: the engine keeps
    // drawing the old page until it has the new one, and the two never show together.
    coverWithPicture();
}

bool MessageView::isCovered() const {
    return !cover_->isHidden();
}

void MessageView::coverWithPicture() {
    // Only a page given from now on goes with the header set next.
    coveredAt_ = body_->pagesGiven();
    // A cover already up shows the last message that was whole on screen; what lies under it
    // now may be one message's header over another's body.
    if (isCovered()) return;
    cover_->setPixmap(onScreen());
    cover_->setGeometry(rect());
    cover_->show();
    cover_->raise();
    pictureHold_->start();
}

QPixmap MessageView::onScreen() const {
    // Read from the window as it was last drawn, never by drawing the pane anew: drawing the
    // engine's surface outside its turn stops the engine from drawing the frames that follow.
    QWidget* top = window();
    QScreen* screen = top->screen();
    if (!screen || !top->isVisible()) return QPixmap();
    const QPoint at = mapTo(top, QPoint(0, 0));
    return screen->grabWindow(top->winId(), at.x(), at.y(), width(), height());
}

void MessageView::uncoverOnceDrawn() {
    if (!isCovered() || body_->pagesGiven() <= coveredAt_) return;
    cover_->hide();
    cover_->setPixmap(QPixmap());
    pictureHold_->stop();
}

void MessageView::coverOnlyTheBody() {
    if (!isCovered()) return;
    cover_->setPixmap(QPixmap());
    cover_->setGeometry(body_->geometry());
}

void MessageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    cover_->setGeometry(cover_->pixmap().isNull() ? body_->geometry() : rect());
}

}  // namespace tolvane::mail_client
