/*
 * Sorts the application's top-level widgets into windows, panels and main-window candidates, and
 * remembers the order in which they appeared. Both marks are dynamic properties on the widget
 * itself, so they go with it and no table needs clearing. noteShown() writes the number that
 * applicationWindows() sorts by.
 */
#include "platform/appkit/window_kinds.h"

#include <QApplication>
#include <QVariant>
#include <QWidget>
#include <algorithm>

namespace tolvane::WindowKinds {

namespace {

constexpr const char* kPanelProperty = "tolvane.panel";
constexpr const char* kOrderProperty = "tolvane.shownOrder";
qulonglong nextOrder = 1;

bool isApplicationWindow(const QWidget* widget) {
    if (!widget || !widget->isWindow() || !widget->isVisible()) return false;
    switch (widget->windowType()) {
        case Qt::Popup:
        case Qt::ToolTip:
        case Qt::SplashScreen:
        case Qt::Desktop:
            return false;
        default:
            return true;
    }
}

}  // namespace

void markAsPanel(QWidget* window) {
    if (window) window->setProperty(kPanelProperty, true);
}

bool isPanel(const QWidget* window) {
    if (!window) return false;
    return window->windowType() == Qt::Tool || window->property(kPanelProperty).toBool();
}

bool canBecomeMain(const QWidget* window) {
    return isApplicationWindow(window) && !isPanel(window) && window->windowType() == Qt::Window;
}

std::vector<QWidget*> applicationWindows() {
    std::vector<QWidget*> windows;
    if (!qApp) return windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (isApplicationWindow(widget)) windows.push_back(widget);
    }
    // A window that noteShown() has not seen reads as 0 and comes before the numbered ones, which
    // start at 1.
    std::stable_sort(windows.begin(), windows.end(), [](QWidget* a, QWidget* b) {
        return a->property(kOrderProperty).toULongLong() <
               b->property(kOrderProperty).toULongLong();
    });
    return windows;
}

void noteShown(QWidget* window) {
    if (!window || !window->isWindow()) return;
    // A window hidden and shown again keeps its first number: numbered 1, it stays ahead of number
    // 2.
    if (window->property(kOrderProperty).isValid()) return;
    window->setProperty(kOrderProperty, nextOrder++);
}

}  // namespace tolvane::WindowKinds
