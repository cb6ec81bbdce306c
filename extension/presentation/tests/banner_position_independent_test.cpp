// The banner's place checked by a reader that shares no code with the extension: every fixture
// of tests/fixtures/banner_position gets the banner (a message through apply, an HTML text through
// insert), and tests/independent_reader/banner_position_check.py parses the result as browsers do
// (html5lib) and checks that the banner is the body's first content, hidden by no ancestor, in no
// attribute value, styled so that the sender's style sheets cannot hide it, and behind a leading
// byte-order mark and document type (which still opens the document).
#include "extension/presentation/in_email_banner.h"

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace tolvane {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSentence = "Translated from Spanish";
// Debian's interpreter, for which python3-html5lib is installed.
constexpr const char* kPython = "/usr/bin/python3";

const fs::path kSourceDir = TOLVANE_SOURCE_DIR;
const fs::path kFixtures = kSourceDir / "extension/presentation/tests/fixtures/banner_position";
const fs::path kChecker =
    kSourceDir / "extension/presentation/tests/independent_reader/banner_position_check.py";

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(BannerPositionIndependentTest, EveryFixtureShowsTheBannerFirstInTheBody) {
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    QStringList arguments{QString::fromStdString(kChecker.string()), kSentence};
    std::vector<fs::path> fixtures;
    for (const auto& entry : fs::directory_iterator(kFixtures)) fixtures.push_back(entry.path());
    std::sort(fixtures.begin(), fixtures.end());
    ASSERT_GE(fixtures.size(), 3u);
    for (const fs::path& fixture : fixtures) {
        const std::string input = readFile(fixture);
        std::string output;
        if (fixture.extension() == ".eml") {
            const std::optional<std::string> applied = InEmailBanner::apply(kSentence, input);
            ASSERT_TRUE(applied.has_value()) << fixture;
            output = *applied;
        } else {
            output = InEmailBanner::insert(kSentence, input);
        }
        const fs::path written = fs::path(out.path().toStdString()) / fixture.filename();
        writeFile(written, output);
        arguments << QString::fromStdString(written.string());
    }

    QProcess checker;
    checker.setProcessChannelMode(QProcess::MergedChannels);
    checker.start(kPython, arguments);
    ASSERT_TRUE(checker.waitForFinished(60000)) << "the checker did not finish";
    const std::string report = checker.readAll().toStdString();
    ASSERT_EQ(checker.exitStatus(), QProcess::NormalExit) << report;
    EXPECT_EQ(checker.exitCode(), 0) << report;
}

}  // namespace
}  // namespace tolvane
