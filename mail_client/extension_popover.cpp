/*
 * show() wraps a view in a frameless window, places it under the anchor within the screen's left
 * and right edges, then shows and activates it. The constructor fixes the view's size first,
 * because the placing needs the final width. Closing destroys the popover and the view with it, so
 * pointers to either end there.
 */
#include "mail_client/extension_popover.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

#include "mail_client/popover_dismissal.h"

namespace tolvane::mail_client {

ExtensionPopover::ExtensionPopover(std::unique_ptr<mailkit::ExtensionViewController> controller,
                                   QWidget* parent)
    : QFrame(parent, Qt::Tool | Qt::FramelessWindowHint), controller_(controller.release()) {
    setObjectName(QStringLiteral("extensionPopover"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameShape(QFrame::StyledPanel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    controller_->loadViewIfNeeded();
    controller_->setParent(this);
    layout->addWidget(controller_);
    QSize size = controller_->preferredContentSize();
    // A width or height of zero or less counts as no preference: a size hint of 150x90 then gives
    // 200x90.
    if (size.isEmpty()) size = controller_->sizeHint().expandedTo(QSize(200, 80));
    // Whatever the extension asks for, the popover fits on the screen.
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        size = size.boundedTo(screen->availableGeometry().size() - QSize(16, 16));
    }
    controller_->setFixedSize(size);
    adjustSize();
}

ExtensionPopover* ExtensionPopover::show(
    std::unique_ptr<mailkit::ExtensionViewController> controller, QWidget* anchor) {
    if (!controller) return nullptr;
    auto* popover =
        new ExtensionPopover(std::move(controller), anchor ? anchor->window() : nullptr);
    QPoint position = anchor ? anchor->mapToGlobal(QPoint(0, anchor->height())) : QPoint();
    if (anchor) {
        if (const QScreen* screen = anchor->screen()) {
            const QRect available = screen->availableGeometry();
            // On a screen from 0 to 1919, a popover 300 wide under an anchor at 1800 moves to
            // 1619. The left edge is applied last, so it wins when both cannot hold.
            position.setX(std::min(position.x(), available.right() - popover->width()));
            position.setX(std::max(position.x(), available.left()));
        }
    }
    popover->move(position);
    new PopoverDismissal(popover, anchor);
    // The static show() hides the inherited one, hence the qualified call.
    popover->QWidget::show();
    popover->raise();
    popover->activateWindow();
    return popover;
}

void ExtensionPopover::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Cancel)) {
        event->accept();
        close();
        return;
    }
    QFrame::keyPressEvent(event);
}

}  // namespace tolvane::mail_client
