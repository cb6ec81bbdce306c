#pragma once

#include "platform/foundation/logger.h"

namespace tolvane {

// The popup's log ("OptionsPopup"), made once per process on first use.
const Logger& optionsPopupLogger();

}  // namespace tolvane
