#pragma once

// A D-Bus message bus of a test's own: a `dbus-daemon` started with a temporary configuration that
// listens on a socket in a fresh temporary folder, knows no activatable services and lets anyone
// own any name. The daemon is ended (SIGTERM, then reaped) and the folder removed when the object
// goes. Header-only, for the tests of any folder:
//
//     tolvane::test_support::PrivateBus bus;
//     if (!bus.started()) GTEST_SKIP() << bus.error();
//     QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "test");
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tolvane::test_support {

class PrivateBus {
  public:
    PrivateBus() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern =
            std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/tolvane-bus-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            error_ = "mkdtemp failed";
            return;
        }
        folder_ = pattern;
        const auto config = folder_ / "bus.conf";
        {
            std::ofstream out(config);
            out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration "
                   "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                   "<busconfig><type>session</type>"
                << "<listen>unix:path=" << (folder_ / "bus").string() << "</listen>"
                << "<auth>EXTERNAL</auth><policy context=\"default\">"
                   "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                   "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        }
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            error_ = "pipe failed";
            return;
        }
        std::vector<std::string> arguments = {"dbus-daemon", "--nofork", "--nosyslog",
                                              "--config-file=" + config.string(),
                                              "--print-address=3"};
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ == 0) {
            // The daemon ends with the test process, even when a test crashes or is killed.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(127);
            if (fds[1] == 3) {
                fcntl(3, F_SETFD, 0);
            } else {
                dup2(fds[1], 3);
            }
            execvp("dbus-daemon", argv.data());
            _exit(127);
        }
        close(fds[1]);
        if (pid_ < 0) {
            close(fds[0]);
            error_ = "dbus-daemon could not be started";
            return;
        }
        // The daemon prints its address once it listens.
        std::string line;
        char buffer[256];
        while (line.find('\n') == std::string::npos) {
            pollfd descriptor{fds[0], POLLIN, 0};
            if (poll(&descriptor, 1, 10000) <= 0) break;
            ssize_t count = read(fds[0], buffer, sizeof buffer);
            if (count <= 0) break;
            line.append(buffer, static_cast<size_t>(count));
        }
        close(fds[0]);
        if (auto end = line.find('\n'); end != std::string::npos) {
            address_ = line.substr(0, end);
        } else {
            error_ = "dbus-daemon printed no address";
        }
    }

    ~PrivateBus() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }

    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool started() const { return !address_.empty(); }
    const std::string& address() const { return address_; }
    const std::string& error() const { return error_; }
    pid_t pid() const { return pid_; }

  private:
    std::filesystem::path folder_;
    pid_t pid_ = -1;
    std::string address_;
    std::string error_;
};

}  // namespace tolvane::test_support
