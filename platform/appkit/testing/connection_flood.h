#pragma once

// A process that runs out of open files while a local server is flooded with connections, for the
// tests of servers that must keep listening through it. Header-only:
//
//     test_support::DescriptorLimit limit(48);   // 48 more descriptors, then EMFILE
//     test_support::ConnectionFlood flood(path, 500, [] { QCoreApplication::processEvents(); });
//     flood.release();
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

namespace tolvane::test_support {

// Lowers this process's soft limit of open files to `headroom` above the descriptors open now;
// the old limit comes back when the object goes.
class DescriptorLimit {
  public:
    explicit DescriptorLimit(int headroom) {
        lowered_ = getrlimit(RLIMIT_NOFILE, &saved_) == 0;
        if (!lowered_) return;
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(highestOpenDescriptor() + 1 + headroom);
        lowered_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() {
        if (lowered_) setrlimit(RLIMIT_NOFILE, &saved_);
    }
    DescriptorLimit(const DescriptorLimit&) = delete;
    DescriptorLimit& operator=(const DescriptorLimit&) = delete;

    bool lowered() const { return lowered_; }

    static int highestOpenDescriptor() {
        int highest = 2;
        if (DIR* folder = opendir("/proc/self/fd")) {
            while (const dirent* entry = readdir(folder)) {
                highest = std::max(highest, std::atoi(entry->d_name));
            }
            closedir(folder);
        }
        return highest;
    }

  private:
    rlimit saved_{};
    bool lowered_ = false;
};

// Connections to the socket at `path`, opened one after another and held, with `pump` run after
// each so that the server can take them, until this process has no descriptor left, the server
// is gone or `most` are open.
class ConnectionFlood {
  public:
    ConnectionFlood(const std::filesystem::path& path, size_t most,
                    const std::function<void()>& pump) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        while (descriptors_.size() < most) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
            if (fd < 0) {
                exhausted_ = true;
                break;
            }
            int attempts = 0;
            int result = -1;
            // A full backlog answers EAGAIN until the server takes some.
            while ((result = ::connect(fd, reinterpret_cast<sockaddr*>(&address),
                                       sizeof(address))) != 0 &&
                   errno == EAGAIN && ++attempts < 1000) {
                pump();
            }
            if (result != 0) {
                ::close(fd);
                serverGone_ = errno == ECONNREFUSED || errno == ENOENT;
                break;
            }
            descriptors_.push_back(fd);
            pump();
        }
        for (int i = 0; i < 20; ++i) pump();
    }
    ~ConnectionFlood() { release(); }
    ConnectionFlood(const ConnectionFlood&) = delete;
    ConnectionFlood& operator=(const ConnectionFlood&) = delete;

    size_t size() const { return descriptors_.size(); }
    // Whether the flood stopped because this process ran out of descriptors.
    bool exhausted() const { return exhausted_; }
    // Whether a connection was refused because nothing listened any more.
    bool serverGone() const { return serverGone_; }

    void release() {
        for (int fd : descriptors_) ::close(fd);
        descriptors_.clear();
    }

  private:
    std::vector<int> descriptors_;
    bool exhausted_ = false;
    bool serverGone_ = false;
};

}  // namespace tolvane::test_support
