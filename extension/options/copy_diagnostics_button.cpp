#include "extension/options/copy_diagnostics_button.h"

#include <algorithm>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QMouseEvent>

#include "extension/options/options_texts.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/required.h"

namespace tolvane {

namespace {

QString catalogue(const char* key) {
    return QString::fromStdString(OptionsTexts::localized(key));
}

}  // namespace

CopyDiagnosticsButton::CopyDiagnosticsButton(std::function<bool()> copy,
                                             std::function<void()> showDetails,
                                             std::shared_ptr<Clock> clock, QWidget* parent)
    : QPushButton(parent),
      copy_(std::move(copy)),
      showDetails_(std::move(showDetails)),
      clock_(required(std::move(clock), "CopyDiagnosticsButton clock")) {
    setFlat(true);
    setAutoDefault(false);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        QStringLiteral("QPushButton { color: palette(link); border: none; padding: 2px; "
                       "text-align: left; }"));
    setToolTip(catalogue(
        //: Options popup: tooltip of the Copy Diagnostics button; names the modifier key that shows
        //: the details.
        QT_TRANSLATE_NOOP(
            "OptionsTexts",
            "Copy technical details about this email, for a support request. Option-click to view "
            "them.")));
    //: Options popup: button that copies technical details for a support request.
    setText(catalogue(QT_TRANSLATE_NOOP("OptionsTexts", "Copy Diagnostics")));
    const QFontMetrics metrics(font());
    const int widest = std::max(
        metrics.horizontalAdvance(catalogue(QT_TRANSLATE_NOOP("OptionsTexts", "Copy Diagnostics"))),
        //: Options popup: the Copy Diagnostics button's text for a moment
        //: after copying.
        metrics.horizontalAdvance(catalogue(QT_TRANSLATE_NOOP("OptionsTexts", "Copied"))));
    setFixedWidth(widest + 8);
    connect(this, &QPushButton::clicked, this, [this] { activated(); });
}

CopyDiagnosticsButton::~CopyDiagnosticsButton() {
    liveness_.end();
}

void CopyDiagnosticsButton::mousePressEvent(QMouseEvent* event) {
    clickModifiers_ = event->modifiers();
    QPushButton::mousePressEvent(event);
}

void CopyDiagnosticsButton::mouseReleaseEvent(QMouseEvent* event) {
    clickModifiers_ = event->modifiers() | clickModifiers_.value_or(Qt::NoModifier);
    QPushButton::mouseReleaseEvent(event);
    clickModifiers_.reset();
}

void CopyDiagnosticsButton::activated() {
    const Qt::KeyboardModifiers modifiers =
        clickModifiers_.value_or(QGuiApplication::keyboardModifiers());
    if (modifiers.testFlag(Qt::AltModifier)) {
        if (showDetails_) showDetails_();
        return;
    }
    // A clipboard that did not take the text must not be reported as holding it.
    if (!copy_ || !copy_()) return;
    setCopied(true);
    // Each click schedules its own reset; an earlier one is not cancelled.
    auto reset = liveness_.guard([this] { setCopied(false); });
    auto queue = MainQueue::queue();
    clock_->schedule(clock_->monotonicNow() + secondsToMonotonic(copiedSeconds),
                     [reset, queue] { queue->async(reset); });
}

void CopyDiagnosticsButton::setCopied(bool copied) {
    copied_ = copied;
    setText(catalogue(copied ? "Copied" : "Copy Diagnostics"));
}

}  // namespace tolvane
