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
