#pragma once

#include <QIcon>

namespace tolvane::mail_client {

// The puzzle-piece icon the header shows for a message that an extension decoded, drawn in code
// so that the client needs no image files.
QIcon extensionIconImage();

}  // namespace tolvane::mail_client
