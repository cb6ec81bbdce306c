#pragma once

#include <QWidget>

#include "platform/mailclient/instance_protocol.h"

namespace tolvane::mail_client {

// What Mail tells a controlling program of its window: whether Mail is in front (its main window
// shows and one of Mail's windows is active: the main window, the Settings dialog or a popover,
// since a dialog of Mail in front is still Mail in front), and the main window's frame while it
// shows.
void describeWindow(const QWidget& mainWindow, InstanceProtocol::Info& info);

}  // namespace tolvane::mail_client
