#pragma once

#include <vector>

class QWidget;

namespace tolvane {

// What the application calls its windows. A window is a top-level widget that is shown (a closed or
// hidden one is no window of the application), not a menu, tool tip or splash screen. A panel is a
// floating helper window (a Qt::Tool window, or one marked with markAsPanel()); it never becomes
// the main window.
namespace WindowKinds {

void markAsPanel(QWidget* window);
bool isPanel(const QWidget* window);
// A shown, ordinary window (not a panel, dialog or popup) that can hold the application's content.
bool canBecomeMain(const QWidget* window);
// Every window of the application, in the order they were first shown.
std::vector<QWidget*> applicationWindows();
// Gives a window its place in that order the first time it is shown (the application object calls
// it for every window it sees appear).
void noteShown(QWidget* window);

}  // namespace WindowKinds
}  // namespace tolvane
