#pragma once

#include <string>

namespace tolvane {

// The desktop's general clipboard, for plain text.
namespace Pasteboard {

// Empties the clipboard.
void clearContents();

// Puts `text` on the clipboard as plain text, replacing what was there. True only when the
// clipboard holds exactly that text afterwards; false without a running Qt application or when
// the desktop's clipboard did not take it.
bool setString(const std::string& text);

}  // namespace Pasteboard

}  // namespace tolvane
