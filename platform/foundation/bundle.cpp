/*
 * Finds the application folder the running code lies in and describes it, and the plug-in folder
 * inside it, as two Bundle objects built once per process. The search tries the loaded image
 * first, then the program, and falls back to folders compiled in from the build. main() chooses
 * between the two by an atomic flag, read again at each call. Resource lookups are confined to the
 * bundle's Resources folder.
 */
#include "platform/foundation/bundle.h"

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "build_config.h"

namespace tolvane {

namespace {

constexpr const char* kApplicationFolder = "Tolvane.app";
constexpr const char* kExtensionFolder = "PlugIns/TolvaneExtension.appex";

// The "Tolvane.app" folder that `file` lies in, if any.
std::optional<std::filesystem::path> enclosingApplication(const std::filesystem::path& file) {
    // The walk does not stop at the first match, so the innermost folder wins:
    // /a/Tolvane.app/b/Tolvane.app/c gives /a/Tolvane.app/b/Tolvane.app. Whole path components are
    // compared, so "Tolvane.app.old" does not match.
    std::filesystem::path root;
    bool found = false;
    std::filesystem::path walked;
    for (const auto& part : file) {
        walked /= part;
        if (part == kApplicationFolder) {
            root = walked;
            found = true;
        }
    }
    if (!found) return std::nullopt;
    return root;
}

// The application folder of the running code: the image this library is linked into (the
// plug-in module when the mail client loaded it), else the program.
std::filesystem::path applicationRoot() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&applicationRoot), &info) != 0 && info.dli_fname) {
        std::error_code error;
        auto image = std::filesystem::weakly_canonical(info.dli_fname, error);
        if (!error) {
            if (auto root = enclosingApplication(image)) return *root;
        }
    }
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        if (auto root = enclosingApplication(program)) return *root;
    }
    // An empty path tells application() and extension() to use the build tree's folders.
    return {};
}

PropertyValue::Dictionary information(const std::string& identifier) {
    return PropertyValue::Dictionary{
        {"CFBundleIdentifier", PropertyValue(identifier)},
        {"CFBundleShortVersionString", PropertyValue(TOLVANE_VERSION)},
        {"CFBundleVersion", PropertyValue(TOLVANE_BUILD_NUMBER)},
    };
}

// Changing this affects later main() calls only; a reference already handed out still names the
// earlier bundle.
std::atomic<bool> mainIsExtension{false};

}  // namespace

Bundle::Bundle(std::filesystem::path root, PropertyValue::Dictionary info)
    : root_(std::move(root)), info_(std::move(info)) {}

const Bundle& Bundle::application() {
    // The object is allocated and not deleted, so references to it stay valid even in destructors
    // that run at exit. The folder search runs once, in the thread-safe initialization of the
    // static.
    static const Bundle* bundle = [] {
        std::filesystem::path root = applicationRoot();
        if (root.empty()) root = TOLVANE_APP_BUNDLE_DIR;
        return new Bundle(root, information("app.tolvane.mac"));
    }();
    return *bundle;
}

const Bundle& Bundle::extension() {
    static const Bundle* bundle = [] {
        std::filesystem::path root = applicationRoot();
        root = root.empty() ? std::filesystem::path(TOLVANE_EXTENSION_BUNDLE_DIR)
                            : root / kExtensionFolder;
        return new Bundle(root, information("app.tolvane.mac.extension"));
    }();
    return *bundle;
}

const Bundle& Bundle::main() {
    return mainIsExtension.load() ? extension() : application();
}

void Bundle::setMainIsExtension(bool isExtension) {
    mainIsExtension.store(isExtension);
}

std::optional<std::string> Bundle::identifier() const {
    auto value = infoValue("CFBundleIdentifier");
    if (!value || !value->is<std::string>()) return std::nullopt;
    return *value->get<std::string>();
}

std::optional<PropertyValue> Bundle::infoValue(const std::string& key) const {
    auto it = info_.find(key);
    if (it == info_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::filesystem::path> Bundle::url(const std::string& name,
                                                 const std::string& type) const {
    if (name.empty()) return std::nullopt;
    std::string fileName = type.empty() ? name : name + "." + type;
    std::filesystem::path relative(fileName);
    // A resource name never leads out of the resources folder.
    if (relative.is_absolute()) return std::nullopt;
    // Compares whole components: "a/../b" is refused even though it would stay inside, while
    // "a..b" is allowed.
    for (const auto& part : relative) {
        if (part == "..") return std::nullopt;
    }
    std::filesystem::path file = resourcePath() / relative;
    std::error_code error;
    // The overload with an error code does not throw; a path that cannot be examined counts as
    // missing.
    if (!std::filesystem::exists(file, error)) return std::nullopt;
    return file;
}

namespace ProcessInfo {

int processIdentifier() {
    return static_cast<int>(getpid());
}

std::optional<std::string> environment(const std::string& name) {
    // A variable set to nothing gives an empty string, distinct from the none of an unset one.
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace ProcessInfo
}  // namespace tolvane
