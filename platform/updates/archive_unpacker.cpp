/*
 * Reads a tar or zip held in memory and writes its tree below a folder, refusing entries that
 * could land elsewhere. Both entry points run walk(), which tests one header at a time and hands
 * the resulting Entry to a callback while the reader stands at that entry's data. check() passes a
 * callback that does nothing; unpack() runs check() first, then walks the same bytes again with a
 * callback that creates directories, links and files. Links are judged twice: singly as they turn
 * up, and as chains after the last header. Errors travel as optional strings, none meaning
 * success.
 */
#include "platform/updates/archive_unpacker.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tolvane::ArchiveUnpacker {
namespace {

using ArchivePtr = std::unique_ptr<struct archive, decltype(&archive_read_free)>;

// The reader works directly on `bytes`, so that memory has to outlive it. A null result means the
// open failed.
ArchivePtr openArchive(std::string_view bytes) {
    ArchivePtr reader(archive_read_new(), archive_read_free);
    archive_read_support_filter_all(reader.get());
    archive_read_support_format_tar(reader.get());
    archive_read_support_format_gnutar(reader.get());
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_memory(reader.get(), bytes.data(), bytes.size()) != ARCHIVE_OK)
        return ArchivePtr(nullptr, archive_read_free);
    return reader;
}

// The path's components with "." dropped; none when it is absolute, empty or holds "..".
std::optional<std::vector<std::string>> safeComponents(const std::string& path) {
    if (path.empty() || path.front() == '/') return std::nullopt;
    std::vector<std::string> parts;
    size_t start = 0;
    // With `<=`, a path ending in a slash gets one more pass with an empty part, which is dropped:
    // "./App//lib/" gives {App, lib}. A ".." is refused outright, even in "App/../x", which would
    // stay inside.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        std::string part = path.substr(start, end - start);
        if (part == "..") return std::nullopt;
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = end + 1;
    }
    if (parts.empty()) return std::nullopt;
    return parts;
}

// The result for all parts is the key format of the link map in walk(); a smaller `count` names a
// parent folder.
std::string joined(const std::vector<std::string>& parts, size_t count) {
    std::string path;
    for (size_t i = 0; i < count; ++i) path += (i ? "/" : "") + parts[i];
    return path;
}

// Whether a link at `parts` pointing to `target` stays inside the folder, read lexically.
bool linkStaysInside(const std::vector<std::string>& parts, const std::string& target) {
    if (target.empty() || target.front() == '/') return false;
    // A relative target starts from the folder holding the link, so the link's own name is left
    // off. At App/lib/cur, "../v2" turns {App, lib} into {App, v2}; "../../../x" finds nothing
    // left to pop at the third ".." and is refused.
    std::vector<std::string> resolved(parts.begin(), parts.end() - 1);
    size_t start = 0;
    while (start <= target.size()) {
        size_t end = target.find('/', start);
        if (end == std::string::npos) end = target.size();
        const std::string part = target.substr(start, end - start);
        if (part == "..") {
            if (resolved.empty()) return false;
            resolved.pop_back();
        } else if (!part.empty() && part != ".") {
            resolved.push_back(part);
        }
        start = end + 1;
    }
    return true;
}

// The parts of a link target, "." and empty ones dropped.
std::deque<std::string> targetParts(const std::string& target) {
    std::deque<std::string> parts;
    size_t start = 0;
    while (start <= target.size()) {
        size_t end = target.find('/', start);
        if (end == std::string::npos) end = target.size();
        std::string part = target.substr(start, end - start);
        // ".." stays in the list, because resolveLink() can apply it only once it knows which
        // folder has been reached.
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        start = end + 1;
    }
    return parts;
}

// Where the link at `at` leads in the unpacked tree, following every link of the archive met on
// the way as the file system will (a link's ".." climbs from where the link leads, not from where
// it stands); none when it climbs out of the folder, is absolute on the way or loops. Each link
// read on its own may stay inside while a chain of them leads out.
std::optional<std::vector<std::string>> resolveLink(const std::map<std::string, std::string>& links,
                                                    const std::vector<std::string>& at) {
    // Say App/x/y/up points to "../.." and App/out to "x/y/up/../z". Read lexically, App/out ends
    // at App/x/y/z. Here the walk reaches App/x/y/up, replaces it by its target and arrives at
    // App, so the next ".." empties the path and the result is {z}, outside App.
    std::vector<std::string> path(at.begin(), at.end() - 1);
    std::deque<std::string> pending = targetParts(links.at(joined(at, at.size())));
    size_t hops = 0;
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == "..") {
            if (path.empty()) return std::nullopt;
            path.pop_back();
            continue;
        }
        path.push_back(std::move(part));
        const auto link = links.find(joined(path, path.size()));
        if (link == links.end()) continue;
        // A link to itself would put its own name back into `pending` forever; the hop count ends
        // that on the 41st link followed.
        if (++hops > maxLinkHops || link->second.empty() || link->second.front() == '/')
            return std::nullopt;
        path.pop_back();
        auto more = targetParts(link->second);
        // The target's parts go before what is still pending, since the rest of the path continues
        // from where this link leads.
        pending.insert(pending.begin(), more.begin(), more.end());
    }
    return path;
}

// What walk() passes on about one header. `type` is one of the AE_IF* values, `permissions` is
// still as the archive gives it, and `linkTarget` is empty except for symbolic links.
struct Entry {
    std::vector<std::string> parts;
    mode_t type;
    mode_t permissions;
    std::string linkTarget;
};

// Reads every header; `onEntry` gets each checked entry with the reader positioned at its data.
std::optional<std::string> walk(
    std::string_view bytes,
    const std::function<std::optional<std::string>(const Entry&, struct archive*)>& onEntry) {
    ArchivePtr reader = openArchive(bytes);
    if (!reader) return "archive cannot be read";
    std::map<std::string, std::string> links;  // path -> target
    std::vector<std::vector<std::string>> linkPaths;
    uint64_t totalBytes = 0;
    size_t count = 0;
    while (true) {
        struct archive_entry* header = nullptr;
        const int status = archive_read_next_header(reader.get(), &header);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN)
            return std::string("archive cannot be read: ") +
                   (archive_error_string(reader.get()) ? archive_error_string(reader.get()) : "");
        if (++count > maxEntries) return "archive has too many entries";
        const char* rawPath = archive_entry_pathname(header);
        const std::string path = rawPath ? rawPath : "";
        auto parts = safeComponents(path);
        if (!parts) return "archive entry leaves the folder: " + path;
        // Tests the strict parents only: for App/lib/x these are App and App/lib. A second entry
        // at the link's own path is caught in unpack(), where creating it fails.
        for (size_t i = 1; i < parts->size(); ++i)
            if (links.count(joined(*parts, i))) return "archive entry goes through a link: " + path;
        if (archive_entry_hardlink(header)) return "archive holds a hard link: " + path;
        Entry entry{*parts, archive_entry_filetype(header), archive_entry_perm(header), {}};
        if (entry.type == AE_IFLNK) {
            const char* target = archive_entry_symlink(header);
            entry.linkTarget = target ? target : "";
            if (!linkStaysInside(*parts, entry.linkTarget))
                return "archive link leaves the folder: " + path;
            // emplace() keeps the first target if a path occurs twice. During unpacking the second
            // symlink() then fails on the existing name.
            links.emplace(joined(*parts, parts->size()), entry.linkTarget);
            linkPaths.push_back(*parts);
        } else if (entry.type == AE_IFREG) {
            // An entry may leave its size unset, so this sum is an early test on declared sizes;
            // writeFile() counts the bytes really produced. The addition cannot wrap, as the total
            // is at most 2 GiB before a signed 64-bit size is added.
            if (archive_entry_size_is_set(header)) {
                const la_int64_t size = archive_entry_size(header);
                if (size < 0) return "archive entry has a bad size: " + path;
                totalBytes += static_cast<uint64_t>(size);
                if (totalBytes > maxUnpackedBytes) return "archive unpacks too large";
            }
        } else if (entry.type != AE_IFDIR) {
            return "archive holds a special file: " + path;
        }
        if (auto error = onEntry(entry, reader.get())) return error;
    }
    // Once every link is known (a link may lead through one that comes later in the archive),
    // each must lead to a place inside the bundle folder it belongs to: never to that folder's
    // parent, which is where the bundle will be installed.
    for (const auto& at : linkPaths) {
        // App/up pointing to ".." passes linkStaysInside() but resolves to an empty path, and
        // "../Other/x" resolves to {Other, x}; both are refused here for not starting with App.
        const auto resolved = resolveLink(links, at);
        if (!resolved || resolved->empty() || resolved->front() != at.front())
            return "archive link leads outside the bundle: " + joined(at, at.size());
    }
    return std::nullopt;
}

// Copies the current entry's data into a file that must not exist yet. `written` runs on across
// all files of one unpack(), so the limit holds for the whole archive. A failure can leave a
// partial file behind; removing it is up to the caller.
std::optional<std::string> writeFile(const std::filesystem::path& file, mode_t permissions,
                                     struct archive* reader, uint64_t& written) {
    const int fd =
        ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, permissions);
    if (fd < 0) return "cannot create " + file.string();
    std::optional<std::string> error;
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    while (!error) {
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) {
            error = "archive data cannot be read";
            break;
        }
        written += size;
        if (written > maxUnpackedBytes) {
            error = "archive unpacks too large";
            break;
        }
        // Blocks carry their own offset, and a sparse file skips its holes, so each block is
        // placed by offset rather than appended.
        if (::lseek(fd, offset, SEEK_SET) < 0) error = "cannot write " + file.string();
        const char* data = static_cast<const char*>(block);
        while (!error && size > 0) {
            // write() may take fewer bytes than asked, so the loop advances by what was accepted.
            const ssize_t n = ::write(fd, data, size);
            if (n <= 0) {
                error = "cannot write " + file.string();
            } else {
                data += n;
                size -= static_cast<size_t>(n);
            }
        }
    }
    // fsync() can report a write error that write() itself did not show; an earlier error keeps
    // precedence.
    if (::fsync(fd) != 0 && !error) error = "cannot write " + file.string();
    ::close(fd);
    return error;
}

}  // namespace

std::optional<std::string> check(std::string_view archive) {
    return walk(archive, [](const Entry&, struct archive*) { return std::nullopt; });
}

std::optional<std::string> unpack(std::string_view archive,
                                  const std::filesystem::path& destination) {
    // Chains of links are judged after the last entry, too late for a single pass that writes as
    // it goes. This full pass finds them before anything is created.
    if (auto error = check(archive)) return error;
    uint64_t written = 0;
    return walk(archive,
                [&](const Entry& entry, struct archive* reader) -> std::optional<std::string> {
                    std::filesystem::path target = destination;
                    for (const auto& part : entry.parts) target /= part;
                    std::error_code error;
                    // An archive need not list a folder before its contents, so missing parents
                    // are made here.
                    std::filesystem::create_directories(target.parent_path(), error);
                    if (error) return "cannot create " + target.parent_path().string();
                    // Drops set-id, sticky and group/world write bits: 04777 becomes 0755 and 0666
                    // becomes 0644. The owner bits added below keep folders open for their later
                    // entries and files readable and writable.
                    const mode_t permissions = entry.permissions & 0755;
                    if (entry.type == AE_IFDIR) {
                        // The folder may already exist as the parent of an earlier entry. lstat()
                        // then makes sure the name is a real directory and not a link to one.
                        if (::mkdir(target.c_str(), permissions | 0700) != 0 && errno != EEXIST)
                            return "cannot create " + target.string();
                        struct stat info {};
                        if (::lstat(target.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
                            return "cannot create " + target.string();
                        return std::nullopt;
                    }
                    if (entry.type == AE_IFLNK) {
                        if (::symlink(entry.linkTarget.c_str(), target.c_str()) != 0)
                            return "cannot create " + target.string();
                        return std::nullopt;
                    }
                    return writeFile(target, permissions | 0600, reader, written);
                });
}

}  // namespace tolvane::ArchiveUnpacker
