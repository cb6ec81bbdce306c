#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tolvane::test_support {

// What exec needs to start this test binary afresh running only `ChildProcess.<role>`: built
// before fork, since after it the child only calls exec.
class ChildCommand {
  public:
    ChildCommand(const std::string& role, int index)
        : arguments_{"child", "--gtest_filter=ChildProcess." + role, "--gtest_brief=1"},
          environment_{"TOLVANE_CHILD_PROCESS=1", "TOLVANE_CHILD_INDEX=" + std::to_string(index)} {
        for (char** e = environ; *e; ++e) environment_.emplace_back(*e);
        for (auto& argument : arguments_) argv_.push_back(argument.data());
        argv_.push_back(nullptr);
        for (auto& entry : environment_) envp_.push_back(entry.data());
        envp_.push_back(nullptr);
    }

    [[noreturn]] void exec() {
        execve("/proc/self/exe", argv_.data(), envp_.data());
        _exit(127);
    }

  private:
    std::vector<std::string> arguments_;
    std::vector<std::string> environment_;
    std::vector<char*> argv_;
    std::vector<char*> envp_;
};

// Other processes for cross-process tests: this test binary started afresh (no threads inherited,
// unlike a bare fork) running only the test `ChildProcess.<role>`, with the same HOME and XDG
// folders. Starts `count` of them at once and returns true when every one passed. Child tests
// begin with CHILD_PROCESS_ONLY().
inline bool runChildProcessesTogether(const std::string& role, int count) {
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        ChildCommand command(role, i);
        pid_t pid = fork();
        if (pid == 0) command.exec();
        children.push_back(pid);
    }
    bool allPassed = true;
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        allPassed = allPassed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return allPassed;
}

inline int runChildProcess(const std::string& role) {
    return runChildProcessesTogether(role, 1) ? 0 : 1;
}

// How a child process ended, and what it wrote to its standard error.
struct ChildOutcome {
    bool exited = false;  // false: ended by a signal
    int status = -1;      // the exit status, or the signal
    std::string errorOutput;
};

// Runs the test `ChildProcess.<role>` in this test binary started afresh, and tells how it ended:
// for tests of how a process ends, which the child's own test cannot see.
inline ChildOutcome runChildProcessForOutcome(const std::string& role) {
    ChildCommand command(role, 0);
    int errors[2];
    ChildOutcome outcome;
    if (pipe(errors) != 0) return outcome;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(errors[1], STDERR_FILENO);
        close(errors[0]);
        close(errors[1]);
        command.exec();
    }
    close(errors[1]);
    char buffer[4096];
    ssize_t count = 0;
    while ((count = read(errors[0], buffer, sizeof buffer)) > 0) {
        outcome.errorOutput.append(buffer, static_cast<size_t>(count));
    }
    close(errors[0]);
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return outcome;
    outcome.exited = WIFEXITED(status);
    outcome.status = outcome.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return outcome;
}

inline int childIndex() {
    const char* index = getenv("TOLVANE_CHILD_INDEX");
    return index ? atoi(index) : 0;
}

#define CHILD_PROCESS_ONLY()                                                                  \
    do {                                                                                      \
        if (!getenv("TOLVANE_CHILD_PROCESS")) GTEST_SKIP() << "runs only as a child process"; \
    } while (0)

}  // namespace tolvane::test_support
