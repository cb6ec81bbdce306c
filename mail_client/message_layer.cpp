#include "mail_client/message_layer.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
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

    // The blank is the layer's own, not a page given to the engine: the engine may keep the page
    // before on screen a while for a new page that draws nothing.
    blank_->setObjectName(QStringLiteral("messageBodyBlank"));
    blank_->setAutoFillBackground(true);
    QPalette white = blank_->palette();
    white.setColor(QPalette::Window, Qt::white);  // the engine's empty page
    blank_->setPalette(white);
    blank_->hide();
    body_->installEventFilter(this);

    connect(body_, &MessageWebView::remoteContentBlocked, remoteContentBar_, &QWidget::show);
    connect(loadRemote, &QPushButton::clicked, this, [this] {
        remoteContentBar_->hide();
        body_->loadRemoteContent();
        emit remoteContentLoaded();
    });
    connect(banner_, &BannerView::primaryActionClicked, this, &MessageLayer::bannerActionClicked);
    connect(extensionIcon_, &QToolButton::clicked, this, &MessageLayer::extensionIconClicked);
}

void MessageLayer::present(const MailMessage& message,
                           const std::optional<mailkit::DecodedMessageBanner>& banner,
                           bool extensionIcon, bool remoteContentAllowed) {
    showHeader(message);
    extensionIcon_->setVisible(extensionIcon);
    banner_->present(banner);
    remoteContentBar_->hide();
    setBodyBlank(true);
    body_->setRemoteContentAllowed(remoteContentAllowed);
    body_->showMessage(message);
}

void MessageLayer::clear() {
    showHeader(std::nullopt);
    extensionIcon_->hide();
    banner_->present(std::nullopt);
    remoteContentBar_->hide();
    setBodyBlank(true);
    body_->setRemoteContentAllowed(false);
    body_->clear();
}

void MessageLayer::showOnlyHeader(const std::optional<MailMessage>& message) {
    showHeader(message);
    extensionIcon_->hide();
    banner_->present(std::nullopt);
    remoteContentBar_->hide();
    setBodyBlank(true);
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
    if (blank) {
        blank_->setGeometry(body_->geometry());
        blank_->raise();
    }
    blank_->setVisible(blank);
}

bool MessageLayer::eventFilter(QObject* watched, QEvent* event) {
    // The blank follows the body wherever the header's height moves it.
    if (watched == body_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) {
        blank_->setGeometry(body_->geometry());
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tolvane::mail_client
