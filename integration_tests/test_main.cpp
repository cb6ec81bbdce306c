// The plug-in's views and the mail client's window are widgets, and the plug-in's main queue is
// drained by the host's event loop, so these tests run with an application object, without a
// display.
//
// The plug-in keeps its process-wide objects once loaded (it is opened once and never closed), so
// a test that ran after another in the same process would start from that test's settings, stores
// and cache. CTest starts one process per test; started for several tests (the binary run whole,
// a wildcard filter, a shuffle), the binary starts itself once for each of them instead.
#include <QApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "platform/foundation/process_end.h"

namespace {

constexpr const char* ownProcessVariable = "TOLVANE_TEST_OWN_PROCESS";

// Whether `arguments` run exactly one named test, or only list them: then this process runs.
bool runsHere(const QStringList& arguments) {
    if (qEnvironmentVariableIsSet(ownProcessVariable)) return true;
    for (const QString& argument : arguments) {
        if (argument == "--gtest_list_tests") return true;
    }
    QString filter;
    for (const QString& argument : arguments) {
        if (argument.startsWith("--gtest_filter=")) filter = argument.mid(15);
    }
    static const QString patterns = QStringLiteral("*?:-");
    if (filter.isEmpty()) return false;
    for (QChar c : filter) {
        if (patterns.contains(c)) return false;
    }
    return true;
}

// The full names of the tests `arguments` select, as the binary lists them; none when it could not
// list them.
std::optional<QStringList> selectedTests(const QStringList& arguments) {
    QProcess listing;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(ownProcessVariable, "1");
    listing.setProcessEnvironment(environment);
    listing.start(QStringLiteral("/proc/self/exe"), arguments + QStringList{"--gtest_list_tests"});
    listing.waitForFinished(-1);
    if (listing.exitStatus() != QProcess::NormalExit || listing.exitCode() != 0)
        return std::nullopt;
    QStringList names;
    QString suite;
    for (const QString& raw : QString::fromUtf8(listing.readAllStandardOutput()).split('\n')) {
        const QString line = raw.section('#', 0, 0).trimmed();
        if (line.isEmpty()) continue;
        if (!raw.startsWith(' ')) {
            suite = line;  // "Suite."
        } else if (!line.startsWith("DISABLED_") && !suite.startsWith("DISABLED_")) {
            names << suite + line;
        }
    }
    return names;
}

// Runs each selected test in a process of its own, its output shown as it comes; 0 when all
// passed.
int runEachInItsOwnProcess(const QStringList& arguments) {
    const std::optional<QStringList> selected = selectedTests(arguments);
    if (!selected) {
        std::fprintf(stderr, "could not list the tests to run\n");
        return 1;
    }
    const QStringList& names = *selected;
    QStringList failed;
    for (const QString& name : names) {
        QProcess test;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(ownProcessVariable, "1");
        test.setProcessEnvironment(environment);
        test.setProcessChannelMode(QProcess::ForwardedChannels);
        test.start(QStringLiteral("/proc/self/exe"),
                   arguments + QStringList{"--gtest_filter=" + name});
        test.waitForFinished(-1);
        if (test.exitStatus() != QProcess::NormalExit || test.exitCode() != 0) failed << name;
    }
    std::printf("[==========] %lld tests, each in a process of its own; %lld failed\n",
                static_cast<long long>(names.size()), static_cast<long long>(failed.size()));
    for (const QString& name : failed) std::printf("[  FAILED  ] %s\n", qPrintable(name));
    return failed.isEmpty() ? 0 : 1;
}

}  // namespace

static int runTests(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The mail client's message view draws with the browser engine, which asks for this first.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    if (!runsHere(arguments)) return runEachInItsOwnProcess(arguments);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

int main(int argc, char** argv) {
    tolvane::ProcessEnd::finish(runTests(argc, argv));
}
