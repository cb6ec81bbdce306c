#pragma once

#include <vector>

class QWidget;

namespace tolvane {

// What the mouse wheel may do to a control whose value it would change (a picker, a spin box, a
// slider, a tab bar): the control takes the wheel only while it holds a focus the user gave it
// (a click, Tab, a shortcut; not the focus a window hands its first control as it comes to the
// front) or while its list is open. Otherwise the wheel goes on to the scrolling area
// around it, so scrolling a window past a control never changes a choice; and the wheel itself
// never gives such a control the focus. Every such control of every screen follows this rule.
namespace WheelPolicy {

// Whether the wheel changes the value of `widget` when it reaches it. Scroll bars only scroll and
// do not count.
bool changesWithWheel(const QWidget* widget);

// Puts `control` under the rule; a second call changes nothing. A focus the control already holds
// counts as given by the user only once it is given again.
void follow(QWidget* control);
// Whether `control` is under the rule (and its focus policy was not given the wheel again since).
bool follows(const QWidget* control);

// The controls in `root` (itself included) that the wheel changes and that are not under the
// rule: a screen that made one another way than through the picker type.
std::vector<QWidget*> controlsOutsideTheRule(QWidget* root);

}  // namespace WheelPolicy
}  // namespace tolvane
