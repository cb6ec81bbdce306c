// The mail client's headless decode run in the test's own process on the test build of the
// plug-in, whose clock and translations the test drives: a translation that runs past the
// plug-in's time is answered for now, and the decode stays on the message until the plug-in's
// reload has shown it translated, as the window does; a message the plug-in answers at once is
// printed once.
#include <dlfcn.h>

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mail_client/headless_decode.h"
#include "platform/foundation/testing/temp_home.h"
#include "shared/translation_settings.h"
#include "shared/translation_storage.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

fs::path demo(const std::string& name) {
    return fs::path(TOLVANE_SOURCE_DIR) / "resources/mail" / name;
}

bool modelInstalled() {
    return fs::exists(fs::path(TOLVANE_PLUGIN_MODULE).parent_path() / "Resources/lid.176.ftz");
}

// What the decode prints, which another thread may wait on.
class WatchedOutput final : public QIODevice {
  public:
    WatchedOutput() { open(QIODevice::WriteOnly); }

    // Waits (real time, bounded) until the printed text holds `text`.
    bool waitFor(const std::string& text) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(30),
                                 [&] { return printed_.find(text) != std::string::npos; });
    }
    QString printed() const {
        std::lock_guard lock(mutex_);
        return QString::fromStdString(printed_);
    }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 length) override {
        {
            std::lock_guard lock(mutex_);
            printed_.append(data, static_cast<std::size_t>(length));
        }
        changed_.notify_all();
        return length;
    }

  private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string printed_;
};

// The lines printed for each message, after its "== FILE" line.
std::vector<std::vector<std::string>> blocksOf(const QString& printed) {
    std::vector<std::vector<std::string>> blocks;
    std::istringstream lines(printed.toStdString());
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("== ", 0) == 0) {
            blocks.emplace_back();
        } else if (!blocks.empty()) {
            blocks.back().push_back(line);
        }
    }
    return blocks;
}

using HoldFunction = void (*)(int);
using ReleaseFunction = void (*)();
using WaitForTimerFunction = int (*)(double);
using AdvanceFunction = void (*)(double);

TEST(HeadlessDecodeReload, ATranslationAnsweredForNowIsDecodedAgainAtThePluginsReload) {
    if (!modelInstalled()) GTEST_SKIP() << "language model missing";
    test_support::TemporaryHome home;
    TranslationSettings settings = TranslationSettings::defaultValue();
    settings.baseLanguage = "en";
    settings.translateLanguages = {"es"};
    TranslationSettings::save(settings, *TranslationSettings::sharedDefaults(),
                              [](const std::string&) { return true; });
    ASSERT_TRUE(TranslationSettings::sharedDefaults()->set(BannerSettings::defaultsKey,
                                                           PropertyValue(false)));

    // The same module the decode opens (a module is opened once per process).
    void* module = dlopen(TOLVANE_TESTING_PLUGIN_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(module) << dlerror();
    auto hold = reinterpret_cast<HoldFunction>(dlsym(module, "tolvane_testing_hold_translations"));
    auto release =
        reinterpret_cast<ReleaseFunction>(dlsym(module, "tolvane_testing_release_translations"));
    auto waitForTimer =
        reinterpret_cast<WaitForTimerFunction>(dlsym(module, "tolvane_testing_wait_for_timer"));
    auto advance =
        reinterpret_cast<AdvanceFunction>(dlsym(module, "tolvane_testing_advance_clock"));
    ASSERT_TRUE(hold && release && waitForTimer && advance);

    const fs::path spanish = demo("02-es-asturias-plain.eml");
    const fs::path english = demo("05-en-migration.eml");
    const fs::path out = home.root() / "out";
    hold(1);
    // The plug-in's side of the slow translation: its 3.0 s run out while the batch is held, so
    // the decode answers for now and the background run takes the message on; once that answer
    // is printed, the batches answer, the run ends and asks for the reload.
    WatchedOutput watched;
    bool ranOut = false;
    bool answeredForNow = false;
    std::thread plugin([&] {
        ranOut = waitForTimer(3.0) == 1;
        if (ranOut) {
            advance(3.0);
            answeredForNow = watched.waitFor("banner: title=\"Translating from Spanish");
        }
        release();
    });
    QString errors;
    QTextStream output(&watched);
    QTextStream errorOutput(&errors);
    const int status = mail_client::runHeadlessDecode(
        {QStringLiteral("--plugin"), QString::fromUtf8(TOLVANE_TESTING_PLUGIN_MODULE),
         QStringLiteral("--out"), QString::fromStdString(out.string()),
         QString::fromStdString(spanish.string()), QString::fromStdString(english.string())},
        output, errorOutput);
    output.flush();
    plugin.join();
    const QString printed = watched.printed();
    ASSERT_TRUE(ranOut) << "the translation's 3.0 s wait never began";
    EXPECT_TRUE(answeredForNow) << printed.toStdString();
    ASSERT_EQ(status, 0) << errors.toStdString();

    const auto blocks = blocksOf(printed);
    ASSERT_EQ(blocks.size(), 2u) << printed.toStdString();
    const fs::path written = out / spanish.filename();
    const std::vector<std::string> expected = {
        "answer: yes",
        "banner: title=\"Translating from Spanish…\" button=\"\" dismissable=no",
        "written: " + written.string(),
        "reload: decoded again at the extension's request",
        "answer: yes",
    };
    ASSERT_GE(blocks[0].size(), expected.size() + 1) << printed.toStdString();
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i == 1) {
            EXPECT_EQ(blocks[0][i].rfind("banner: title=\"Translating from Spanish", 0), 0u)
                << blocks[0][i];
        } else {
            EXPECT_EQ(blocks[0][i], expected[i]);
        }
    }
    // The last answer is the translation, in the file the window's bytes were written to.
    EXPECT_EQ(blocks[0][expected.size()].rfind("banner: title=\"Translated from Spanish", 0), 0u)
        << printed.toStdString();
    EXPECT_EQ(blocks[0].back(), "written: " + written.string());
    EXPECT_NE(readFile(written), readFile(spanish));
    EXPECT_EQ(std::count(blocks[0].begin(), blocks[0].end(),
                         "reload: decoded again at the extension's request"),
              1);

    // The English message is answered at once and for good: printed once, as it arrived.
    ASSERT_EQ(blocks[1].size(), 3u) << printed.toStdString();
    EXPECT_EQ(blocks[1][0], "answer: no answer");
    EXPECT_EQ(blocks[1][1], "banner: none");
    EXPECT_EQ(readFile(out / english.filename()), readFile(english));
}

}  // namespace
}  // namespace tolvane
