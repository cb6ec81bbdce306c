#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/packages/language_pack_error.h"

namespace tolvane {

// Starts the install of one language pack. `started` is called once, on the thread of the event
// loop that drives the installer: with no error once the install is under way (authorized and
// running or queued), with an error when it was refused or could not start. The package must be
// one of the table's (ApertiumCatalogue::packages()); any other name is refused unseen.
class PackageInstaller {
  public:
    using Started = std::function<void(std::optional<LanguagePackError>)>;

    virtual ~PackageInstaller() = default;
    virtual void install(const std::string& package, Started started) = 0;
};

}  // namespace tolvane
