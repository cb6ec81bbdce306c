// The built program, started twice over the real socket: the second start hands its link (or a
// reopen) to the running one and ends. And the running program's end on a signal.
#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/appkit/testing/offscreen_application.h"
#include "platform/foundation/testing/temp_home.h"

namespace tolvane {
namespace {

// The build tree's program: from CTest's variable, else beside this test binary
// (build/app/shell/tolvane_app_shell_tests).
std::filesystem::path programPath() {
    std::filesystem::path build;
    if (const char* variable = std::getenv("TOLVANE_TEST_BINARY_DIR")) {
        build = variable;
    } else {
        std::error_code error;
        build = std::filesystem::read_symlink("/proc/self/exe", error)
                    .parent_path()
                    .parent_path()
                    .parent_path();
    }
    return build / "lib" / "tolvane" / "Tolvane.app" / "Tolvane";
}

class DeepLinkProcessTest : public ::testing::Test {
  protected:
    void SetUp() override {
        test_support::ensureOffscreenApplication();
        ASSERT_TRUE(std::filesystem::exists(programPath())) << programPath() << " is not built";
        environment = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"}) {
            environment.insert(name, std::getenv(name));
        }
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("TOLVANE_LOG_LEVEL", "info");
        environment.insert("TOLVANE_DESKTOP_REGISTRATION", "0");
        environment.insert("TOLVANE_TELEMETRY_ENDPOINT", "https://127.0.0.1:9/");
    }

    void TearDown() override {
        if (running.state() != QProcess::NotRunning) {
            running.terminate();  // our own child, by its process id
            if (!running.waitForFinished(10000)) running.kill();
        }
    }

    void startRunning(const QStringList& arguments) {
        running.setProcessEnvironment(environment);
        running.setProcessChannelMode(QProcess::SeparateChannels);
        running.start(QString::fromStdString(programPath().string()), arguments);
        ASSERT_TRUE(running.waitForStarted(10000));
    }

    // Reads the running program's log until `text` appears; false after 20 s.
    bool waitForLine(const std::string& text) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            log += running.readAllStandardError().toStdString();
            if (log.find(text) != std::string::npos) return true;
            if (std::chrono::steady_clock::now() > deadline) return false;
            running.waitForReadyRead(200);
        }
    }

    // Starts the program a second time and waits for it to end; its exit code (-1 when it went on
    // running), and what it wrote to its standard error.
    int startSecond(const QStringList& arguments, std::string* errors = nullptr) {
        QProcess second;
        second.setProcessEnvironment(environment);
        second.start(QString::fromStdString(programPath().string()), arguments);
        if (!second.waitForFinished(20000)) {
            second.kill();
            second.waitForFinished();
            return -1;
        }
        if (errors) *errors = second.readAllStandardError().toStdString();
        return second.exitCode();
    }

    test_support::TemporaryHome home;
    QProcessEnvironment environment;
    QProcess running;
    std::string log;
};

TEST_F(DeepLinkProcessTest, ASecondStartHandsItsLinkToTheRunningProgram) {
    struct Case {
        QString argument;
        std::string expected;  // the running program's line for it
    };
    const Case cases[] = {
        {"TOLVANE://Settings?download=es", "Download requested for es"},
        {"tolvane://settings?download=no", "Download requested for no"},
        {"tolvane://settings", "Received url=tolvane://settings windows=1"},
        {"tolvane://other", "Received url=tolvane://other windows=1"},
    };
    startRunning({});
    ASSERT_TRUE(waitForLine("Registered main window")) << log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument.toStdString());
        EXPECT_EQ(startSecond({c.argument}), 0);
        EXPECT_TRUE(waitForLine(c.expected)) << log;
    }
    // A second start with another scheme's link only reopens; one at login hands over nothing.
    EXPECT_EQ(startSecond({"https://example.com/?download=es"}), 0);
    EXPECT_EQ(startSecond({"--launched-at-login"}), 0);
    EXPECT_EQ(startSecond({"tolvane://settings?download=fr"}), 0);
    ASSERT_TRUE(waitForLine("Download requested for fr")) << log;
    EXPECT_EQ(log.find("example.com"), std::string::npos);
    EXPECT_EQ(running.state(), QProcess::Running);
}

TEST_F(DeepLinkProcessTest, AStartTheRunningProgramRefusesEndsWithAnError) {
    QStringList manyLinks;
    for (int i = 0; i < 33; ++i) manyLinks << "tolvane://settings";
    const QStringList cases[] = {
        {"tolvane://settings?download=de x"},
        {"tolvane://settings?download=" + QString(8200, 'a')},
        manyLinks,
    };
    startRunning({});
    ASSERT_TRUE(waitForLine("Registered main window")) << log;
    for (const auto& arguments : cases) {
        SCOPED_TRACE(arguments.first().left(40).toStdString());
        std::string errors;
        EXPECT_EQ(startSecond(arguments, &errors), 1);  // never a second running program
        EXPECT_NE(errors.find("Tolvane is already running and refused"), std::string::npos)
            << errors;
    }
    EXPECT_EQ(startSecond({"tolvane://settings?download=fr"}), 0);
    EXPECT_TRUE(waitForLine("Download requested for fr")) << log;
}

TEST_F(DeepLinkProcessTest, ALaunchAtLoginRunsWithoutAWindowUntilALinkArrives) {
    startRunning({"--launched-at-login"});
    ASSERT_TRUE(waitForLine("Launched at login: running in the background")) << log;
    EXPECT_EQ(log.find("Registered main window"), std::string::npos) << log;
    EXPECT_EQ(startSecond({"tolvane://settings?download=es"}), 0);
    EXPECT_TRUE(waitForLine("Download requested for es")) << log;
    EXPECT_NE(log.find("Registered main window"), std::string::npos) << log;
}

// A session's logout, a closed terminal and Ctrl+C end the running program as "Quit Tolvane"
// does: through its Quit path and orderly end, never killed by the signal.
TEST_F(DeepLinkProcessTest, EachEndSignalQuitsTheProgramThroughItsQuitPath) {
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        log.clear();
        startRunning({});
        ASSERT_TRUE(waitForLine("Registered main window")) << log;
        ASSERT_EQ(::kill(static_cast<pid_t>(running.processId()), signal), 0);
        ASSERT_TRUE(running.waitForFinished(20000));
        log += running.readAllStandardError().toStdString();
        EXPECT_EQ(running.exitStatus(), QProcess::NormalExit) << log;
        EXPECT_EQ(running.exitCode(), 0) << log;
        EXPECT_NE(log.find(std::string("Ending on SIG") + sigabbrev_np(signal) + ", as Quit does"),
                  std::string::npos)
            << log;
    }
}

}  // namespace
}  // namespace tolvane
