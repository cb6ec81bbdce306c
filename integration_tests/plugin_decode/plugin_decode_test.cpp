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

#include <nlohmann/json.hpp>

#include "extension/mime/lossless_mime_object.h"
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

// What the headless decode printed for one message.
struct Answer {
    std::string file;
    bool answered = false;
    std::string banner;  // the "banner:" line's value
    std::string written;
};

struct DecodeRun {
    int status = -1;
    std::vector<Answer> answers;
    std::string log;
};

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

    DecodeRun decode(const std::vector<fs::path>& files, const std::string& environment = "") {
        const fs::path out = home_.root() / ("out" + std::to_string(++runs_));
        const fs::path log = home_.root() / ("log" + std::to_string(runs_));
        std::string command = environment + " " + quote(TOLVANE_MAIL_PROGRAM) +
                              " decode --plugin " + quote(TOLVANE_PLUGIN_MODULE) + " --out " +
                              quote(out.string());
        for (const fs::path& file : files) command += " " + quote(file.string());
        command += " 2>" + quote(log.string());
        DecodeRun run;
        FILE* pipe = popen(command.c_str(), "r");
        if (!pipe) return run;
        std::string text;
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
        run.status = pclose(pipe);
        run.log = readFile(log);
        std::istringstream lines(text);
        std::string line;
        while (std::getline(lines, line)) {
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

// Where the header block of the part whose body starts at `bodyOffset` begins: after the last
// boundary line before it, or at the start of the message.
std::size_t partHeaderStart(const std::string& message, std::size_t bodyOffset) {
    std::size_t boundary = message.rfind("\n--", bodyOffset);
    if (boundary == std::string::npos) return 0;
    std::size_t lineEnd = message.find('\n', boundary + 1);
    return lineEnd == std::string::npos || lineEnd >= bodyOffset ? 0 : lineEnd + 1;
}

// The header lines of a part that a rewrite of its text must keep: all but the content type and
// the transfer encoding (with their continuation lines), which follow the new text.
std::vector<std::string> keptHeaderLines(const std::string& block) {
    std::vector<std::string> kept;
    std::istringstream lines(block);
    std::string line;
    bool skipping = false;
    while (std::getline(lines, line)) {
        const bool continuation = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        if (!continuation) {
            std::string lower = line;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            skipping = lower.rfind("content-type:", 0) == 0 ||
                       lower.rfind("content-transfer-encoding:", 0) == 0;
        }
        if (!skipping) kept.push_back(line);
    }
    return kept;
}

// Every byte outside the part the client renders is as it arrived, and of that part's headers
// only its content type and transfer encoding may change; the answer parses.
void expectOnlyRenderedPartChanged(const std::string& input, const std::string& output) {
    std::shared_ptr<LosslessMime> before = LosslessMime::init(input);
    std::shared_ptr<LosslessMime> after = LosslessMime::init(output);
    ASSERT_TRUE(before);
    ASSERT_TRUE(after) << "the answer does not parse";
    std::optional<int64_t> index = before->preferredRenderableTextPartIndex(true);
    ASSERT_TRUE(index);
    std::optional<LosslessMime::TextPartInfo> in = before->textPartInfo(*index);
    std::optional<LosslessMime::TextPartInfo> out = after->textPartInfo(*index);
    ASSERT_TRUE(in && out);
    const auto inBody = static_cast<std::size_t>(in->encodedBodyOffset);
    const auto inEnd = inBody + static_cast<std::size_t>(in->encodedBodyLength);
    const auto outBody = static_cast<std::size_t>(out->encodedBodyOffset);
    const auto outEnd = outBody + static_cast<std::size_t>(out->encodedBodyLength);
    const std::size_t headers = partHeaderStart(input, inBody);
    ASSERT_EQ(partHeaderStart(output, outBody), headers);
    EXPECT_EQ(output.substr(0, headers), input.substr(0, headers));
    EXPECT_EQ(keptHeaderLines(output.substr(headers, outBody - headers)),
              keptHeaderLines(input.substr(headers, inBody - headers)));
    EXPECT_EQ(output.substr(outEnd), input.substr(inEnd));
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
        expectOnlyRenderedPartChanged(input, output);
    }
    EXPECT_FALSE(run.answers[2].answered);
    EXPECT_EQ(run.answers[2].banner, "none");
    EXPECT_EQ(readFile(run.answers[2].written), readFile(english));

    // The same message again: from the cache, byte for byte.
    EXPECT_TRUE(run.answers[3].answered);
    EXPECT_EQ(readFile(run.answers[3].written), readFile(run.answers[0].written));
    EXPECT_EQ(run.answers[3].banner, run.answers[0].banner);
    EXPECT_NE(run.log.find("Decode cache hit"), std::string::npos) << run.log;
    EXPECT_NE(run.log.find("Decode processed"), std::string::npos);
}

// On this system the mail client's banner, with its button, unless the user switches the banner
// inside the email on.
TEST_F(PluginDecode, TheBannerIsTheMailClientsByDefaultAndInTheEmailWhenSwitchedOn) {
    saveSettings("en", {"es"});
    const fs::path html = demo("01-es-huerta-html.eml");
    const fs::path plain = demo("02-es-asturias-plain.eml");

    DecodeRun mailBanner = decode({html});
    ASSERT_EQ(mailBanner.status, 0) << mailBanner.log;
    ASSERT_EQ(mailBanner.answers.size(), 1u);
    EXPECT_EQ(mailBanner.answers[0].banner.rfind("title=\"Translated from Spanish", 0), 0u)
        << mailBanner.answers[0].banner;
    EXPECT_NE(mailBanner.answers[0].banner.find("button=\"Options\" dismissable=no"),
              std::string::npos);
    EXPECT_EQ(readFile(mailBanner.answers[0].written).find("<!-- tolvane-banner -->"),
              std::string::npos);

    ASSERT_TRUE(TranslationSettings::sharedDefaults()->set(BannerSettings::defaultsKey,
                                                           PropertyValue(true)));
    DecodeRun inEmail = decode({html, plain});
    ASSERT_EQ(inEmail.status, 0) << inEmail.log;
    ASSERT_EQ(inEmail.answers.size(), 2u);
    // HTML: the banner block right after the opening body tag, no mail-client banner. The part is
    // read as a mail reader reads it: its transfer encoding undone.
    std::shared_ptr<LosslessMime> answer = LosslessMime::init(readFile(inEmail.answers[0].written));
    ASSERT_TRUE(answer);
    const std::optional<int64_t> htmlPart = answer->preferredRenderableTextPartIndex(true);
    ASSERT_TRUE(htmlPart);
    const std::string shown = answer->textPartUTF8(*htmlPart).value_or("");
    const std::size_t body = shown.find("<body");
    const std::size_t marker = shown.find("<!-- tolvane-banner -->");
    ASSERT_NE(body, std::string::npos);
    ASSERT_NE(marker, std::string::npos);
    EXPECT_GT(marker, body);
    EXPECT_EQ(shown.find('<', shown.find('>', body) + 1), marker);
    EXPECT_NE(shown.find("Translated from Spanish", marker), std::string::npos);
    EXPECT_EQ(inEmail.answers[0].banner, "none");
    // Plain text cannot carry it: the mail client's banner, dismissable, without a button.
    EXPECT_EQ(inEmail.answers[1].banner.rfind("title=\"Translated from Spanish", 0), 0u)
        << inEmail.answers[1].banner;
    EXPECT_NE(inEmail.answers[1].banner.find("button=\"\" dismissable=yes"), std::string::npos);
}

TEST_F(PluginDecode, WithTheInEmailSwitchOnPlainTextGetsTheDismissableBannerWithoutAButton) {
    saveSettings("en", {"es"});
    // Switched on by the user.
    ASSERT_TRUE(TranslationSettings::sharedDefaults()->set(BannerSettings::defaultsKey,
                                                           PropertyValue(true)));
    DecodeRun run = decode({demo("02-es-asturias-plain.eml"), demo("01-es-huerta-html.eml")});
    ASSERT_EQ(run.status, 0) << run.log;
    ASSERT_EQ(run.answers.size(), 2u);
    EXPECT_TRUE(run.answers[0].answered);
    EXPECT_EQ(run.answers[0].banner.rfind("title=\"Translated from Spanish", 0), 0u)
        << run.answers[0].banner;
    EXPECT_NE(run.answers[0].banner.find("button=\"\" dismissable=yes"), std::string::npos);
    // The HTML one carries the banner inside the message instead.
    EXPECT_EQ(run.answers[1].banner, "none");
    EXPECT_NE(readFile(run.answers[1].written).find("<!-- tolvane-banner -->"), std::string::npos);
}

// HTML that a browser reads differently from a naive scan: a comment ended by "--!>", a raw-text
// end tag followed by "/", a comment opener inside text-only elements, "<" before a non-ASCII
// letter, and a combining mark right after a tag's ">". Each message is read as a browser reads
// it, so the sentences a reader sees come out in English.
TEST_F(PluginDecode, MarkupReadAsBrowsersReadItLeavesNoVisibleSentenceUntranslated) {
    saveSettings("en", {"es"});
    const std::string s = "Queremos agradecerle su visita a nuestra tienda de la calle Mayor.";
    const std::string t =
        "Le esperamos de nuevo muy pronto con nuevas ofertas para toda la familia.";
    const std::string sEnglish =
        "We want to appreciate him his visit to our tent of the Main street.";
    // In plaintext T follows other words in one sentence, which changes how its start reads.
    const std::string tEnglish = "again very soon with new offers for all the family.";
    struct Case {
        std::string label;
        std::string html;
        std::string gone;  // Spanish that must not remain besides S and T
    };
    const std::vector<Case> cases = {
        {"comment ended by --!>", "<p>" + s + "</p><!-- aviso interno --!><p>" + t + "</p>", ""},
        {"style end tag then /",
         "<style>p { color: #333 }</style/><p>" + s + "</p><p>" + t + "</p>", ""},
        {"script end tag then /", "<script>var a = 1;</script/><p>" + s + "</p><p>" + t + "</p>",
         ""},
        {"comment opener in xmp",
         "<p>" + s + "</p><xmp>Ejemplo: <!-- comentario</xmp><p>" + t + "</p>", ""},
        {"comment opener in textarea",
         "<p>" + s + "</p><textarea>Escriba aqui <!-- su nombre</textarea><p>" + t + "</p>", ""},
        {"comment opener in plaintext", "<p>" + s + "</p><plaintext>Nota: <!-- borrador " + t, ""},
        {"< before a non-ASCII letter",
         "<p>" + s + " Precio <\xC3\x9Anico para socios de la tienda.</p><p>" + t + "</p>",
         "socios"},
        {"combining mark after >", "<p>" + s + "</p><p><b>Nota</b>\xCC\x81 " + t + "</p>", ""},
    };
    std::vector<fs::path> files;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const fs::path file = home_.root() / ("markup" + std::to_string(i) + ".eml");
        std::ofstream(file, std::ios::binary)
            << "From: tienda@example.org\r\nTo: cliente@example.org\r\nSubject: Gracias\r\n"
               "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n"
               "Content-Transfer-Encoding: 8bit\r\n\r\n<html><body>"
            << cases[i].html << "</body></html>\r\n";
        files.push_back(file);
    }
    DecodeRun run = decode(files);
    ASSERT_EQ(run.status, 0) << run.log;
    ASSERT_EQ(run.answers.size(), cases.size());
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        EXPECT_TRUE(run.answers[i].answered);
        std::shared_ptr<LosslessMime> answer = LosslessMime::init(readFile(run.answers[i].written));
        ASSERT_TRUE(answer);
        const std::optional<int64_t> part = answer->preferredRenderableTextPartIndex(true);
        ASSERT_TRUE(part);
        const std::string shown = answer->textPartUTF8(*part).value_or("");
        EXPECT_NE(shown.find(sEnglish), std::string::npos) << shown;
        EXPECT_NE(shown.find(tEnglish), std::string::npos) << shown;
        EXPECT_EQ(shown.find(t), std::string::npos) << shown;
        if (!cases[i].gone.empty()) {
            EXPECT_EQ(shown.find(cases[i].gone), std::string::npos) << shown;
        }
    }
}

// How the decode gate let message `index` (counted from 1 in the run) go, from the trace's
// lines: "finished" (answered within its budget), "deadline" (given back as it arrived when the
// budget ran out), "skipped", or "" when the log says neither.
std::string gateOutcome(const std::string& log, int index) {
    const std::string id = "Decode #" + std::to_string(index) + " ";
    std::istringstream lines(log);
    std::string line;
    std::string outcome;
    while (std::getline(lines, line)) {
        if (line.find(id) == std::string::npos) continue;
        if (line.find(id + "skipped") != std::string::npos) return "skipped";
        if (line.find(id + "gave Mail the original") != std::string::npos &&
            line.find("(deadline)") != std::string::npos) {
            return "deadline";
        }
        if (line.find(id + "end result=") != std::string::npos &&
            line.find(" late=") == std::string::npos) {
            outcome = "finished";
        }
    }
    return outcome;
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
    // The gate answered both: the empty one finished at once; the huge one finished or was
    // given back at the budget's end, and neither was skipped or left the client waiting.
    EXPECT_EQ(gateOutcome(run.log, 1), "finished") << run.log;
    const std::string hugeOutcome = gateOutcome(run.log, 2);
    EXPECT_TRUE(hugeOutcome == "finished" || hugeOutcome == "deadline") << run.log;
}

std::vector<fs::path> corpusMessages() {
    std::vector<fs::path> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(TOLVANE_CORPUS_DIR, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file() && it->path().extension() == ".eml") files.push_back(it->path());
    }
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
        expectOnlyRenderedPartChanged(input, output);
    }
    RecordProperty("changed", changed);
}

// Reads each message's text part with Python's email module, as a reader that shares no code with
// the extension does: the charset label and the text that label gives.
std::vector<std::pair<std::string, std::string>> readByPython(const std::vector<fs::path>& files) {
    const fs::path reader =
        fs::path(TOLVANE_SOURCE_DIR) /
        "integration_tests/plugin_decode/independent_reader/text_part_as_read.py";
    std::string command = "/usr/bin/python3 " + quote(reader.string());
    for (const fs::path& file : files) command += " " + quote(file.string());
    std::vector<std::pair<std::string, std::string>> parts;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return parts;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) text.append(buffer, n);
    if (pclose(pipe) != 0) return {};
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const nlohmann::json part = nlohmann::json::parse(line);
        parts.emplace_back(part["charset"].is_string() ? part["charset"].get<std::string>() : "",
                           part["text"].get<std::string>());
    }
    return parts;
}

// A label that names no charset anyone knows (Windows-1252 bytes under it, read sequence by
// sequence): the translation is written in UTF-8, so the label says UTF-8, and a reader that
// falls back to Windows-1252 for a label it does not know never sees the new text's bytes
// misread.
TEST_F(PluginDecode, ATranslationUnderAnUnknownLabelIsLabelledUtf8) {
    saveSettings("en", {"es"});
    const std::string spanish =
        "Jos\xE9, quer\xED"
        "a saber si est\xE1s disponible ma\xF1"
        "ana para una reuni\xF3n con todo el equipo del proyecto.\n";
    std::vector<fs::path> files;
    for (const std::string label : {"x-klingon", "unknown-8bit", "x-user-defined"}) {
        const fs::path file = home_.root() / (label + ".eml");
        std::ofstream(file, std::ios::binary)
            << "From: a@b.es\nMessage-ID: <" << label << "@y>\nMIME-Version: 1.0\n"
            << "Content-Type: text/plain; charset=" << label
            << "\nContent-Transfer-Encoding: 8bit\n\n"
            << spanish;
        files.push_back(file);
    }
    DecodeRun run = decode(files);
    ASSERT_EQ(run.status, 0) << run.log;
    ASSERT_EQ(run.answers.size(), files.size());
    std::vector<fs::path> written;
    for (const Answer& answer : run.answers) {
        EXPECT_TRUE(answer.answered) << answer.file;
        written.push_back(answer.written);
    }
    const auto parts = readByPython(written);
    ASSERT_EQ(parts.size(), files.size()) << "the reader failed";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(files[i].filename().string());
        const auto& [charset, text] = parts[i];
        EXPECT_EQ(charset, "utf-8");
        EXPECT_NE(text.find("Jos\xC3\xA9"), std::string::npos) << text;
        EXPECT_NE(text.find("available"), std::string::npos) << text;
        EXPECT_EQ(text.find("\xC3\x83"), std::string::npos) << text;
        expectOnlyRenderedPartChanged(readFile(files[i]), readFile(written[i]));
    }
}

}  // namespace
}  // namespace tolvane
