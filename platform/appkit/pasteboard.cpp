#include "platform/appkit/pasteboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace tolvane {
namespace Pasteboard {

namespace {

QClipboard* clipboard() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

}  // namespace

void clearContents() {
    if (auto* board = clipboard()) board->clear();
}

bool setString(const std::string& text) {
    auto* board = clipboard();
    if (!board) return false;
    const QString wanted = QString::fromStdString(text);
    board->setText(wanted);
    // Read back: a desktop without a clipboard owner, or one that refused, answers otherwise.
    return board->text() == wanted;
}

}  // namespace Pasteboard
}  // namespace tolvane
