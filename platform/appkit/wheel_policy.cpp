#include "platform/appkit/wheel_policy.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QScrollBar>
#include <QTabBar>
#include <QWidget>

namespace tolvane::WheelPolicy {

namespace {

// One per control, its child: it goes with the control. It follows whether the focus the control
// holds is one the user gave it: a click, Tab or a shortcut. The focus a window hands its first
// control when it comes to the front, or code gives, is not.
class WheelFilter final : public QObject {
  public:
    explicit WheelFilter(QObject* control) : QObject(control) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::FocusIn:
                if (givenByUser(static_cast<QFocusEvent*>(event)->reason())) userFocus_ = true;
                return false;
            case QEvent::FocusOut:
                // Another window coming to the front, or the control's own list opening (which
                // takes the focus into the list as well), leaves the focus the user gave where it
                // is.
                if (!kept(static_cast<QFocusEvent*>(event)->reason()) &&
                    !QApplication::activePopupWidget())
                    userFocus_ = false;
                return false;
            case QEvent::Wheel:
                // An open list is a popup of its own: the wheel scrolls it and never reaches here.
                if (userFocus_ && static_cast<QWidget*>(watched)->hasFocus()) return false;
                // Not taken: the application hands the event on to the widgets around the
                // control, up to the scrolling area.
                event->ignore();
                return true;
            default:
                return false;
        }
    }

  private:
    static bool givenByUser(Qt::FocusReason reason) {
        return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
               reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
    }
    static bool kept(Qt::FocusReason reason) {
        return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
    }

    bool userFocus_ = false;
};

const WheelFilter* filterOf(const QWidget* control) {
    for (const QObject* child : control->children()) {
        if (const auto* filter = dynamic_cast<const WheelFilter*>(child)) return filter;
    }
    return nullptr;
}

// The one focus policy that takes the focus from the wheel.
bool focusedByWheel(const QWidget* control) {
    return control->focusPolicy() == Qt::WheelFocus;
}

}  // namespace

bool changesWithWheel(const QWidget* widget) {
    if (!widget) return false;
    if (qobject_cast<const QScrollBar*>(widget)) return false;
    return qobject_cast<const QComboBox*>(widget) ||
           qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QTabBar*>(widget);
}

void follow(QWidget* control) {
    if (!control) return;
    // Focus from a click or Tab only: a wheel turned over the control must not make it the one
    // that takes the wheel.
    if (focusedByWheel(control)) control->setFocusPolicy(Qt::StrongFocus);
    if (filterOf(control)) return;
    control->installEventFilter(new WheelFilter(control));
}

bool follows(const QWidget* control) {
    return control && filterOf(control) && !focusedByWheel(control);
}

std::vector<QWidget*> controlsOutsideTheRule(QWidget* root) {
    std::vector<QWidget*> outside;
    if (!root) return outside;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (changesWithWheel(widget) && !follows(widget)) outside.push_back(widget);
    }
    return outside;
}

}  // namespace tolvane::WheelPolicy
