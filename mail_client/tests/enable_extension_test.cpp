// `tolvane-mail enable-extension`, run by set-up scripts, possibly several at once.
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
}

}  // namespace
}  // namespace tolvane
