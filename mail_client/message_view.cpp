#include "mail_client/message_view.h"

#include <QApplication>
#include <QStackedLayout>
#include <QTimer>

#include "mail_client/message_layer.h"
#include "mail_client/message_web_view.h"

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
constexpr int kDrawHoldMs = 1000;
// How long the message on screen stays while the page drawing it again with its remote content
// has loaded but painted nothing: about the engine's own wait for a web font (text is not drawn
// until it comes, for up to three seconds). Then the reader sees what that page draws, if nothing
// a blank, and the bar goes.
constexpr int kRedrawHoldMs = 3000;

}  // namespace

MessageView::MessageView(QWidget* parent)
    : QWidget(parent),
      layers_(new QStackedLayout(this)),
      front_(new MessageLayer(this)),
      pendingHold_(new QTimer(this)),
      drawHold_(new QTimer(this)),
      redrawHold_(new QTimer(this)) {
    setMinimumWidth(kMinimumPaneWidth);
    // Both layers stay shown, so that the engine draws into the one beneath as into the one on
    // top; the current one is raised over the other.
    layers_->setStackingMode(QStackedLayout::StackAll);
    layers_->addWidget(front_);
    // Until a first body is drawn the pane is blank: the engine's surface shows nothing worth
    // seeing before its first frame.
    front_->showOnlyHeader(std::nullopt);
    follow(front_);
    drawHold_->setSingleShot(true);
    drawHold_->setInterval(kDrawHoldMs);
    connect(drawHold_, &QTimer::timeout, this, &MessageView::showOnlyHeader);
    pendingHold_->setSingleShot(true);
    pendingHold_->setInterval(kPendingHoldMs);
    connect(pendingHold_, &QTimer::timeout, this, &MessageView::showOnlyHeader);
    redrawHold_->setSingleShot(true);
    redrawHold_->setInterval(kRedrawHoldMs);
    connect(redrawHold_, &QTimer::timeout, this, [this] {
        if (awaitingRedraw_ && back_ && back_->body()->pagesGiven() == awaitedPage_)
            showBackLayer();
    });
}

void MessageView::follow(MessageLayer* layer) {
    connect(layer, &MessageLayer::bodyReady, this,
            [this, layer](bool painted) { onBodyReady(layer, painted); });
    // What the reader does on a message the pane is leaving is not taken for the message
    // selected.
    connect(layer, &MessageLayer::bannerActionClicked, this, [this, layer] {
        if (layer == front_ && !waiting_) emit bannerActionClicked();
    });
    connect(layer, &MessageLayer::extensionIconClicked, this, [this, layer] {
        if (layer == front_ && !waiting_) emit extensionIconClicked();
    });
    connect(layer, &MessageLayer::remoteContentAsked, this,
            [this, layer] { onRemoteContentAsked(layer); });
}

MessageLayer* MessageView::backLayer() {
    if (back_) return back_;
    back_ = new MessageLayer(this);
    back_->setEnabled(false);
    back_->showOnlyHeader(std::nullopt);
    follow(back_);
    layers_->insertWidget(0, back_);
    back_->show();
    // A new widget comes up over its siblings: the layer the reader sees goes back on top.
    front_->raise();
    return back_;
}

void MessageView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // The layer beneath, with the engine's page of its own, is made once the window has been
    // drawn, so that it holds up neither the window's first appearance nor the first message.
    if (!back_ && !backLayerComing_) {
        backLayerComing_ = true;
        QTimer::singleShot(0, this, [this] { backLayer(); });
    }
}

BannerView* MessageView::banner() const {
    return front_->banner();
}

QToolButton* MessageView::extensionIcon() const {
    return front_->extensionIcon();
}

MessageWebView* MessageView::body() const {
    return front_->body();
}

QFrame* MessageView::remoteContentBar() const {
    return front_->remoteContentBar();
}

void MessageView::beginOtherMessage() {
    remoteContentAllowed_ = false;
    leaving_ = true;
    // A page still on its way into the back layer is of a message no longer selected.
    awaitPage(0);
    startWaiting();
}

void MessageView::showPending(const MailMessage& arrived) {
    selected_ = arrived;
    awaitPage(0);
    startWaiting();
    if (front_->isBodyBlank()) {
        front_->showOnlyHeader(selected_);
    } else {
        pendingHold_->start();
    }
}

void MessageView::present(const DecodeOutcome& outcome) {
    pendingHold_->stop();
    const MailMessage message = MailMessage::parse(outcome.shownBytes);
    selected_ = message;
    presented_ = outcome;
    backLayer()->present(message, outcome.banner, outcome.context.has_value(),
                         remoteContentAllowed_);
    awaitPage(back_->body()->pagesGiven());
    startWaiting();
    if (front_->isBodyBlank()) front_->showOnlyHeader(selected_);
}

void MessageView::clear() {
    pendingHold_->stop();
    leaving_ = true;
    selected_.reset();
    presented_.reset();
    remoteContentAllowed_ = false;
    backLayer()->clear();
    awaitPage(back_->body()->pagesGiven());
    startWaiting();
    if (front_->isBodyBlank()) front_->showOnlyHeader(selected_);
}

void MessageView::awaitPage(quint64 page, bool redraw) {
    awaitedPage_ = page;
    awaitingRedraw_ = redraw;
    redrawHold_->stop();
}

void MessageView::startWaiting() {
    if (waiting_) return;
    waiting_ = true;
    if (!front_->isBodyBlank()) drawHold_->start();
}

void MessageView::onRemoteContentAsked(MessageLayer* layer) {
    if (layer != front_ || leaving_) return;
    remoteContentAllowed_ = true;
    // A decode of the message still on its way (a reload) is presented with it when it comes; a
    // page of it already given beneath without it is given again with it.
    if (!waiting_ || awaitedPage_ != 0) drawWithRemoteContent();
}

void MessageView::drawWithRemoteContent() {
    if (!presented_) return;
    remoteContentAllowed_ = true;
    // The reader goes on seeing the message, its bar pressed, until it is drawn again: the same
    // message, so it never gives way to a blank.
    backLayer()->present(MailMessage::parse(presented_->shownBytes), presented_->banner,
                         presented_->context.has_value(), true);
    awaitPage(back_->body()->pagesGiven(), true);
}

void MessageView::onBodyReady(MessageLayer* layer, bool painted) {
    if (layer != back_ || awaitedPage_ == 0 || layer->body()->pagesGiven() != awaitedPage_) return;
    // The message on screen drawn again with its remote content replaces it once painted: the
    // reader goes on seeing it rather than a blank while the new page is slow to paint (a busy
    // machine, a remote style that shows it late), for a while; a page that paints nothing (a
    // remote style that hides it all) then replaces it all the same. A page that paints nothing
    // replaces a blank at once.
    if (awaitingRedraw_ && !painted && !front_->isBodyBlank()) {
        redrawHold_->start();
        return;
    }
    showBackLayer();
}

void MessageView::showBackLayer() {
    // The header, the banner and the body of the message selected come up together, in one
    // paint of the window: the layer was laid out and drawn beneath the one it replaces. Its body
    // shows as a blank until the page paints, if it has not yet: the layer's own rule.
    const bool focusWithin = front_->isAncestorOf(QApplication::focusWidget());
    back_->setEnabled(true);
    layers_->setCurrentWidget(back_);
    std::swap(front_, back_);
    if (focusWithin) front_->takeFocus();
    // The layer beneath takes no keys and no focus: the reader cannot reach what is not shown.
    back_->setEnabled(false);
    awaitPage(0);
    waiting_ = false;
    leaving_ = false;
    pendingHold_->stop();
    drawHold_->stop();
    // The layer now beneath is drawn into next; nothing of it shows.
    back_->showOnlyHeader(std::nullopt);
    emit messageShown();
}

void MessageView::showOnlyHeader() {
    if (!waiting_) return;
    drawHold_->stop();
    front_->showOnlyHeader(selected_);
}

}  // namespace tolvane::mail_client
