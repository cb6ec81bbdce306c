/*
 * Supplies both ends of an update test: a signed feed with its archive, and an installed bundle to
 * be replaced. A test builds an archive, signs its bytes with the key pair, puts the size and
 * signature into a feed item and renders the feed, while the public key goes to the verifying
 * side. Snapshots taken before and after then show whether the installed tree changed. The helpers
 * share no state, so a test can combine or spoil the pieces as it likes.
 */
#pragma once

// Test support for the updater (header-only; link OpenSSL::Crypto and libarchive): an Ed25519 key
// pair made at test time, archives built in memory, feeds, and a snapshot of a folder tree.
#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/foundation/crypto.h"

namespace tolvane::test_support {

class Ed25519KeyPair {
  public:
    Ed25519KeyPair() : key_(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free) {
        if (!key_) throw std::runtime_error("ed25519 keygen");
    }
    std::string publicKeyBase64() const {
        // A raw Ed25519 public key is 32 bytes, and a signature is 64.
        unsigned char raw[32];
        size_t size = sizeof raw;
        EVP_PKEY_get_raw_public_key(key_.get(), raw, &size);
        return Base64::encode(std::string_view(reinterpret_cast<char*>(raw), size));
    }
    std::string sign(std::string_view message) const {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        EVP_MD_CTX_free);
        // The digest stays null because Ed25519 does its own hashing; OpenSSL accepts it only
        // through the one-shot call below, not through piecewise updates.
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get());
        unsigned char signature[64];
        size_t size = sizeof signature;
        EVP_DigestSign(context.get(), signature, &size,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size());
        return Base64::encode(std::string_view(reinterpret_cast<char*>(signature), size));
    }

  private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key_;
};

// Describes one archive member. Paths are written as given, so a test can also describe members
// that a well-formed bundle would not hold.
struct ArchiveEntrySpec {
    enum Kind { file, directory, symlink, hardlink, fifo } kind = file;
    std::string path;
    std::string content;  // file content, or link target
    int mode = 0644;
};

// A gzip-compressed tar (pax) archive holding `entries` in order.
inline std::string makeTarGz(const std::vector<ArchiveEntrySpec>& entries) {
    // The compressed archive has to fit into these 16 MiB (16 << 20 = 16,777,216 bytes).
    std::vector<char> buffer(16 << 20);
    size_t used = 0;
    struct archive* writer = archive_write_new();
    archive_write_set_format_pax_restricted(writer);
    archive_write_add_filter_gzip(writer);
    archive_write_open_memory(writer, buffer.data(), buffer.size(), &used);
    for (const auto& spec : entries) {
        struct archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, spec.path.c_str());
        switch (spec.kind) {
            case ArchiveEntrySpec::file:
                archive_entry_set_filetype(entry, AE_IFREG);
                // The tar header stores the size ahead of the data, so it must be known before the
                // header is written.
                archive_entry_set_size(entry, static_cast<la_int64_t>(spec.content.size()));
                break;
            case ArchiveEntrySpec::directory:
                archive_entry_set_filetype(entry, AE_IFDIR);
                break;
            case ArchiveEntrySpec::symlink:
                archive_entry_set_filetype(entry, AE_IFLNK);
                archive_entry_set_symlink(entry, spec.content.c_str());
                break;
            case ArchiveEntrySpec::hardlink:
                // A hard link is a regular-file entry that names another member's path and carries
                // no data of its own.
                archive_entry_set_filetype(entry, AE_IFREG);
                archive_entry_set_hardlink(entry, spec.content.c_str());
                break;
            case ArchiveEntrySpec::fifo:
                archive_entry_set_filetype(entry, AE_IFIFO);
                break;
        }
        archive_entry_set_perm(entry, static_cast<mode_t>(spec.mode));
        archive_write_header(writer, entry);
        if (spec.kind == ArchiveEntrySpec::file)
            archive_write_data(writer, spec.content.data(), spec.content.size());
        archive_entry_free(entry);
    }
    // Closing flushes what gzip still holds and writes the end of the archive, so `used` is final
    // only after this.
    archive_write_close(writer);
    archive_write_free(writer);
    return std::string(buffer.data(), used);
}

// The bundle information file of a bundle of `version`.
inline std::string bundleInfo(const std::string& version) {
    // The version is inserted without JSON escaping, so it must not contain quotes or backslashes.
    // "1.2" ends the text with "CFBundleShortVersionString":"1.2"}.
    return R"({"CFBundleIdentifier":"app.tolvane.mac","CFBundleShortVersionString":")" + version +
           "\"}";
}

// A good update of "Tolvane.app" whose information and version file say `version`.
inline std::string makeBundleArchive(const std::string& version) {
    // The link target is relative to the link's own folder, so "version.txt" means
    // Tolvane.app/Resources/version.txt.
    return makeTarGz({
        {ArchiveEntrySpec::directory, "Tolvane.app", "", 0755},
        {ArchiveEntrySpec::file, "Tolvane.app/Resources/Info.json", bundleInfo(version), 0644},
        {ArchiveEntrySpec::directory, "Tolvane.app/bin", "", 0755},
        {ArchiveEntrySpec::file, "Tolvane.app/bin/Tolvane", "#!/bin/sh\necho " + version + "\n",
         0755},
        {ArchiveEntrySpec::file, "Tolvane.app/Resources/version.txt", version, 0644},
        {ArchiveEntrySpec::symlink, "Tolvane.app/Resources/current", "version.txt", 0777},
    });
}

// The length and signature are not derived from an archive; the test sets them, which also lets it
// describe a mismatch.
struct FeedItem {
    std::string version;
    std::string url;
    uint64_t length = 0;
    std::string signature;
    std::string title = "Tolvane";
};

// Values go in without XML escaping, so an ampersand in a URL must already be written as an
// entity. An empty list gives a valid channel without items.
inline std::string makeFeed(const std::vector<FeedItem>& items) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        "<rss version=\"2.0\" xmlns:tolvane=\"https://tolvane.app/xml/updates\">\n"
        "<channel><title>Tolvane updates</title>\n";
    for (const auto& item : items) {
        xml += "<item><title>" + item.title + "</title><tolvane:version>" + item.version +
               "</tolvane:version><enclosure url=\"" + item.url + "\" length=\"" +
               std::to_string(item.length) +
               "\" type=\"application/octet-stream\" tolvane:edSignature=\"" + item.signature +
               "\"/></item>\n";
    }
    return xml + "</channel></rss>\n";
}

// Every path under `root` with its kind and content (files), or link target (links).
inline std::map<std::string, std::string> snapshot(const std::filesystem::path& root) {
    // The map sorts by path, so two snapshots compare equal whatever order the file system lists
    // entries in. Permissions are not recorded.
    std::map<std::string, std::string> tree;
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const auto relative = it->path().lexically_relative(root).string();
        // Links are tested first because is_directory follows them, and a link to a folder would
        // otherwise be recorded as "dir". The iterator does not descend into such links by
        // default.
        if (it->is_symlink()) {
            tree[relative] = "link:" + std::filesystem::read_symlink(it->path()).string();
        } else if (it->is_directory()) {
            tree[relative] = "dir";
        } else {
            std::ifstream file(it->path(), std::ios::binary);
            std::stringstream content;
            content << file.rdbuf();
            // The prefix keeps kinds apart: a file containing the text "dir" becomes "file:dir",
            // not "dir".
            tree[relative] = "file:" + content.str();
        }
    }
    return tree;
}

// <prefix>/lib/tolvane/Tolvane.app holding version `version`.
inline std::filesystem::path makeInstalledBundle(const std::filesystem::path& prefix,
                                                 const std::string& version) {
    const auto bundle = prefix / "lib" / "tolvane" / "Tolvane.app";
    std::filesystem::create_directories(bundle / "Resources");
    std::filesystem::create_directories(bundle / "bin");
    // Each temporary stream closes at the end of its statement, so the contents are written out
    // before the path is returned. Files already there are overwritten.
    std::ofstream(bundle / "Resources" / "version.txt") << version;
    std::ofstream(bundle / "Resources" / "Info.json") << bundleInfo(version);
    std::ofstream(bundle / "bin" / "Tolvane") << "#!/bin/sh\necho " << version << "\n";
    return bundle;
}

}  // namespace tolvane::test_support
