#pragma once

// Makes this process's writes fail as a full disk makes them fail, even for root (whom a
// read-only folder does not stop): a limit on file sizes, under which a write past it fails with
// EFBIG ("File too large") instead of raising SIGXFSZ.
#include <sys/resource.h>

#include <csignal>

namespace tolvane::test_support {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes = 1) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() { lift(); }

    // Lets writes succeed again.
    void lift() {
        if (lifted_) return;
        lifted_ = true;
        setrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, previous_);
    }

  private:
    rlimit saved_{};
    sighandler_t previous_ = SIG_DFL;
    bool lifted_ = false;
};

}  // namespace tolvane::test_support
