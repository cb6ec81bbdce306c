#pragma once

#include "platform/foundation/logger.h"

namespace tolvane {

// The log of the application object, its window store and the link routing (info level).
const Logger& deepLinkLog();

}  // namespace tolvane
