#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/packages/language_pack_error.h"

namespace tolvane {

// Starts the install of the language packs a translation needs, as one install behind one
// authorization. `started` is called once, on the thread of the event loop that drives the
// installer: with no error once the install is under way (authorized and running or queued), with
// an error when it was refused or could not start. Only after an install got under way, `ended` is
// called once when it is over: with no error when every package is installed, else with why not.
// Every package must be one of the translation service's language packs
// (TranslationService::isLanguagePack); a list with any other name, or an empty one, is refused
// unseen.
class PackageInstaller {
  public:
    using Started = std::function<void(std::optional<LanguagePackError>)>;
    using Ended = std::function<void(std::optional<LanguagePackError>)>;

    virtual ~PackageInstaller() = default;
    virtual void install(const std::vector<std::string>& packages, Started started,
                         Ended ended) = 0;
};

}  // namespace tolvane
