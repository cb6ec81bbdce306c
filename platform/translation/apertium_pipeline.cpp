#include "platform/translation/apertium_pipeline.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <set>

#include "platform/foundation/process_end.h"

namespace tolvane {

namespace {

void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

void setNonBlocking(int fd) {
    int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// The children get a fixed environment: a UTF-8 locale the tools need, the system's program
// folders, nothing of the caller's.
char* const* childEnvironment() {
    static const char* environment[] = {"PATH=/usr/bin:/bin", "LC_ALL=C.UTF-8", "LANG=C.UTF-8",
                                        nullptr};
    return const_cast<char* const*>(environment);
}

// Wakes a poll() when a cancellation token fires. Shared with the token's handler, which may
// run after the exchange has ended.
struct Wake {
    int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    ~Wake() {
        if (fd >= 0) ::close(fd);
    }
    void signal() const {
        uint64_t one = 1;
        if (fd >= 0) [[maybe_unused]]
            auto n = ::write(fd, &one, sizeof one);
    }
};

// Writing into a pipe whose reader died raises SIGPIPE, which would end the host process. The
// signal is blocked on this thread while the exchange runs, and one that became pending is
// taken off again before the mask is restored.
class SigpipeGuard {
  public:
    SigpipeGuard() {
        sigemptyset(&pipeSet_);
        sigaddset(&pipeSet_, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        ::sigpending(&pending);
        wasPending_ = sigismember(&pending, SIGPIPE) == 1;
        ::pthread_sigmask(SIG_BLOCK, &pipeSet_, &previous_);
    }
    ~SigpipeGuard() {
        if (!wasPending_) {
            sigset_t pending;
            sigemptyset(&pending);
            ::sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                timespec zero{0, 0};
                while (::sigtimedwait(&pipeSet_, nullptr, &zero) < 0 && errno == EINTR) {
                }
            }
        }
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }

  private:
    sigset_t pipeSet_;
    sigset_t previous_;
    bool wasPending_ = false;
};

// The process groups of every pipeline that is running. A stage that never reads its input does
// not end when the process's end of its pipe closes, so whatever is still running when the
// process ends is killed then: no stage ever outlives the process that started it. The orderly end
// (`ProcessEnd`, which ends with `_exit` and so runs no exit handler) kills them as its end action,
// once the work has ended; the exit handler covers a process that Qt ends through exit(). Never
// destroyed, since worker threads may still stop pipelines while the process ends. Process-wide
// by nature, and so reached here rather than passed in: the end's action takes no arguments and
// must see every pipeline of the process (of this copy of the code), whoever started it.
class RunningGroups {
  public:
    static RunningGroups& shared() {
        static auto* groups = new RunningGroups();
        return *groups;
    }

    void add(pid_t group) {
        std::call_once(registered_, [] {
            ProcessEnd::addEndAction(killAllAtExit);
            std::atexit(killAllAtExit);
        });
        std::lock_guard lock(mutex_);
        groups_.insert(group);
    }

    void remove(pid_t group) {
        std::lock_guard lock(mutex_);
        groups_.erase(group);
    }

    void killAll() {
        std::lock_guard lock(mutex_);
        for (const pid_t group : groups_) ::kill(-group, SIGKILL);
    }

    // A pipeline starts: false once the process's end has come, when none may start any more.
    bool beginStart() {
        std::lock_guard lock(mutex_);
        if (ended_) return false;
        ++starting_;
        return true;
    }

    void endStart() {
        {
            std::lock_guard lock(mutex_);
            --starting_;
        }
        startsDone_.notify_all();
    }

    // The process ends: no pipeline starts any more, those starting finish starting (their
    // stages are spawned in milliseconds, so a short bound), and then every group is killed, so
    // no stage is left once the process is gone.
    void end() {
        std::unique_lock lock(mutex_);
        ended_ = true;
        startsDone_.wait_for(lock, std::chrono::seconds(1), [&] { return starting_ == 0; });
        for (const pid_t group : groups_) ::kill(-group, SIGKILL);
    }

  private:
    static void killAllAtExit() { shared().end(); }

    std::once_flag registered_;
    std::mutex mutex_;
    std::condition_variable startsDone_;
    std::set<pid_t> groups_;
    int starting_ = 0;
    bool ended_ = false;
};

// A pipeline's start as the running groups count it, from its first check to its return.
class StartUnderWay {
  public:
    StartUnderWay() : allowed_(RunningGroups::shared().beginStart()) {}
    ~StartUnderWay() {
        if (allowed_) RunningGroups::shared().endStart();
    }
    StartUnderWay(const StartUnderWay&) = delete;
    StartUnderWay& operator=(const StartUnderWay&) = delete;
    bool allowed() const { return allowed_; }

  private:
    const bool allowed_;
};

}  // namespace

void ApertiumPipeline::killAllRunning() {
    RunningGroups::shared().killAll();
}

std::unique_ptr<ApertiumPipeline> ApertiumPipeline::start(const std::vector<ApertiumStage>& stages,
                                                          std::string* error) {
    if (stages.empty()) {
        if (error) *error = "no stages";
        return nullptr;
    }
    // Counted until it returns, so that the process's end kills its stages, whichever one is
    // spawned last; none starts once the end has come.
    StartUnderWay starting;
    if (!starting.allowed()) {
        if (error) *error = "the process is ending";
        return nullptr;
    }
    std::unique_ptr<ApertiumPipeline> pipeline(new ApertiumPipeline());
    pipeline->running_ = true;

    int front[2];
    if (::pipe2(front, O_CLOEXEC) != 0) {
        if (error) *error = std::string("pipe: ") + std::strerror(errno);
        return nullptr;
    }
    int upstream = front[0];
    pipeline->input_ = front[1];

    for (size_t i = 0; i < stages.size(); ++i) {
        const auto& argv = stages[i].argv;
        int next[2];
        if (::pipe2(next, O_CLOEXEC) != 0) {
            if (error) *error = std::string("pipe: ") + std::strerror(errno);
            closeFd(upstream);
            return nullptr;  // the destructor stops what was started
        }

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, upstream, STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, next[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(
            &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawnattr_setpgroup(&attributes, i == 0 ? 0 : pipeline->group_);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT}) sigaddset(&defaults, sig);
        posix_spawnattr_setsigdefault(&attributes, &defaults);

        std::vector<char*> args;
        for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);

        pid_t pid = -1;
        int rc = argv.empty() ? EINVAL
                              : ::posix_spawn(&pid, argv[0].c_str(), &actions, &attributes,
                                              args.data(), childEnvironment());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        closeFd(upstream);
        ::close(next[1]);
        if (rc != 0) {
            ::close(next[0]);
            if (error) {
                *error = "cannot start " + (argv.empty() ? std::string("stage") : argv[0]) + ": " +
                         std::strerror(rc);
            }
            return nullptr;
        }
        if (i == 0) {
            pipeline->group_ = pid;
            RunningGroups::shared().add(pid);
        }
        pipeline->pids_.push_back(pid);
        upstream = next[0];
    }
    pipeline->output_ = upstream;
    setNonBlocking(pipeline->input_);
    setNonBlocking(pipeline->output_);
    return pipeline;
}

ApertiumPipeline::~ApertiumPipeline() {
    stop();
}

void ApertiumPipeline::stop() {
    closeFd(input_);
    closeFd(output_);
    if (group_ > 0 && running_) ::kill(-group_, SIGKILL);
    for (pid_t pid : pids_) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    // Only once its leader is reaped can the group's number be used again.
    if (group_ > 0 && running_) RunningGroups::shared().remove(group_);
    pids_.clear();
    running_ = false;
}

ApertiumPipeline::Exchange ApertiumPipeline::exchange(const std::vector<std::string>& chunks,
                                                      double stallSeconds,
                                                      const CancellationToken* cancel) {
    Exchange result;
    if (!running_) {
        result.ending = Ending::died;
        return result;
    }
    if (chunks.empty()) return result;

    SigpipeGuard sigpipeGuard;
    auto wake = std::make_shared<Wake>();
    // A copy of the token shares its state, so the handler can be added and removed.
    std::optional<CancellationToken> token;
    size_t handler = 0;
    if (cancel) {
        token = *cancel;
        handler = token->onCancel([wake] { wake->signal(); });
    }
    auto finish = [&](Ending ending) {
        if (token) token->removeHandler(handler);
        result.ending = ending;
        if (ending != Ending::answered) stop();
        return result;
    };

    std::string outgoing;
    for (const auto& chunk : chunks) outgoing.append(chunk);
    size_t written = 0;
    std::string incoming;

    using Steady = std::chrono::steady_clock;
    const auto stallLimit = std::chrono::duration_cast<Steady::duration>(
        std::chrono::duration<double>(std::max(stallSeconds, 0.0)));
    auto lastProgress = Steady::now();
    char buffer[65536];

    while (result.answers.size() < chunks.size()) {
        if (cancel && cancel->isCancelled()) return finish(Ending::cancelled);
        const auto remaining = lastProgress + stallLimit - Steady::now();
        if (remaining <= Steady::duration::zero()) return finish(Ending::stalled);

        pollfd fds[3];
        nfds_t count = 0;
        fds[count++] = {output_, POLLIN, 0};
        fds[count++] = {wake->fd, POLLIN, 0};
        const bool writing = written < outgoing.size();
        if (writing) fds[count++] = {input_, POLLOUT, 0};

        auto waitMs = std::chrono::duration_cast<std::chrono::milliseconds>(remaining).count() + 1;
        int ready = ::poll(fds, count, static_cast<int>(std::min<long long>(waitMs, 60'000)));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return finish(Ending::died);
        }
        if (ready == 0) continue;
        if (fds[1].revents != 0) continue;  // cancellation: checked at the top

        if (writing && fds[2].revents != 0) {
            ssize_t n = ::write(input_, outgoing.data() + written, outgoing.size() - written);
            if (n > 0) {
                written += static_cast<size_t>(n);
                lastProgress = Steady::now();
                if (written == outgoing.size())
                    outgoing.clear(), written = 0, outgoing.shrink_to_fit();
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return finish(Ending::died);
            }
        }
        if (fds[0].revents != 0) {
            ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n > 0) {
                lastProgress = Steady::now();
                size_t start = 0;
                for (ssize_t i = 0; i < n; ++i) {
                    if (buffer[i] != '\0') continue;
                    incoming.append(buffer + start, static_cast<size_t>(i) - start);
                    if (result.answers.size() < chunks.size())
                        result.answers.push_back(std::move(incoming));
                    incoming.clear();
                    start = static_cast<size_t>(i) + 1;
                }
                incoming.append(buffer + start, static_cast<size_t>(n) - start);
            } else if (n == 0) {
                return finish(Ending::died);
            } else if (errno != EAGAIN && errno != EINTR) {
                return finish(Ending::died);
            }
        }
    }
    // Bytes after the last answer would belong to no chunk: the stream is out of step.
    if (!incoming.empty()) return finish(Ending::died);
    return finish(Ending::answered);
}

}  // namespace tolvane
