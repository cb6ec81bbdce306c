// The built plug-in, loaded with dlopen by the stand-in mail client's headless decode, on the real
// engines: the answers a user would see, and the bytes outside the translated part kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "extension/mime/lossless_mime_object.h"
#include "platform/foundation/testing/temp_home.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

// Runs the built mail program as a child process with the built plug-in and checks what it prints
// and writes. Each test saves its settings, then passes its messages to one decode() call, which
// turns standard output into one Answer per message and keeps standard error as the log. Messages
// are compared as raw bytes, so files are read in binary mode and line ends count too. The tests
// are skipped where the language model or the Spanish-English mode is not installed.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

// What the headless decode printed for one message.
struct Answer {
    std::string file;
    bool answered = false;
    std::string banner;  // the "banner:" line's value
    std::string written;
};

struct DecodeRun {
    // Stays -1 if the pipe cannot be opened; otherwise the wait status from pclose, where 0 means
    // a normal exit with code 0.
    int status = -1;
    std::vector<Answer> answers;
    std::string log;
};

// A single quote cannot stand inside a single-quoted shell word, so the word is closed, an escaped
// quote added and the word reopened: it's becomes 'it'\''s'.
std::string quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

bool enginesInstalled() {
    return fs::exists(fs::path(TOLVANE_PLUGIN_MODULE).parent_path() / "Resources/lid.176.ftz") &&
           fs::exists("/usr/share/apertium/modes/spa-eng.mode");
}

class PluginDecode : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!enginesInstalled()) GTEST_SKIP() << "language model or apertium spa-eng missing";
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }

    void saveSettings(const std::string& base, const std::vector<std::string>& translate) {
        TranslationSettings settings = TranslationSettings::defaultValue();
        settings.baseLanguage = base;
        settings.translateLanguages = translate;
        TranslationSettings::save(settings, *TranslationSettings::sharedDefaults(),
                                  [](const std::string&) { return true; });
    }

    // The environment text goes in front of the command unquoted, as shell assignments such as
    // NAME=value. All files go to one process in the given order, which lets a later message meet
    // what an earlier one left in the cache.
    DecodeRun decode(const std::vector<fs::path>& files, const std::string& environment = "") {
        const fs::path out = home_.root() / ("out" + std::to_string(++runs_));
        // Uses the number the line above has just raised, so one run's output and log share it and
        // a second run overwrites neither.
        const fs::path log = home_.root() / ("log" + std::to_string(runs_));
        std::string command = environment + " " + quote(TOLVANE_MAIL_PROGRAM) +
                              " decode --plugin " + quote(TOLVANE_PLUGIN_MODULE) + " --out " +
                              quote(out.string());
        for (const fs::path& file : files) command += " " + quote(file.string());
        // Log text goes to its own file, so it cannot break up the answer lines on the pipe.
        command += " 2>" + quote(log.string());
        DecodeRun run;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return run;
        std::string text;
        char buffer[4096];
        // The pipe is read to its end before pclose, or a child with much to print could be cut
        // off by the closed pipe.
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        // Waits for the child to exit, so the log is complete when it is read.
        run.status = pclose(pipe);
        run.log = readFile(log);
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
            // A "== " line opens a new answer and the lines after it fill in the last one.
            // Anything before the first is ignored, and a missing "answer: " line leaves answered
            // false.
            if (line.rfind("== ", 0) == 0) {
                run.answers.push_back({line.substr(3), false, "", ""});
            } else if (!run.answers.empty() && line.rfind("answer: ", 0) == 0) {
                run.answers.back().answered = line == "answer: yes";
            } else if (!run.answers.empty() && line.rfind("banner: ", 0) == 0) {
                run.answers.back().banner = line.substr(8);
            } else if (!run.answers.empty() && line.rfind("written: ", 0) == 0) {
                run.answers.back().written = line.substr(9);
            }
        }
        return run;
    }

    test_support::TemporaryHome home_;
    int runs_ = 0;
};

fs::path demo(const std::string& name) {
    return fs::path(TOLVANE_SOURCE_DIR) / "resources/mail" / name;
}

// Every byte before and after the body of the part the client renders is as it arrived.
void expectOnlyRenderedBodyChanged(const std::string& input, const std::string& output) {
    std::shared_ptr<LosslessMime> mime = LosslessMime::init(input);
    // A failed ASSERT leaves only this helper; the calling test carries on.
    ASSERT_TRUE(mime);
    std::optional<int64_t> index = mime->preferredRenderableTextPartIndex(true);
    ASSERT_TRUE(index);
    std::optional<LosslessMime::TextPartInfo> info = mime->textPartInfo(*index);
    ASSERT_TRUE(info);
    const auto offset = static_cast<std::size_t>(info->encodedBodyOffset);
    const auto end = offset + static_cast<std::size_t>(info->encodedBodyLength);
    // With 100 input bytes and a body of 50 at offset 40, end is 90 and tail is 10: the output
    // must keep the first 40 and the last 10 bytes, while its body may have any length.
    const std::size_t tail = input.size() - end;
    // Keeps the subtraction below from wrapping and the two kept ranges from overlapping in a
    // short output.
    ASSERT_GE(output.size(), offset + tail);
    EXPECT_EQ(output.substr(0, offset), input.substr(0, offset));
    EXPECT_EQ(output.substr(output.size() - tail), input.substr(end));
    EXPECT_TRUE(LosslessMime::init(output)) << "the answer does not parse";
}

TEST_F(PluginDecode, SpanishIsTranslatedEnglishIsNotAnsweredAndASecondOpeningIsACacheHit) {
    saveSettings("en", {"es"});
    const fs::path html = demo("01-es-huerta-html.eml");
    const fs::path plain = demo("02-es-asturias-plain.eml");
    const fs::path english = demo("05-en-migration.eml");
    DecodeRun run = decode({html, plain, english, html});
    ASSERT_EQ(run.status, 0) << run.log;
    ASSERT_EQ(run.answers.size(), 4u);

    for (int i : {0, 1}) {
        SCOPED_TRACE(run.answers[i].file);
        EXPECT_TRUE(run.answers[i].answered);
        const std::string input = readFile(run.answers[i].file);
        const std::string output = readFile(run.answers[i].written);
        EXPECT_NE(output, input);
        expectOnlyRenderedBodyChanged(input, output);
    }
    EXPECT_FALSE(run.answers[2].answered);
    EXPECT_EQ(run.answers[2].banner, "none");
    EXPECT_EQ(readFile(run.answers[2].written), readFile(english));

    // The same message again: from the cache, byte for byte.
    EXPECT_TRUE(run.answers[3].answered);
    EXPECT_EQ(readFile(run.answers[3].written), readFile(run.answers[0].written));
    EXPECT_EQ(run.answers[3].banner, run.answers[0].banner);
    // Equal bytes could also come from translating twice; the log line shows that the cache was
    // used.
    EXPECT_NE(run.log.find("Decode cache hit"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Decode processed"), std::string::npos);
}

TEST_F(PluginDecode, EmptyAndHugeMessagesAreAnsweredWithinTheBudget) {
    saveSettings("en", {"es"});
    const fs::path empty = home_.root() / "empty.eml";
    std::ofstream(empty).close();
    const fs::path huge = home_.root() / "huge.eml";
    {
        std::ofstream out(huge, std::ios::binary);
        out << "From: a@example.com\r\nSubject: big\r\nContent-Type: text/plain; "
               "charset=utf-8\r\n\r\n";
        const std::string line(998, 'x');
        // Each line is 1000 bytes with its CR LF, so the body is 51,200 lines or 51,200,000 bytes.
        for (int i = 0; i < 50 * 1024; ++i) out << line << "\r\n";
    }
    DecodeRun run = decode({empty, huge});
    ASSERT_EQ(run.status, 0) << run.log;
    ASSERT_EQ(run.answers.size(), 2u);
    // Neither gets a translation: the empty one has nothing to show, the huge one is not Spanish
    // or ran out of time; both come back as they arrived.
    for (const Answer& answer : run.answers) {
        SCOPED_TRACE(answer.file);
        EXPECT_FALSE(answer.answered);
        EXPECT_EQ(readFile(answer.written), readFile(answer.file));
    }
}

std::vector<fs::path> corpusMessages() {
    std::vector<fs::path> files;
    // With an error code, a missing folder gives an empty list instead of an exception, and the
    // test's minimum count then fails.
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(TOLVANE_CORPUS_DIR, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file() && it->path().extension() == ".eml") files.push_back(it->path());
    }
    // Directory order is unspecified; sorting gives each run the same order.
    std::sort(files.begin(), files.end());
    return files;
}

TEST_F(PluginDecode, EveryCorpusMessageUnderASpanishBaseLanguage) {
    saveSettings("es", {"en"});
    const std::vector<fs::path> files = corpusMessages();
    ASSERT_GE(files.size(), 100u);
    DecodeRun run = decode(files);
    ASSERT_EQ(run.status, 0) << run.log;
    ASSERT_EQ(run.answers.size(), files.size()) << "the client or the plug-in stopped early";
    int changed = 0;
    for (const Answer& answer : run.answers) {
        SCOPED_TRACE(answer.file);
        const std::string input = readFile(answer.file);
        const std::string output = readFile(answer.written);
        if (!answer.answered) {
            EXPECT_EQ(output, input);
            continue;
        }
        // An answer changes the message or shows a banner; otherwise there is none.
        EXPECT_TRUE(output != input || answer.banner != "none");
        if (output == input) continue;
        ++changed;
        expectOnlyRenderedBodyChanged(input, output);
    }
    RecordProperty("changed", changed);
}

}  // namespace
}  // namespace tolvane
