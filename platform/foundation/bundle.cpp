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
    return {};
}

PropertyValue::Dictionary information(const std::string& identifier) {
    return PropertyValue::Dictionary{
        {"CFBundleIdentifier", PropertyValue(identifier)},
        {"CFBundleShortVersionString", PropertyValue(TOLVANE_VERSION)},
        {"CFBundleVersion", PropertyValue(TOLVANE_BUILD_NUMBER)},
    };
}

std::atomic<bool> mainIsExtension{false};

bool parseVersionComponent(const std::string& text, int& value) {
    if (text.empty() || text.size() > 6) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

Bundle::Bundle(std::filesystem::path root, PropertyValue::Dictionary info)
    : root_(std::move(root)), info_(std::move(info)) {}

const Bundle& Bundle::application() {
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
    for (const auto& part : relative) {
        if (part == "..") return std::nullopt;
    }
    std::filesystem::path file = resourcePath() / relative;
    std::error_code error;
    if (!std::filesystem::exists(file, error)) return std::nullopt;
    return file;
}

namespace ProcessInfo {

bool OperatingSystemVersion::atLeast(int major, int minor, int patch) const {
    if (majorVersion != major) return majorVersion > major;
    if (minorVersion != minor) return minorVersion > minor;
    return patchVersion >= patch;
}

OperatingSystemVersion operatingSystemVersion() {
    OperatingSystemVersion defaults;
    auto text = environment("TOLVANE_OS_VERSION");
    if (!text) return defaults;
    // "27", "27.0" or "26.4.1"; anything else keeps the default.
    int parts[3] = {0, 0, 0};
    size_t count = 0;
    size_t start = 0;
    while (true) {
        size_t dot = text->find('.', start);
        std::string part =
            text->substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (count == 3 || !parseVersionComponent(part, parts[count])) return defaults;
        ++count;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    OperatingSystemVersion version;
    version.majorVersion = parts[0];
    version.minorVersion = parts[1];
    version.patchVersion = parts[2];
    return version;
}

int processIdentifier() {
    return static_cast<int>(getpid());
}

std::optional<std::string> environment(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

}  // namespace ProcessInfo
}  // namespace tolvane
