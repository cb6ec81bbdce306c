/*
 * Builds the shared deep-link logger on first use and returns it.
 */
#include "app/shell/shell_log.h"

namespace tolvane {

const Logger& deepLinkLog() {
    static const Logger logger("app.tolvane.mac", "DeepLink");
    return logger;
}

}  // namespace tolvane
