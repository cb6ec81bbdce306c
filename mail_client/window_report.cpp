/*
 * Fills in the window's part of a report from the live widget state, clearing both fields first so
 * that a reused report keeps no frame from when the window still showed.
 */
#include "mail_client/window_report.h"

#include <QApplication>

namespace tolvane::mail_client {

void describeWindow(const QWidget& mainWindow, InstanceProtocol::Info& info) {
    info.frontmost = false;
    info.frame.reset();
    if (!mainWindow.isVisible()) return;
    info.frontmost = QApplication::activeWindow() != nullptr;
    const QRect frame = mainWindow.frameGeometry();
    info.frame = InstanceProtocol::WindowFrame{double(frame.x()), double(frame.y()),
                                               double(frame.width()), double(frame.height())};
}

}  // namespace tolvane::mail_client
