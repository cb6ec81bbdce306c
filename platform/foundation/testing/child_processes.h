#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace tolvane::test_support {

// Other processes for cross-process tests: this test binary started afresh (no threads inherited,
// unlike a bare fork) running only the test `ChildProcess.<role>`, with the same HOME and XDG
// folders. Starts `count` of them at once and returns true when every one passed. Child tests
// begin with CHILD_PROCESS_ONLY().
inline bool runChildProcessesTogether(const std::string& role, int count) {
    const std::string filter = "--gtest_filter=ChildProcess." + role;
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        // Everything the child needs is built before fork: after it only exec is called.
        std::vector<std::string> env = {"TOLVANE_CHILD_PROCESS=1",
                                        "TOLVANE_CHILD_INDEX=" + std::to_string(i)};
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& entry : env) envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string arg0 = "child", arg1 = filter, arg2 = "--gtest_brief=1";
        char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
        pid_t pid = fork();
        if (pid == 0) {
            execve("/proc/self/exe", argv, envp.data());
            _exit(127);
        }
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
    const std::string filter = "--gtest_filter=ChildProcess." + role;
    std::vector<std::string> env = {"TOLVANE_CHILD_PROCESS=1", "TOLVANE_CHILD_INDEX=0"};
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string arg0 = "child", arg1 = filter, arg2 = "--gtest_brief=1";
    char* argv[] = {arg0.data(), arg1.data(), arg2.data(), nullptr};
    int errors[2];
    ChildOutcome outcome;
    if (pipe(errors) != 0) return outcome;
    pid_t pid = fork();
    if (pid == 0) {
        dup2(errors[1], STDERR_FILENO);
        close(errors[0]);
        close(errors[1]);
        execve("/proc/self/exe", argv, envp.data());
        _exit(127);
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
