#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "platform/foundation/property_value.h"

namespace tolvane {

// A bundle folder of the installed (or built) tree:
//   <prefix>/lib/tolvane/Tolvane.app/                          the application
//   <prefix>/lib/tolvane/Tolvane.app/PlugIns/TolvaneExtension.appex/   the plug-in
// each with Resources/. Its information dictionary holds "CFBundleIdentifier",
// "CFBundleShortVersionString" and "CFBundleVersion" (compiled in from the build).
class Bundle {
  public:
    Bundle(std::filesystem::path root, PropertyValue::Dictionary info);

    // The application bundle and the plug-in bundle of this build (found beside the running
    // program, else the build tree's).
    static const Bundle& application();
    static const Bundle& extension();
    // The bundle of the running deliverable (the application unless the plug-in declared itself
    // with setMainIsExtension()).
    static const Bundle& main();
    static void setMainIsExtension(bool isExtension);

    const std::filesystem::path& bundlePath() const { return root_; }
    std::filesystem::path resourcePath() const { return root_ / "Resources"; }
    std::optional<std::string> identifier() const;
    std::optional<PropertyValue> infoValue(const std::string& key) const;
    // Resources/<name>.<type> when the file exists.
    std::optional<std::filesystem::path> url(const std::string& name,
                                             const std::string& type) const;

  private:
    std::filesystem::path root_;
    PropertyValue::Dictionary info_;
};

// Facts about the running process.
namespace ProcessInfo {

int processIdentifier();
std::optional<std::string> environment(const std::string& name);

}  // namespace ProcessInfo
}  // namespace tolvane
