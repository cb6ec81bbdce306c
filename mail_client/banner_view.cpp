/*
 * Builds the child widgets once and refills them for each banner passed to present; a click on the
 * button goes out as primaryActionClicked, while the close control is handled here.
 */
#include "mail_client/banner_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace tolvane::mail_client {

BannerView::BannerView(QWidget* parent)
    : QFrame(parent),
      title_(new QLabel(this)),
      button_(new QPushButton(this)),
      close_(new QToolButton(this)) {
    setObjectName(QStringLiteral("banner"));
    setFrameShape(QFrame::StyledPanel);
    // The selector matches the object name set above, so the border and background stay off the
    // child widgets.
    setStyleSheet(QStringLiteral(
        "#banner { background: #eef3fb; border: 1px solid #c9d6ea; border-radius: 6px; }"));
    title_->setObjectName(QStringLiteral("bannerTitle"));
    title_->setWordWrap(true);
    // The title wraps to the pane's width; a word longer than that is cut, not the pane widened.
    title_->setMinimumWidth(1);
    // Left to guess the format, the label would render a title that looks like HTML as rich text.
    title_->setTextFormat(Qt::PlainText);
    button_->setObjectName(QStringLiteral("bannerButton"));
    close_->setObjectName(QStringLiteral("bannerCloseButton"));
    close_->setText(QStringLiteral("×"));
    close_->setToolTip(tr("Hide"));
    close_->setAutoRaise(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 6, 6);
    layout->addWidget(title_, 1);
    layout->addWidget(button_);
    layout->addWidget(close_);
    connect(button_, &QPushButton::clicked, this, &BannerView::primaryActionClicked);
    // Closing records nothing, so the next present with a banner shows the view again.
    connect(close_, &QToolButton::clicked, this, &QWidget::hide);
    // An explicit hide keeps the empty banner from appearing when its parent is shown.
    hide();
}

void BannerView::present(const std::optional<mailkit::DecodedMessageBanner>& banner) {
    if (!banner) {
        hide();
        return;
    }
    title_->setText(QString::fromStdString(banner->title));
    button_->setText(QString::fromStdString(banner->primaryActionTitle));
    button_->setVisible(!banner->primaryActionTitle.empty());
    close_->setVisible(banner->dismissable);
    show();
}

}  // namespace tolvane::mail_client
