#pragma once

#include <functional>

#include "app/shell/updater.h"
#include "platform/updates/standard_updater_controller.h"

namespace tolvane {

// The updater's own windows in the program: an update found, none found, an error, and the alert
// shown before a relaunch while Mail runs. Non-modal message boxes, answered through callbacks.
class UpdateDialogs : public UpdateUserDriver {
  public:
    void showUpdateFound(const AppcastItem& item, const UpdateUserState& state,
                         std::function<void(bool install)> reply) override;
    void showUpdateNotFound(const UpdateUserState& state) override;
    void showUpdaterError(const std::string& message, const UpdateUserState& state) override;

    static void showRestartMailAlert(const Updater::RestartMailAlert& alert,
                                     std::function<void()> closed);
};

}  // namespace tolvane
