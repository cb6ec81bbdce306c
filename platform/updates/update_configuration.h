#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace tolvane {

// What the application's information file (Resources/Info.json of the bundle, written by the
// build) says about updates: where the feed is and which key signs the archives.
struct UpdateConfiguration {
    static constexpr const char* infoFileName = "Info.json";
    static constexpr const char* feedURLKey = "TolvaneUpdateFeedURL";
    static constexpr const char* publicKeyKey = "TolvaneUpdatePublicKey";
    static constexpr const char* placeholderPrefix = "REPLACE_";

    std::string feedURL;
    std::string publicKey;  // base64 of the 32-byte Ed25519 public key

    // The values of `bundleRoot`/Resources/Info.json; an absent, unreadable or non-string entry
    // reads as empty.
    static UpdateConfiguration load(const std::filesystem::path& bundleRoot);
    // True when the key is non-empty and no "REPLACE_" placeholder.
    bool hasUsablePublicKey() const;
};

}  // namespace tolvane
