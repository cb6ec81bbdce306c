/*
 * Keeps one logger in a function-local static, which concurrent first calls still construct once.
 */
#include "extension/options/options_log.h"

namespace tolvane {

const Logger& optionsPopupLogger() {
    static const Logger logger("app.tolvane.mac.extension", "OptionsPopup");
    return logger;
}

}  // namespace tolvane
