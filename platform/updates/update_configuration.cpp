/*
 * Reads the update feed address and the signing key from the bundle's JSON information file,
 * turning a missing file, malformed JSON or a non-string value into empty strings, so callers test
 * the fields instead of handling errors.
 */
#include "platform/updates/update_configuration.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace tolvane {

UpdateConfiguration UpdateConfiguration::load(const std::filesystem::path& bundleRoot) {
    UpdateConfiguration configuration;
    std::ifstream file(bundleRoot / "Resources" / infoFileName, std::ios::binary);
    if (!file) return configuration;
    std::stringstream text;
    text << file.rdbuf();
    // With exceptions turned off, malformed text gives a discarded value. That is not an object
    // either, so the next check catches it together with arrays and bare scalars.
    nlohmann::json info = nlohmann::json::parse(text.str(), nullptr, false);
    if (!info.is_object()) return configuration;
    auto read = [&](const char* key) -> std::string {
        auto it = info.find(key);
        return it != info.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    configuration.feedURL = read(feedURLKey);
    configuration.publicKey = read(publicKeyKey);
    return configuration;
}

bool UpdateConfiguration::hasUsablePublicKey() const {
    return !publicKey.empty() && !publicKey.starts_with(placeholderPrefix);
}

}  // namespace tolvane
