#include "platform/foundation/notify.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/foundation/app_group_container.h"
#include "platform/foundation/crypto.h"

namespace tolvane {

namespace {

std::optional<std::filesystem::path> notifyFolder() {
    std::filesystem::path base;
    if (auto runtime = UserPaths::runtimeDir()) {
        base = *runtime / "tolvane";
    } else {
        base = UserPaths::stateHome() / "tolvane";
    }
    std::filesystem::path folder = base / "notify";
    for (const auto& level : {base, folder}) {
        std::error_code error;
        std::filesystem::create_directories(level, error);
        struct stat info {};
        if (stat(level.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
        if ((info.st_mode & 07777) != 0700 && chmod(level.c_str(), 0700) != 0) return std::nullopt;
    }
    return folder;
}

// A notification name as a file name that stays inside the folder: letters, digits, "-", "_"
// and "." (not in front) are kept, every other byte becomes "%XX". Long names are hashed.
std::string fileNameFor(const std::string& name) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (size_t i = 0; i < name.size(); ++i) {
        auto c = static_cast<unsigned char>(name[i]);
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || (c == '.' && i > 0);
        if (keep) {
            encoded.push_back(static_cast<char>(c));
        } else {
            encoded.push_back('%');
            encoded.push_back(digits[c >> 4]);
            encoded.push_back(digits[c & 15]);
        }
    }
    // "%H" never comes out of the escaping above, so a hashed name meets no plain one.
    if (encoded.size() > 200) encoded = "%H" + Crypto::sha256Hex(name);
    return encoded;
}

struct Registration {
    std::string folder;
    std::string fileName;
    std::shared_ptr<DispatchQueue> queue;
    std::function<void()> handler;
    std::atomic<bool> cancelled{false};
};

// The process's one inotify watcher: a watch per notification folder in use (tests change the
// folder between runs), a thread that hands every change to the registrations of its name.
// Process-wide by nature, and so reached here rather than passed in: one inotify instance and one
// thread serve every registration of the process, and `Notify`'s free functions have no owner
// that could hold it.
class Watcher {
  public:
    static Watcher& shared() {
        static auto* watcher = [] {
            auto* created = new Watcher();
            pthread_atfork([] { shared().mutex_.lock(); }, [] { shared().mutex_.unlock(); },
                           [] { shared().restartInChild(); });
            return created;
        }();
        return *watcher;
    }

    Notify::Token add(const std::filesystem::path& folder, const std::string& fileName,
                      std::shared_ptr<DispatchQueue> queue, std::function<void()> handler) {
        std::lock_guard lock(mutex_);
        if (fd_ < 0) {
            fd_ = inotify_init1(IN_CLOEXEC);
            if (fd_ < 0) return 0;
            std::thread([this] { run(); }).detach();
        }
        int wd = inotify_add_watch(fd_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR);
        if (wd < 0) return 0;
        folders_[wd] = folder.string();
        auto registration = std::make_shared<Registration>();
        registration->folder = folder.string();
        registration->fileName = fileName;
        registration->queue = std::move(queue);
        registration->handler = std::move(handler);
        Notify::Token token = nextToken_++;
        registrations_.emplace(token, std::move(registration));
        return token;
    }

    void remove(Notify::Token token) {
        std::shared_ptr<Registration> removed;
        std::lock_guard lock(mutex_);
        auto it = registrations_.find(token);
        if (it == registrations_.end()) return;
        removed = it->second;
        removed->cancelled = true;
        registrations_.erase(it);
        // The folder's watch ends with its last registration.
        for (const auto& [other, registration] : registrations_) {
            if (registration->folder == removed->folder) return;
        }
        for (auto folder = folders_.begin(); folder != folders_.end(); ++folder) {
            if (folder->second == removed->folder) {
                inotify_rm_watch(fd_, folder->first);
                folders_.erase(folder);
                break;
            }
        }
    }

  private:
    // A forked child has no watcher thread and none of the parent's registrations; it starts
    // afresh with its first registration. The parent's records are left alone (releasing them
    // could wait for threads the child does not have).
    void restartInChild() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
        new auto(std::move(registrations_));
        registrations_.clear();
        folders_.clear();
        mutex_.unlock();
    }

    void run() {
        alignas(inotify_event) char buffer[64 * 1024];
        while (true) {
            ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR) continue;
                return;
            }
            // Handlers are handed to their queues after the lock is released: a queue that runs
            // work in place may call back into Notify.
            std::vector<std::shared_ptr<Registration>> due;
            {
                std::lock_guard lock(mutex_);
                for (char* p = buffer; p < buffer + n;) {
                    auto* event = reinterpret_cast<inotify_event*>(p);
                    p += sizeof(inotify_event) + event->len;
                    if (event->mask & IN_Q_OVERFLOW) {
                        // Events were lost: everybody may have missed a post.
                        for (auto& [token, registration] : registrations_)
                            due.push_back(registration);
                        continue;
                    }
                    if (event->mask & IN_IGNORED) {
                        folders_.erase(event->wd);
                        continue;
                    }
                    auto folder = folders_.find(event->wd);
                    if (folder == folders_.end() || event->len == 0) continue;
                    std::string fileName(event->name);
                    for (auto& [token, registration] : registrations_) {
                        if (registration->fileName == fileName &&
                            registration->folder == folder->second) {
                            due.push_back(registration);
                        }
                    }
                }
            }
            for (const auto& registration : due) deliver(registration);
        }
    }

    static void deliver(const std::shared_ptr<Registration>& registration) {
        registration->queue->async([registration] {
            if (!registration->cancelled) registration->handler();
        });
    }

    std::mutex mutex_;
    int fd_ = -1;
    std::map<int, std::string> folders_;
    std::map<Notify::Token, std::shared_ptr<Registration>> registrations_;
    Notify::Token nextToken_ = 1;
};

}  // namespace

namespace Notify {

bool post(const std::string& name) {
    if (name.empty()) return false;
    auto folder = notifyFolder();
    if (!folder) return false;
    std::filesystem::path file = *folder / fileNameFor(name);
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // Closing the written file is what the watchers see; the content is only a marker.
    uint64_t stamp = static_cast<uint64_t>(getpid());
    bool ok = write(fd, &stamp, sizeof stamp) == static_cast<ssize_t>(sizeof stamp);
    if (close(fd) != 0) ok = false;
    return ok;
}

Token registerDispatch(const std::string& name, std::shared_ptr<DispatchQueue> queue,
                       std::function<void()> handler) {
    if (name.empty() || !queue || !handler) return 0;
    auto folder = notifyFolder();
    if (!folder) return 0;
    return Watcher::shared().add(*folder, fileNameFor(name), std::move(queue), std::move(handler));
}

void cancel(Token token) {
    Watcher::shared().remove(token);
}

}  // namespace Notify
}  // namespace tolvane
