#pragma once

// What a user would see wrong in a laid-out window, for the screen tests of any Qt folder.
// Header-only:
//
//     window.resize(size);  window.show();  (let the layouts run)
//     EXPECT_EQ(test_support::layoutFaults(window), std::vector<std::string>{});
//     EXPECT_EQ(test_support::richTextLabels(window), std::vector<std::string>{});
//
// Each fault is one line naming the widgets by class and object name, so a failing test says
// which part of the screen is wrong.
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QLabel>
#include <QRect>
#include <QTextDocument>
#include <QWidget>
#include <string>
#include <vector>

namespace tolvane::test_support {

namespace layout_check_detail {

inline std::string nameOf(const QWidget& widget) {
    std::string name = widget.metaObject()->className();
    if (!widget.objectName().isEmpty()) name += " '" + widget.objectName().toStdString() + "'";
    if (const auto* label = qobject_cast<const QLabel*>(&widget); label && !label->text().isEmpty())
        name += " \"" + label->text().left(40).toStdString() + "\"";
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget);
        button && !button->text().isEmpty())
        name += " \"" + button->text().left(40).toStdString() + "\"";
    return name;
}

inline std::string rectText(const QRect& rect) {
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " +
           std::to_string(rect.width()) + "x" + std::to_string(rect.height());
}

// The widgets a user sees inside `parent`: shown, not windows of their own, not empty. A widget
// that lets the mouse through is a decoration laid over the others on purpose (a fade), not part
// of the layout.
inline std::vector<const QWidget*> shownChildren(const QWidget& parent) {
    std::vector<const QWidget*> shown;
    for (const QObject* object : parent.children()) {
        const auto* widget = qobject_cast<const QWidget*>(object);
        if (!widget || widget->isWindow() || widget->isHidden()) continue;
        if (widget->width() <= 0 || widget->height() <= 0) continue;
        shown.push_back(widget);
    }
    return shown;
}

// The content of a scrolling area is larger than its viewport by design.
inline bool scrollsItsChildren(const QWidget& widget) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget.parentWidget());
    return area && area->viewport() == &widget;
}

inline void collect(const QWidget& parent, std::vector<std::string>& faults) {
    const auto children = shownChildren(parent);
    for (size_t i = 0; i < children.size(); ++i) {
        const QWidget& child = *children[i];
        if (child.testAttribute(Qt::WA_TransparentForMouseEvents)) continue;
        if (!scrollsItsChildren(parent) && !parent.rect().contains(child.geometry())) {
            faults.push_back(nameOf(child) + " at " + rectText(child.geometry()) +
                             " is cut by its parent " + nameOf(parent) + " of " +
                             rectText(parent.rect()));
        }
        for (size_t j = i + 1; j < children.size(); ++j) {
            const QWidget& other = *children[j];
            if (other.testAttribute(Qt::WA_TransparentForMouseEvents)) continue;
            if (child.geometry().intersects(other.geometry())) {
                faults.push_back(nameOf(child) + " at " + rectText(child.geometry()) +
                                 " overlaps " + nameOf(other) + " at " +
                                 rectText(other.geometry()));
            }
        }
        if (const auto* label = qobject_cast<const QLabel*>(&child);
            label && !label->text().isEmpty()) {
            const int needed = label->heightForWidth(label->width());
            if (label->height() < needed) {
                faults.push_back(nameOf(child) + " is " + std::to_string(label->height()) +
                                 " high; its text needs " + std::to_string(needed) + " at " +
                                 std::to_string(label->width()) + " wide");
            }
            if (!label->wordWrap() && label->width() < label->minimumSizeHint().width()) {
                faults.push_back(nameOf(child) + " is " + std::to_string(label->width()) +
                                 " wide; its line needs " +
                                 std::to_string(label->minimumSizeHint().width()));
            }
        }
        if (const auto* button = qobject_cast<const QAbstractButton*>(&child)) {
            const QSize needed = button->minimumSizeHint();
            if (button->width() < needed.width() || button->height() < needed.height()) {
                faults.push_back(nameOf(child) + " is " + rectText(button->rect()) + "; it needs " +
                                 std::to_string(needed.width()) + "x" +
                                 std::to_string(needed.height()));
            }
        }
        collect(child, faults);
    }
}

}  // namespace layout_check_detail

// The faults of the shown part of `window` as it is laid out now: two shown sibling widgets that
// overlap, a widget reaching outside its parent (cut off; the content of a scrolling area
// excepted), a label lower than its text needs at its width (`heightForWidth`) or, on one line,
// narrower than its text, and a button smaller than its own minimum. Empty when the window lays
// out fully.
inline std::vector<std::string> layoutFaults(const QWidget& window) {
    std::vector<std::string> faults;
    layout_check_detail::collect(window, faults);
    return faults;
}

// Labels under `root`, shown or not, that would draw their text as rich text (HTML): a label that
// shows text from outside (an address, a name, a subject, an error) must show it as written.
// Feed the screens such text, then expect this to be empty.
inline std::vector<std::string> richTextLabels(const QWidget& root) {
    std::vector<std::string> labels;
    for (const QLabel* label : root.findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        const bool rich =
            label->textFormat() == Qt::RichText || label->textFormat() == Qt::MarkdownText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
        if (rich) labels.push_back(layout_check_detail::nameOf(*label));
    }
    return labels;
}

}  // namespace tolvane::test_support
