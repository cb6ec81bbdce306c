// `tolvane-mail enable-extension`, run by set-up scripts, possibly several at once.
#include <signal.h>
#include <sys/resource.h>

#include <QProcess>
#include <QString>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "mail_client/extension_settings.h"
#include "mail_client/mail_client_paths.h"
#include "platform/foundation/testing/temp_home.h"

namespace tolvane {
namespace {

using namespace mail_client;

TEST(EnableExtensionCommand, TwentyRunsAtOnceKeepEveryTick) {
    test_support::TemporaryHome home;
    constexpr int kRuns = 20;
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int i = 0; i < kRuns; ++i) {
        auto process = std::make_unique<QProcess>();
        process->start(TOLVANE_MAIL_PROGRAM,
                       {"enable-extension", QString("App%1.app/Ext.appex").arg(i)});
        runs.push_back(std::move(process));
    }
    for (auto& process : runs) {
        ASSERT_TRUE(process->waitForFinished(30000));
        EXPECT_EQ(process->exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process->exitCode(), 0) << process->readAllStandardError().toStdString();
    }
    const QStringList ticked =
        ExtensionSettings(MailClientPaths::settingsFile()).enabledIdentifiers();
    EXPECT_EQ(ticked.size(), kRuns) << ticked.join(' ').toStdString();
    for (int i = 0; i < kRuns; ++i)
        EXPECT_TRUE(ticked.contains(QString("App%1.app/Ext.appex").arg(i))) << i;
}

// A settings file that cannot be read keeps what it holds, and the command says it failed.
TEST(EnableExtensionCommand, ASettingsFileThatCannotBeReadIsKeptAndTheRunFails) {
    test_support::TemporaryHome home;
    const std::filesystem::path file = MailClientPaths::settingsFile().toStdString();
    std::filesystem::create_directories(file.parent_path());
    const std::string content = R"({"EnabledExtensions":["A.app/B.appex"],"deep":)" +
                                std::string(100'000, '[') + std::string(100'000, ']') + "}";
    { std::ofstream(file, std::ios::binary) << content; }
    QProcess process;
    process.start(TOLVANE_MAIL_PROGRAM, {"enable-extension", "C.app/D.appex"});
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitCode(), 1);
    EXPECT_EQ(std::filesystem::file_size(file), content.size());
    const std::string said = process.readAllStandardError().toStdString();
    EXPECT_NE(said.find("enable-extension: C.app/D.appex not ticked: " + file.string() +
                        " could not be read ("),
              std::string::npos)
        << said;
}

// A tick already there is not written again: a file that can be read but not written (a full
// disk here: a file-size limit of one byte, which the run inherits) keeps the extension on, and
// the run says so and succeeds. A new tick on that file fails and says the file was not written.
TEST(EnableExtensionCommand, ATickAlreadyThereIsNotWrittenAgain) {
    test_support::TemporaryHome home;
    const std::filesystem::path file = MailClientPaths::settingsFile().toStdString();
    ASSERT_TRUE(
        ExtensionSettings(MailClientPaths::settingsFile()).setEnabled("A.app/B.appex", true));
    const auto before = std::filesystem::last_write_time(file);
    const auto size = std::filesystem::file_size(file);

    struct Run {
        int exitCode;
        std::string out, err;
    };
    auto run = [](const QString& identifier) {
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        const sighandler_t previous = signal(SIGXFSZ, SIG_IGN);
        rlimit tiny = saved;
        tiny.rlim_cur = 1;
        setrlimit(RLIMIT_FSIZE, &tiny);
        QProcess process;
        process.start(TOLVANE_MAIL_PROGRAM, {"enable-extension", identifier});
        const bool started = process.waitForStarted(30000);
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previous);
        EXPECT_TRUE(started);
        EXPECT_TRUE(process.waitForFinished(30000));
        return Run{process.exitCode(), process.readAllStandardOutput().toStdString(),
                   process.readAllStandardError().toStdString()};
    };

    const Run again = run("A.app/B.appex");
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "enable-extension: A.app/B.appex is already on\n");
    EXPECT_EQ(std::filesystem::last_write_time(file), before);
    EXPECT_EQ(std::filesystem::file_size(file), size);

    const Run fresh = run("C.app/D.appex");
    EXPECT_EQ(fresh.exitCode, 1);
    EXPECT_EQ(fresh.err, "enable-extension: C.app/D.appex not ticked: " + file.string() +
                             " could not be written (File too large); it is kept as it is\n");
    EXPECT_FALSE(ExtensionSettings(MailClientPaths::settingsFile()).isEnabled("C.app/D.appex"));
}

}  // namespace
}  // namespace tolvane
