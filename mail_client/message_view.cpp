#include "mail_client/message_view.h"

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

namespace tolvane::mail_client {
namespace {

// The narrowest the pane gets: what its banner and its remote-content bar need at least. The
// pane never asks for more, whatever the message holds, so the list keeps the width it was given.
constexpr int kMinimumPaneWidth = 360;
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
      body_(new MessageWebView(nullptr, this)) {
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

    connect(body_, &MessageWebView::remoteContentBlocked, remoteContentBar_, &QWidget::show);
    connect(loadRemote, &QPushButton::clicked, this, [this] {
        remoteContentBar_->hide();
        body_->loadRemoteContent();
    });

    connect(banner_, &BannerView::primaryActionClicked, this, &MessageView::bannerActionClicked);
    connect(extensionIcon_, &QToolButton::clicked, this, &MessageView::extensionIconClicked);
}

void MessageView::showHeader(const MailMessage& message) {
    subject_->setText(message.subject.isEmpty() ? tr("(No Subject)") : message.subject);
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
    body_->clear();
    // Blank until the answer's page is in: a body that may yet change under the reader stays
    // covered, as the page of another message does.
    body_->hideUntilNextDocument();
}

void MessageView::present(const DecodeOutcome& outcome) {
    const MailMessage message = MailMessage::parse(outcome.shownBytes);
    showHeader(message);
    banner_->present(outcome.banner);
    extensionIcon_->setVisible(outcome.context.has_value());
    remoteContentBar_->hide();
    body_->showMessage(message);
}

void MessageView::clear() {
    body_->hideUntilNextDocument();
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
    // The new header shows at once; the old body must not stay under it until the engine has
    // the new page.
    body_->hideUntilNextDocument();
}

}  // namespace tolvane::mail_client
