#pragma once

// The mouse wheel as the desktop turns it, for the screen tests of any Qt folder. Header-only:
//
//     test_support::turnWheel(*widget, -1);    // one notch towards the user, over its middle
//     test_support::turnWheelOverEveryWidget(window, [&](const std::string& where) { ... });
//
// The event goes where the desktop's does: to the widget under the pointer, then to the widgets
// around it while none takes it, and the widget whose focus policy takes the wheel gets the focus
// first.
#include <QtTest/qtestspontaneevent.h>
#include <QApplication>
#include <QPoint>
#include <QPointer>
#include <QRegion>
#include <QScrollArea>
#include <QWheelEvent>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

namespace tolvane::test_support {

// One wheel notch is 120 eighths of a degree.
constexpr int kWheelNotch = 120;

// Turns the wheel by `notches` (positive: away from the user, which scrolls up) with the pointer
// at `at` in `widget` (its middle when not given). Each notch is its own event, as a mouse's wheel
// sends them.
inline void turnWheel(QWidget& widget, int notches, QPoint at = QPoint(-1, -1)) {
    QWidget* window = widget.window();
    const QPoint inWidget = at == QPoint(-1, -1) ? widget.rect().center() : at;
    for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) {
        // Found again for each notch: the previous one may have scrolled another widget there.
        const QPoint inWindow = widget.mapTo(window, inWidget);
        QWidget* under = window->childAt(inWindow);
        if (!under) under = window;
        const QPoint local = under->mapFrom(window, inWindow);
        QWheelEvent event(local, under->mapToGlobal(local), QPoint(),
                          QPoint(0, notches < 0 ? -kWheelNotch : kWheelNotch), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        // As the desktop's: handed on to the parents while not taken, and giving the focus.
        QSpontaneKeyEvent::setSpontaneous(&event);
        QApplication::instance()->notify(under, &event);
    }
}

// The widgets shown in `window` (scrolled into view or not), in the order of the widget tree.
inline std::vector<QPointer<QWidget>> shownWidgets(QWidget& window) {
    std::vector<QPointer<QWidget>> found;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isWindow() && widget->isVisible()) found.emplace_back(widget);
    }
    return found;
}

// Scrolls every scrolling area around `widget` until it shows it, as a user does before pointing
// at it.
inline void scrollIntoView(QWidget& widget) {
    for (QWidget* above = widget.parentWidget(); above && !above->isWindow();
         above = above->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(above)) area->ensureWidgetVisible(&widget);
    }
}

// Turns the wheel one notch towards the user and then one away over every widget shown in
// `window`, each first scrolled into view (earlier notches scroll too), and calls
// `after` with a description of each notch once it is delivered. Widgets hidden or gone in the
// meantime are passed over.
inline void turnWheelOverEveryWidget(QWidget& window,
                                     const std::function<void(const std::string& where)>& after) {
    for (int notch : {-1, 1}) {
        for (const QPointer<QWidget>& widget : shownWidgets(window)) {
            if (!widget || !widget->isVisible()) continue;
            scrollIntoView(*widget);
            const QRect shown = widget->visibleRegion().boundingRect();
            if (shown.isEmpty()) continue;
            std::string where = std::string(notch < 0 ? "down" : "up") + " over " +
                                widget->metaObject()->className();
            if (!widget->objectName().isEmpty())
                where += " '" + widget->objectName().toStdString() + "'";
            turnWheel(*widget, notch, shown.center());
            after(where);
        }
    }
}

}  // namespace tolvane::test_support
