// The pipeline end to end on the real engines: the MIME engine, the shipped fastText model,
// Apertium's spa-eng pair and the CLD2 recogniser. Nothing here is scripted.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "extension/mime/lossless_mime_object.h"
#include "extension/pipeline/mime_bridge.h"
#include "extension/pipeline/tests/pipeline_test_support.h"
#include "platform/foundation/charsets/charset_labels.h"
#include "platform/foundation/testing/temp_home.h"

namespace tolvane {
namespace {

using pipeline_test::expectResultInvariants;
using pipeline_test::fixture;
using pipeline_test::spanishToEnglish;

// Generous, so a loaded machine or the sanitizer build never turns a slow first start of the
// engine into a time-out; the run still measures its real time.
constexpr double kTimeout = 120.0;

// Detection on, no choice for the message, the real engines.
MimeBridge::Options detected(MimeBridge::Services services = pipeline_test::realServices(),
                             TranslationSettings settings = spanishToEnglish()) {
    MimeBridge::Options options;
    options.detectLanguage = true;
    options.settings = std::move(settings);
    options.timeout = kTimeout;
    options.services = std::move(services);
    return options;
}

std::string stringValue(const MimeProcessingResult& result, const std::string& key) {
    if (!result.languageDebugInfo()) return {};
    auto it = result.languageDebugInfo()->find(key);
    if (it == result.languageDebugInfo()->end()) return {};
    const std::string* text = it->second.get<std::string>();
    return text ? *text : std::string();
}

bool flagValue(const MimeProcessingResult& result, const std::string& key) {
    if (!result.languageDebugInfo()) return false;
    auto it = result.languageDebugInfo()->find(key);
    return it != result.languageDebugInfo()->end() && it->second == PropertyValue(true);
}

// The decoded text of the part the client renders, HTML preferred.
std::string renderedText(const std::string& message) {
    std::shared_ptr<LosslessMime> mime = LosslessMime::init(message);
    if (!mime) return {};
    std::optional<LosslessMime::PreferredText> text = mime->preferredText();
    return text ? text->text : std::string();
}

// Every byte before and after the body of the part the client renders is as it arrived.
void expectOnlyRenderedBodyChanged(const std::string& input, const std::string& output) {
    std::shared_ptr<LosslessMime> mime = LosslessMime::init(input);
    ASSERT_TRUE(mime);
    std::optional<int64_t> index = mime->preferredRenderableTextPartIndex(true);
    ASSERT_TRUE(index);
    std::optional<LosslessMime::TextPartInfo> info = mime->textPartInfo(*index);
    ASSERT_TRUE(info);
    const auto offset = static_cast<std::size_t>(info->encodedBodyOffset);
    const auto end = offset + static_cast<std::size_t>(info->encodedBodyLength);
    const std::size_t tail = input.size() - end;
    ASSERT_GE(output.size(), offset + tail);
    EXPECT_EQ(output.substr(0, offset), input.substr(0, offset));
    EXPECT_EQ(output.substr(output.size() - tail), input.substr(end));
    EXPECT_NE(output.substr(offset, output.size() - offset - tail),
              input.substr(offset, end - offset));
}

class MimeBridgeEngines : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!pipeline_test::realModelInstalled())
            GTEST_SKIP() << "resources/lid.176.ftz not fetched";
        if (!pipeline_test::spanishEnglishInstalled()) GTEST_SKIP() << "apertium spa-eng missing";
    }

    // Spanish decided by the classifier and translated into the preferred part.
    MimeProcessingResult expectTranslatedSpanish(const std::string& input) {
        MimeProcessingResult result = MimeBridge::process(input, detected());
        expectResultInvariants(result, input);
        EXPECT_TRUE(result.translationApplied());
        EXPECT_FALSE(result.translationFailed());
        EXPECT_EQ(result.detectedLanguage(), "es");
        EXPECT_EQ(result.detectedLanguageSource(), "fasttext");
        EXPECT_GT(result.detectedLanguageScore().value_or(0), 0.5);
        EXPECT_FALSE(result.detectedLanguageError());
        EXPECT_TRUE(result.translationPlan &&
                    result.translationPlan->reason().text() == "translate:es");
        EXPECT_EQ(stringValue(result, "languageDecision"), "listed:es");
        EXPECT_EQ(result.timings.size(), 4u);
        EXPECT_TRUE(result.debugInfo());
        expectOnlyRenderedBodyChanged(input, result.transport().reserialized);
        return result;
    }
};

TEST_F(MimeBridgeEngines, HtmlNewsletterIsTranslatedInItsHtmlPart) {
    const std::string input = fixture("newsletter_es.eml");
    MimeProcessingResult result = expectTranslatedSpanish(input);
    const std::string html = renderedText(result.transport().reserialized);
    EXPECT_NE(html.find("library"), std::string::npos) << html;
    EXPECT_EQ(html.find("La biblioteca abre"), std::string::npos) << html;
    // The quoted reply, the markup and the plain alternative stay as they were.
    EXPECT_NE(html.find("Buenos días, quería saber si el taller de escritura sigue abierto."),
              std::string::npos);
    EXPECT_NE(
        html.find(
            "href=\"https://club.example.es/reservas?utm_source=boletin&amp;utm_medium=correo\""),
        std::string::npos);
    EXPECT_NE(result.transport().reserialized.find("La biblioteca abre sus puertas los sabados"),
              std::string::npos);
    EXPECT_EQ(stringValue(result, "translationPairStatus"), "installed");
    EXPECT_EQ(stringValue(result, "translationBaseLanguage"), "en");
    EXPECT_TRUE(flagValue(result, "languageSampleIsHtml"));
}

TEST_F(MimeBridgeEngines, PlainReplyKeepsTheQuotedEnglishMessage) {
    const std::string input = fixture("reply_quoting_english_es.eml");
    MimeProcessingResult result = expectTranslatedSpanish(input);
    const std::string text = renderedText(result.transport().reserialized);
    EXPECT_EQ(text.find("Gracias por tu mensaje"), std::string::npos) << text;
    EXPECT_NE(text.find("message"), std::string::npos) << text;
    // The quoted English message after the reply header stays byte for byte.
    EXPECT_NE(text.find("\n> Hi Carlos,\n>\n> Thanks for the update. Could you send me the revised "
                        "invoice by Friday?\n>\n> Best regards,\n> Tom\n"),
              std::string::npos)
        << text;
    EXPECT_FALSE(flagValue(result, "languageSampleIsHtml"));
    EXPECT_EQ(stringValue(result, "translationPlan"), "translate:es");
}

// format=flowed with delsp=yes: "dispo " and "nible" are one word to its readers, and so to the
// engine; the translation is written as a fixed line, the quoted reply as the sender's lines.
TEST_F(MimeBridgeEngines, FlowedTextWithDelSpIsTranslatedAsItsReadersShowIt) {
    const std::string input = fixture("flowed_delsp_es.eml");
    MimeProcessingResult result = expectTranslatedSpanish(input);
    const std::string text = renderedText(result.transport().reserialized);
    EXPECT_EQ(text.rfind("Hello Juan, wanted to know if you are available ", 0), 0u) << text;
    EXPECT_NE(text.find("for a meeting with all the "), std::string::npos) << text;
    EXPECT_EQ(text.find("dispo"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\n> Hi Carlos, could you send me the \n> revised invoice by "
                        "Friday?\n\n-- \nCarlos\n"),
              std::string::npos)
        << text;
}

TEST_F(MimeBridgeEngines, QuotedPrintableLatin1StaysInItsCharsetAndEncoding) {
    const std::string input = fixture("qp_latin1_es.eml");
    MimeProcessingResult result = expectTranslatedSpanish(input);
    const std::string text = renderedText(result.transport().reserialized);
    EXPECT_NE(text.find("hotel"), std::string::npos) << text;
    EXPECT_EQ(text.find("Le escribimos para confirmar"), std::string::npos) << text;
    // The part keeps its header, so its charset and transfer encoding; the new body is
    // quoted-printable ISO-8859-1 with lines of at most 76 characters.
    std::shared_ptr<LosslessMime> output = LosslessMime::init(result.transport().reserialized);
    ASSERT_TRUE(output);
    std::optional<LosslessMime::TextPartInfo> part = output->textPartInfo(0);
    ASSERT_TRUE(part);
    EXPECT_EQ(part->transferEncoding,
              LosslessMime::TextPartInfo::TransferEncoding::quotedPrintable);
    EXPECT_EQ(part->charset, "ISO-8859-1");
    const std::string body =
        result.transport().reserialized.substr(static_cast<std::size_t>(part->encodedBodyOffset));
    std::size_t lineStart = 0;
    while (lineStart < body.size()) {
        std::size_t lineEnd = body.find("\r\n", lineStart);
        if (lineEnd == std::string::npos) lineEnd = body.size();
        EXPECT_LE(lineEnd - lineStart, 76u);
        lineStart = lineEnd + 2;
    }
    EXPECT_EQ(body.find_first_of("\xE9\xF3"), std::string::npos);  // no raw 8-bit bytes
    ASSERT_TRUE(result.debugInfo());
    EXPECT_FALSE(result.debugInfo()->debugInfo.headerRewritten);
    EXPECT_TRUE(result.debugInfo()->debugInfo.transformApplied);
}

// Text that names no charset, names it in RFC 2231's forms or only in its HTML, or holds a stray
// byte or Windows-1252 under a UTF-8 label: detected and translated as mail readers read it, and
// written back well-formed under a label that every reader reads the same way.
TEST_F(MimeBridgeEngines, TextIsReadAsMailReadersReadItWhateverNamesItsCharset) {
    const std::string spanishAnswer =
        "Hello Juan, wanted to know if you are available morning for a meeting";
    const std::string signature =
        "Jos\xC3\xA9 N\xC3\xBA\xC3\xB1"
        "ez";
    struct Case {
        const char* fixture;
        std::vector<std::string> phrases;  // in the translated text
        const char* charset;               // the translated part's label; null: none (ASCII)
    } cases[] = {
        {"unlabelled_utf8_es.eml", {spanishAnswer}, nullptr},
        {"no_content_type_utf8_es.eml", {spanishAnswer, signature}, "UTF-8"},
        {"rfc2231_charset_es.eml", {spanishAnswer}, "utf-8"},
        {"rfc2231_charset_pieces_es.eml", {spanishAnswer}, "utf-8"},
        {"html_meta_charset_es.eml", {spanishAnswer, signature}, "UTF-8"},
        {"html_meta_http_equiv_es.eml", {spanishAnswer}, nullptr},
        {"utf8_stray_byte_es.eml", {spanishAnswer, " \xF0\x9F\x98\x80 ", "\xC3\xBF"}, "utf-8"},
        {"windows1252_labelled_utf8_es.eml",
         {"Good morning, gentleman Garc\xC3\xAD"
          "a."},
         "utf-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const std::string input = fixture(c.fixture);
        MimeProcessingResult result = MimeBridge::process(input, detected());
        expectResultInvariants(result, input);
        EXPECT_TRUE(result.translationApplied());
        EXPECT_EQ(result.detectedLanguage(), "es");
        EXPECT_EQ(stringValue(result, "languageDecision"), "listed:es");
        const std::string& output = result.transport().reserialized;
        const std::string text = renderedText(output);
        for (const std::string& phrase : c.phrases) {
            EXPECT_NE(text.find(phrase), std::string::npos) << text;
        }
        EXPECT_EQ(text.find("\xC3\x83"), std::string::npos) << text;  // no "Ã" of mojibake
        EXPECT_TRUE(charsets::isWellFormedUtf8(reinterpret_cast<const uint8_t*>(output.data()),
                                               output.size()))
            << output;
        std::shared_ptr<LosslessMime> written = LosslessMime::init(output);
        ASSERT_TRUE(written);
        std::optional<LosslessMime::TextPartInfo> part = written->textPartInfo(0);
        ASSERT_TRUE(part);
        EXPECT_EQ(part->charset, c.charset ? std::optional<std::string>(c.charset) : std::nullopt)
            << output;
    }
}

// A Russian newsletter whose HTML part is declared UTF-8 and holds one invalid sequence: the
// detection reads the Cyrillic, not the Windows-1252 reading of the whole part.
TEST_F(MimeBridgeEngines, OneStrayByteDoesNotHideTheLanguage) {
    TranslationSettings settings = spanishToEnglish();
    settings.detectLanguages.push_back("ru");
    const std::string input = fixture("russian_html_stray_byte.eml");
    MimeProcessingResult result =
        MimeBridge::process(input, detected(pipeline_test::realServices(), settings));
    expectResultInvariants(result, input);
    EXPECT_EQ(result.detectedLanguage(), "ru");
    EXPECT_EQ(stringValue(result, "languageDecision"), "listed:ru");
    EXPECT_GT(result.detectedLanguageScore().value_or(0), 0.9);
}

TEST_F(MimeBridgeEngines, EnglishMessageIsTheBaseLanguageAndComesBackAsItArrived) {
    const std::string input = fixture("english.eml");
    MimeProcessingResult result = MimeBridge::process(input, detected());
    expectResultInvariants(result, input);
    EXPECT_EQ(result.transport().reserialized, input);
    EXPECT_FALSE(result.translationApplied());
    EXPECT_FALSE(result.translationFailed());
    EXPECT_EQ(result.detectedLanguage(), "en");
    EXPECT_EQ(result.detectedLanguageSource(), "fasttext");
    ASSERT_TRUE(result.translationPlan);
    EXPECT_EQ(result.translationPlan->reason().text(), "base_language");
    EXPECT_EQ(result.timings.size(), 4u);
    // A skipped plain-text part leaves no translation keys.
    EXPECT_EQ(stringValue(result, "translationPlan"), "");
}

TEST_F(MimeBridgeEngines, SignedAndArmouredMessagesAreLeftAlone) {
    for (const char* name : {"signed_es.eml", "pgp_armoured_es.eml"}) {
        SCOPED_TRACE(name);
        const std::string input = fixture(name);
        EXPECT_TRUE(MimeBridge::isProtected(input));
        MimeProcessingResult result = MimeBridge::process(input, detected());
        expectResultInvariants(result, input);
        EXPECT_EQ(result, MimeProcessingResult::unchanged(input));
    }
    EXPECT_FALSE(MimeBridge::isProtected(fixture("newsletter_es.eml")));
    EXPECT_FALSE(MimeBridge::isProtected(""));
}

// Without the classifier's model the platform recogniser decides, asked for Norwegian as "nb"
// and answering "no".
TEST(MimeBridgeRecogniser, MissingModelFallsBackToTheRecogniser) {
    test_support::TemporaryHome home;
    home.setEnvironment("TOLVANE_FASTTEXT_MODEL", (home.root() / "missing.ftz").string());
    FastTextLanguageDetector noModel([] { return std::vector<const Bundle*>{}; });
    std::vector<std::shared_ptr<LanguageRecognizer>> asked;
    MimeBridge::Services services = pipeline_test::realServices();
    services.detector = &noModel;
    services.makeRecognizer = [&asked] {
        asked.push_back(std::make_shared<LanguageRecognizer>());
        return asked.back();
    };

    const std::string input = fixture("norwegian.eml");
    MimeProcessingResult result = MimeBridge::process(input, detected(services));
    expectResultInvariants(result, input);
    ASSERT_EQ(asked.size(), 1u);
    const std::vector<std::string>& constraints = asked[0]->languageConstraints();
    EXPECT_NE(std::find(constraints.begin(), constraints.end(), "nb"), constraints.end());
    EXPECT_EQ(std::find(constraints.begin(), constraints.end(), "no"), constraints.end());
    EXPECT_EQ(result.detectedLanguage(), "no");
    EXPECT_EQ(result.detectedLanguageSource(), "nllanguage");
    EXPECT_TRUE(flagValue(result, "languageFallbackUsed"));
    EXPECT_EQ(stringValue(result, "languageDecision"), "listed:no");
    EXPECT_EQ(stringValue(result, "languageCandidates").rfind("no=", 0), 0u);
    EXPECT_FALSE(stringValue(result, "fastTextError").empty());
    ASSERT_TRUE(result.translationPlan);
    // Norwegian would take three legs into English: nothing can translate it there.
    EXPECT_EQ(result.translationPlan->reason().text(), "unsupported:no");
    EXPECT_EQ(result.transport().reserialized, input);
}

// The recogniser is asked also when it can offer nothing allowed: no hypothesis, no prediction.
TEST(MimeBridgeRecogniser, RecogniserWithoutHypothesisGivesNoPrediction) {
    test_support::TemporaryHome home;
    home.setEnvironment("TOLVANE_FASTTEXT_MODEL", (home.root() / "missing.ftz").string());
    FastTextLanguageDetector noModel([] { return std::vector<const Bundle*>{}; });
    MimeBridge::Services services = pipeline_test::realServices();
    services.detector = &noModel;
    // Only Japanese may be hypothesised, and the text is Spanish.
    TranslationSettings settings = spanishToEnglish();
    settings.detectLanguages = {"ja"};
    const std::string input = fixture("reply_quoting_english_es.eml");
    MimeProcessingResult result = MimeBridge::process(input, detected(services, settings));
    expectResultInvariants(result, input);
    EXPECT_EQ(result.detectedLanguageError(), "no_prediction");
    EXPECT_TRUE(flagValue(result, "languageFallbackUsed"));
    EXPECT_EQ(stringValue(result, "languageCandidates"), "");
    ASSERT_TRUE(result.languageDecision);
    EXPECT_FALSE(result.languageDecision->code());
}

}  // namespace
}  // namespace tolvane
