// A stand-in for the program in the relaunch test: it settles the single instance as the program
// does, and its first running copy relaunches itself through ApplicationRelauncher as an update
// would. Every start appends "<outcome> <pid>" to <folder>/log; a running copy adds
// "reopened <pid>" for each reopen handed to it and quits on the link "tolvane://quit".
//
//     tolvane_relaunch_probe FOLDER
//
// After the relaunch the first copy holds on to its place for as long as the program's own
// teardown could, here until the new copy has settled its start, so that the new copy meets it.
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "app/shell/application_relauncher.h"
#include "platform/appkit/instance_channel.h"
#include "platform/foundation/process_end.h"

using namespace tolvane;

namespace {

void record(const std::filesystem::path& folder, const std::string& outcome) {
    std::ofstream(folder / "log", std::ios::app) << outcome << ' ' << getpid() << '\n';
}

size_t recordedLines(const std::filesystem::path& folder) {
    std::ifstream log(folder / "log");
    std::string line;
    size_t count = 0;
    while (std::getline(log, line)) ++count;
    return count;
}

}  // namespace

static int runProgram(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::filesystem::path folder = argv[1];
    QCoreApplication application(argc, argv);

    InstanceServer server({"tolvane"}, [&folder](const InstanceMessage& message) {
        if (message.reopen) record(folder, "reopened");
        for (const auto& url : message.urls) {
            if (url == "tolvane://quit") QCoreApplication::quit();
        }
    });
    const auto path = InstanceChannel::socketPath("app.tolvane.relaunch-probe");
    if (!path) return 2;
    const auto claim = claimSingleInstance(*path, InstanceMessage{true, {}}, server);
    switch (claim.role) {
        case SingleInstanceClaim::Role::handedOff:
            record(folder, "handed-off");
            return 0;
        case SingleInstanceClaim::Role::refused:
            record(folder, "refused");
            return 1;
        case SingleInstanceClaim::Role::failed:
            record(folder, "failed");
            return 1;
        case SingleInstanceClaim::Role::primary:
            record(folder, "primary");
            break;
    }

    const auto marker = folder / "relaunched";
    const bool first = !std::filesystem::exists(marker);
    if (first) {
        std::ofstream(marker) << getpid() << '\n';
        QTimer::singleShot(0, [&server] {
            std::error_code error;
            const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
            ApplicationRelauncher::relaunchFromBundle(program.parent_path(), &server);
        });
    }
    const int status = application.exec();
    if (first) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (recordedLines(folder) < 2 && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    return status;
}

int main(int argc, char** argv) {
    tolvane::ProcessEnd::finish(runProgram(argc, argv));
}
