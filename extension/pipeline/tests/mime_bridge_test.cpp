// The pipeline's rules with a scripted translator: what each kind of run leaves in the result.
#include "extension/pipeline/mime_bridge.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "extension/language/detection/translation_policy.h"
#include "extension/language/translators/service_text_translator.h"
#include "extension/pipeline/tests/pipeline_test_support.h"
#include "platform/foundation/testing/temp_home.h"
#include "platform/translation/apertium_translation_service.h"
#include "platform/translation/testing/fake_translation_service.h"

namespace tolvane {
namespace {

using pipeline_test::expectResultInvariants;
using pipeline_test::fixture;
using pipeline_test::spanishToEnglish;
using Texts = std::vector<std::string>;

// Answers every call with what `answer` makes of the texts, and counts the calls.
class ScriptedTranslator final : public TextTranslator {
  public:
    explicit ScriptedTranslator(std::function<TranslationOutcome(const Texts&)> answer)
        : answer_(std::move(answer)) {}

    // The languages and the time limit are ignored, so a test learns from this double how often it
    // was asked and with which texts, not for which pair. The count goes up before the answer is
    // made, so an answer that is a failure counts as well.
    TranslationOutcome translate(const Texts& texts, const std::string&, const std::string&,
                                 double) override {
        ++calls;
        return answer_(texts);
    }
    // Hands back the same `reading` on each call and leaves `calls` alone. A test that expects
    // zero calls therefore speaks of translations, not of analyses.
    TextAnalysisOutcome analyse(const Texts&, const std::string&, const std::string&,
                                double) override {
        return reading;
    }

    int calls = 0;
    TextAnalysisOutcome reading;  // none unless a test gives one

  private:
    std::function<TranslationOutcome(const Texts&)> answer_;
};

// Gives one output for each input, in the same order, as in "Hola" to "EN Hola". The original
// stays readable behind the prefix, so a test can find both the mark of translation and the source
// letters. The elapsed time of 12.5 is a number the debug info is later checked against.
TranslationOutcome prefixed(const Texts& texts) {
    Texts out;
    for (const std::string& text : texts) out.push_back("EN " + text);
    return TranslationOutcome(out, "installed", std::nullopt, false, 12.5);
}

// A success whose texts equal the input: no error is set, so a run that ends without a change here
// cannot be taken for a failure.
TranslationOutcome echoed(const Texts& texts) {
    return TranslationOutcome(texts, "installed", std::nullopt, false, 1.0);
}

// Carries no texts. The error code and the time-out flag are separate arguments, so a caller that
// means a time-out must pass both "timeout" and true.
TranslationOutcome failure(std::string error, bool timedOut) {
    return TranslationOutcome(std::nullopt, "installed", std::move(error), timedOut, 3000.0);
}

// Sets the language but leaves the mode empty, so the run knows the language without the user
// having chosen to translate always. The tests for the character limit depend on that difference.
TranslationOverride userLanguage(const std::string& code) {
    return TranslationOverride{std::nullopt, code, Date()};
}

// Missing debug info and empty debug info both give an empty set. A test that must show there is
// no info at all asks languageDebugInfo() itself.
std::set<std::string> debugKeys(const MimeProcessingResult& result) {
    std::set<std::string> keys;
    if (result.languageDebugInfo()) {
        for (const auto& [key, value] : *result.languageDebugInfo()) keys.insert(key);
    }
    return keys;
}

// Null means either no debug info or no such key. Otherwise the pointer leads into the result's
// own map, so the result must outlive it.
const PropertyValue* debugValue(const MimeProcessingResult& result, const std::string& key) {
    if (!result.languageDebugInfo()) return nullptr;
    auto it = result.languageDebugInfo()->find(key);
    return it == result.languageDebugInfo()->end() ? nullptr : &it->second;
}

// One paragraph of the sender's own followed by a quoted reply. Tests count on both: the first is
// translated and counted as one paragraph, the quoted line must come through as it was.
const std::string kPlainSpanish =
    "From: Carlos <carlos@example.es>\r\nSubject: Hola\r\nMessage-ID: <p1@example.es>\r\n"
    "Content-Type: text/plain; charset=utf-8\r\n\r\n"
    "Hola Tom, te envío la factura mañana.\r\n\r\n> Hi Carlos, thanks.\r\n";

// A classifier without a model: any use of it shows in its report.
class MimeBridgeRules : public ::testing::Test {
  protected:
    // The list of bundles is empty and the environment names a file that the fixture does not
    // create, so the detector has no model to find in either place. The services get only a
    // detector and a clock; the translator and the settings come from options() for each run.
    MimeBridgeRules() : noModel_([] { return std::vector<const Bundle*>{}; }) {
        home_.setEnvironment("TOLVANE_FASTTEXT_MODEL", (home_.root() / "none.ftz").string());
        services_.detector = &noModel_;
        services_.clock = clock_;
    }

    // Every run made through this helper also passes the shared invariant checks against its
    // input. Tests that call MimeBridge::process directly must make those checks themselves if
    // they want them.
    MimeProcessingResult run(const std::string& input, bool detect,
                             const std::optional<TranslationOverride>& override,
                             TextTranslator& translator,
                             const TranslationSettings& settings = spanishToEnglish()) {
        MimeProcessingResult result =
            MimeBridge::process(input, options(detect, override, translator, settings));
        expectResultInvariants(result, input);
        return result;
    }

    // Keeps the address of the translator, so the translator must live until the run is over. The
    // services are copied into the options, so a test can take one away there without changing the
    // fixture.
    MimeBridge::Options options(bool detect, const std::optional<TranslationOverride>& override,
                                TextTranslator& translator,
                                const TranslationSettings& settings = spanishToEnglish()) const {
        MimeBridge::Options options;
        options.detectLanguage = detect;
        options.override = override;
        options.settings = settings;
        options.translator = &translator;
        options.services = services_;
        return options;
    }

    // Asks the detector rather than the result, so it also works for runs that return before they
    // record anything about language.
    bool classifierConsulted() {
        return noModel_.debugInfo()["fastTextLoadAttempted"] == PropertyValue(true);
    }

    // Members are built in this order and destroyed in reverse: the home exists before the
    // constructor sets a path inside it, and services_, which holds a plain pointer to noModel_,
    // goes before the detector does.
    test_support::TemporaryHome home_;
    FastTextLanguageDetector noModel_;
    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    MimeBridge::Services services_;
};

TEST_F(MimeBridgeRules, TranslationSwitchedOffReturnsTheInputWithoutParsing) {
    ScriptedTranslator translator(prefixed);
    TranslationSettings off = spanishToEnglish();
    off.enabled = false;
    // Detection is asked for and no language is given, so an untouched classifier shows that the
    // switch is looked at before detection starts.
    EXPECT_EQ(run(kPlainSpanish, true, std::nullopt, translator, off),
              MimeProcessingResult::unchanged(kPlainSpanish));
    EXPECT_EQ(translator.calls, 0);
    EXPECT_FALSE(classifierConsulted());
}

// A run is never quietly handed a process-wide object: one set up without a service it needs
// leaves the message as it arrived and says which one was missing.
TEST_F(MimeBridgeRules, AServiceTheRunNeedsButLacksLeavesTheMessageAndIsLogged) {
    // Each row takes away one service and also whatever could stand in for it. A given translator
    // makes the translation service unnecessary, and given settings make the defaults store
    // unnecessary, so those rows drop both. The detector is missed only when detection is on,
    // hence the one row with detect set.
    const struct {
        const char* missing;
        bool detect;
        bool withTranslator;
        bool withSettings;
        std::function<void(MimeBridge::Services&)> remove;
    } cases[] = {
        {"clock", false, true, true, [](auto& s) { s.clock = nullptr; }},
        {"language detector", true, true, true, [](auto& s) { s.detector = nullptr; }},
        {"translator or translation service", false, false, true,
         [](auto& s) { s.translationService = nullptr; }},
        {"settings or defaults store", false, true, false, [](auto& s) { s.defaults = nullptr; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.missing);
        // Made anew for each row, so the count starts at zero and a call in one row cannot hide in
        // another.
        ScriptedTranslator translator(prefixed);
        // No language is given, and in the other rows detection is off, so those runs would have
        // nothing to translate. The translator is still required: what the run lacks is judged
        // from its options, not from whether the message would get that far.
        MimeBridge::Options given = options(c.detect, std::nullopt, translator);
        if (!c.withTranslator) given.translator = nullptr;
        if (!c.withSettings) given.settings.reset();
        c.remove(given.services);
        // Must exist before the run, and belongs to one row, so that exactly one line per row can
        // be expected.
        LogCapture log;
        const MimeProcessingResult result = MimeBridge::process(kPlainSpanish, given);
        EXPECT_EQ(result, MimeProcessingResult::unchanged(kPlainSpanish));
        EXPECT_EQ(translator.calls, 0);
        // The row's `missing` text is also the end of the log message. Changing the wording in the
        // bridge means changing it in the table.
        EXPECT_EQ(
            log.matching(std::string("Message left as it arrived: the pipeline was given no ") +
                         c.missing)
                .size(),
            1u);
    }
    EXPECT_FALSE(classifierConsulted());
}

// What a run needs follows what it does: a message with its own language needs no classifier,
// and settings come from the defaults store when none are given.
TEST_F(MimeBridgeRules, AServiceTheRunDoesNotNeedMayBeLeftOut) {
    ScriptedTranslator translator(prefixed);
    // Detection stays on, but the given language "es" makes it unnecessary, which is why the null
    // detector below does no harm.
    MimeBridge::Options given = options(true, userLanguage("es"), translator);
    given.services.detector = nullptr;
    // This run calls the translator once, and that is the one call still expected at the end of
    // the test.
    EXPECT_TRUE(MimeBridge::process(kPlainSpanish, given).translationApplied());

    auto store = UserDefaults::atPath(home_.root() / "suite.json");
    // The stored settings are switched off so that their use can be seen: had the run worked with
    // the settings for Spanish used so far, it would have translated and raised the count to two.
    TranslationSettings off = spanishToEnglish();
    off.enabled = false;
    TranslationSettings::save(off, *store, [](const std::string&) { return true; });
    given.settings.reset();
    given.services.defaults = store;
    LogCapture log;
    // An unchanged message could also mean that a service was missing. The empty log below rules
    // that out and leaves the stored switch as the cause.
    EXPECT_EQ(MimeBridge::process(kPlainSpanish, given),
              MimeProcessingResult::unchanged(kPlainSpanish));
    EXPECT_TRUE(log.matching("Message left as it arrived").empty());
    EXPECT_EQ(translator.calls, 1);
}

// How each translator answer ends the run, and the flags the decode and the log read from it.
TEST_F(MimeBridgeRules, EachWayARunEndsIsOneOutcome) {
    using Kind = PipelineOutcome::Kind;
    // The flags overlap by design: a time-out and a missing pack are both failures as well, while
    // a translation that gives back the same text is neither applied nor failed.
    const struct {
        const char* name;
        std::function<TranslationOutcome(const Texts&)> answer;
        std::string message;
        Kind kind;
        bool applied, failed, timedOut;
    } cases[] = {
        {"translated", prefixed, kPlainSpanish, Kind::translated, true, false, false},
        {"same text", echoed, fixture("newsletter_es.eml"), Kind::unchanged, false, false, false},
        {"time-out", [](const Texts&) { return failure("timeout", true); }, kPlainSpanish,
         Kind::timedOut, false, true, true},
        {"other error", [](const Texts&) { return failure("no_outcome", false); }, kPlainSpanish,
         Kind::failed, false, true, false},
        {"missing pack",
         [](const Texts&) {
             // failure() leaves the missing language unset. Naming it here is what the row relies
             // on to end as languageMissing, which still counts as failed but not as timed out.
             TranslationOutcome outcome = failure("pair_not_installed", false);
             outcome.missingLanguage = "es";
             return outcome;
         },
         kPlainSpanish, Kind::languageMissing, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedTranslator translator(c.answer);
        const MimeProcessingResult result = run(c.message, false, userLanguage("es"), translator);
        EXPECT_EQ(result.outcome.kind, c.kind);
        EXPECT_EQ(result.translationApplied(), c.applied);
        EXPECT_EQ(result.translationFailed(), c.failed);
        EXPECT_EQ(result.translationTimedOut(), c.timedOut);
        // The language is present for this kind and absent for the other four, so a reader of the
        // result may take its presence as the sign of a missing pack.
        EXPECT_EQ(result.missingLanguage().has_value(), c.kind == Kind::languageMissing);
    }
}

TEST_F(MimeBridgeRules, EmptyMessageIsUnchanged) {
    ScriptedTranslator translator(prefixed);
    // The whole result is compared, so an empty input must leave the same as any message that was
    // returned untouched, even with detection on.
    EXPECT_EQ(run("", true, std::nullopt, translator), MimeProcessingResult::unchanged(""));
}

TEST_F(MimeBridgeRules, ProtectedMessagesAreUnchangedAfterParsing) {
    ScriptedTranslator translator(prefixed);
    for (const char* name : {"signed_es.eml", "pgp_armoured_es.eml"}) {
        const std::string input = fixture(name);
        // A language to translate from is given and detection is off, so nothing but the
        // protection of the message can be what stops the translation.
        EXPECT_EQ(run(input, false, userLanguage("es"), translator),
                  MimeProcessingResult::unchanged(input))
            << name;
    }
    EXPECT_EQ(translator.calls, 0);
}

TEST_F(MimeBridgeRules, MessagesThatStricterReadersSplitOtherwiseAreUnchangedWithTheReason) {
    // "--X (adjunto)" is a delimiter line of "X" only to a lenient reader: strict readers see
    // other parts than the engine does, and rewriting one of them could rewrite what they show.
    // Such messages stay as they arrived, and the result and the log say why.
    ScriptedTranslator translator(prefixed);
    LogCapture log;
    const std::string input = fixture("delimiter_with_trailing_text_es.eml");
    // The language is given as Spanish, so without the doubtful delimiter line this message would
    // be up for translation.
    const MimeProcessingResult result = run(input, false, userLanguage("es"), translator);
    EXPECT_EQ(result.transport().reserialized, input);
    // Unlike a protected message, this one is not compared with unchanged(): it carries a plan,
    // and the plan holds the reason. The assertion comes first because the next line reads through
    // the plan.
    ASSERT_TRUE(result.translationPlan);
    EXPECT_EQ(result.translationPlan->reason().text(), "ambiguous_delimiters");
    EXPECT_FALSE(result.translationApplied());
    EXPECT_EQ(translator.calls, 0);
    EXPECT_EQ(log.matching("Message left as it arrived: delimiter lines that stricter mail readers "
                           "split differently")
                  .size(),
              1u);
}

// The part is read as the mail client reads it, and the translation goes out as well-formed
// UTF-8 with every letter of the original.
TEST_F(MimeBridgeRules, TextIsReadAsTheMailClientReadsIt) {
    const std::string head = "From: a@b.es\nMessage-ID: <x@y>\nMIME-Version: 1.0\n";
    // The literal is split after "\xAD" and "\xB1" because a hex escape takes in every hex digit
    // that follows. Joined up, the "a" of the next word would become part of the escape. "\xA1s"
    // needs no split, since "s" is no hex digit.
    const std::string es =
        "Hola Juan, quer\xC3\xAD"
        "a saber si est\xC3\xA1s disponible ma\xC3\xB1"
        "ana.";
    // The same sentence with one byte per accented letter. "\xED" followed by "a" is not valid
    // UTF-8, so the first case below cannot be read by its label and has to be read as
    // Windows-1252 to give the expected letters.
    const std::string cp1252 =
        "Hola Juan, quer\xED"
        "a saber si est\xE1s disponible ma\xF1"
        "ana.";
    struct Case {
        const char* name;
        std::string message;
        std::string translated;  // what the output's part holds
    } cases[] = {
        {"Windows-1252 bytes labelled UTF-8",
         head + "Content-Type: text/plain; charset=utf-8\n\n" + cp1252 + " Gracias, se\xF1or.\n",
         "EN " + es + " Gracias, se\xC3\xB1or."},
        {"an old name of UTF-8",
         head + "Content-Type: text/plain; charset=\"unicode-1-1-utf-8\"\n\n" + es +
             " \xC2\xA1Gracias!\n",
         "EN " + es + " \xC2\xA1Gracias!"},
        {"UTF-8 under a label nobody lists",
         head + "Content-Type: text/plain; charset=x-utf8\n\n" + es + "\n", "EN " + es},
        {"UTF-8 label in blanks",
         head + "Content-Type: text/plain; charset=\" utf-8 \"\n\n" + es + "\n", "EN " + es},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedTranslator translator(prefixed);
        const MimeProcessingResult result = run(c.message, false, userLanguage("es"), translator);
        ASSERT_TRUE(result.translationApplied());
        // The output is parsed again and its part decoded, so the check holds for the text a
        // reader gets, not for the way the bytes happen to be encoded.
        const std::shared_ptr<LosslessMime> out =
            LosslessMime::init(result.transport().reserialized);
        ASSERT_TRUE(out);
        const std::optional<std::string> text = out->textPartUTF8(0);
        ASSERT_TRUE(text);
        // Searched for rather than compared whole, because the part also holds the line end after
        // the text.
        EXPECT_NE(text->find(c.translated), std::string::npos) << *text;
        // These three bytes are U+FFFD, the replacement character. Finding it would mean that a
        // letter was lost in decoding.
        EXPECT_EQ(text->find("\xEF\xBF\xBD"), std::string::npos) << *text;
    }
}

// A part whose bytes are not all text of its charset cannot be read whole: it stays as it arrived.
TEST_F(MimeBridgeRules, PartThatCannotBeReadFaithfullyIsLeftAsItArrived) {
    ScriptedTranslator translator(prefixed);
    // 0xFF cannot begin a character in Big5, so the body has no complete reading under its label.
    // The Spanish around it is readable, yet the whole part is left alone rather than sent with
    // holes in it.
    const std::string input =
        "From: a@b.es\nMessage-ID: <x@y>\nMIME-Version: 1.0\n"
        "Content-Type: text/plain; charset=big5\n\nHola Juan, \xFF\xFF nos vemos el lunes.\n";
    const MimeProcessingResult result = run(input, false, userLanguage("es"), translator);
    EXPECT_EQ(result.transport().reserialized, input);
    EXPECT_FALSE(result.translationApplied());
    EXPECT_EQ(translator.calls, 0);
}

TEST_F(MimeBridgeRules, InnerBoundaryThatExtendsTheOuterOneIsTranslated) {
    // "--X1" and "--=_715==_.ALT" begin with the outer delimiter, but strict readers compare the
    // whole line: they are the inner multipart's lines, and the message reads the same to all.
    const std::string es =
        "Hola Juan, quer\xC3\xAD"
        "a saber si est\xC3\xA1s disponible ma\xC3\xB1"
        "ana.";
    const std::string o = "=_715==_";
    const std::string i = "=_715==_.ALT";
    // The outer multipart holds one inner multipart with one text part. A reader that compares
    // only the beginning of a line would take the inner opening line "--=_715==_.ALT" for the
    // outer delimiter "--=_715==_" and end the inner multipart before its text.
    const std::string reproducer =
        "From: a@b.es\nMessage-ID: <x@y>\nMIME-Version: 1.0\n"
        "Content-Type: multipart/mixed; boundary=\"" +
        o + "\"\n\n--" + o + "\nContent-Type: multipart/alternative; boundary=\"" + i + "\"\n\n--" +
        i + "\nContent-Type: text/plain; charset=utf-8\n\n" + es + "\n--" + i + "--\n--" + o +
        "--\n";
    for (const std::string& input : {fixture("nested_boundary_prefix_es.eml"), reproducer}) {
        ScriptedTranslator translator(prefixed);
        const MimeProcessingResult result = run(input, false, userLanguage("es"), translator);
        EXPECT_TRUE(result.translationApplied()) << input;
        ASSERT_TRUE(result.translationPlan);
        // The reason tells this apart from the message with trailing text on its delimiter, which
        // is stopped as ambiguous before a language counts.
        EXPECT_EQ(result.translationPlan->reason().text(), "translate:es");
        EXPECT_NE(result.transport().reserialized.find("EN Hola"), std::string::npos);
    }
}

TEST_F(MimeBridgeRules, AttachmentFieldsWithoutBlankLineAreNotTranslated) {
    ScriptedTranslator translator(prefixed);
    for (const char* name : {"attachment_fields_without_blank_line_es.eml",
                             "attachment_fields_without_blank_line_en.eml"}) {
        SCOPED_TRACE(name);
        const std::string input = fixture(name);
        // The bytes from the "--sep-bill" delimiter up to the first text/plain field. This needs
        // fixtures with bare line feeds in which the delimiter comes before that field; otherwise
        // the length worked out here is wrong.
        const std::string fields =
            input.substr(input.find("--sep-bill\n"),
                         input.find("Content-Type: text/plain") - input.find("--sep-bill\n"));
        MimeProcessingResult result = run(input, false, userLanguage("es"), translator);
        EXPECT_TRUE(result.translationApplied());
        const std::string& output = result.transport().reserialized;
        // Everything ahead of the first text/plain field must be the same byte for byte, which
        // includes the attachment's fields.
        EXPECT_EQ(output.substr(0, input.find("Content-Type: text/plain")),
                  input.substr(0, input.find("Content-Type: text/plain")));
        // The run is not simply skipped: the real text part is translated although the part before
        // it is malformed.
        EXPECT_NE(output.find("EN Hola Tom,"), std::string::npos) << output;
        EXPECT_NE(output.find(fields), std::string::npos) << output;
    }
}

TEST_F(MimeBridgeRules, UserLanguageSkipsDetectionAndTranslates) {
    ScriptedTranslator translator(prefixed);
    MimeProcessingResult result = run(kPlainSpanish, true, userLanguage("es"), translator);
    EXPECT_FALSE(classifierConsulted());
    // A language given by the user is reported in the same fields as a detected one, with full
    // score and the source "user".
    EXPECT_EQ(result.detectedLanguage(), "es");
    EXPECT_EQ(result.detectedLanguageScore(), 1.0);
    EXPECT_EQ(result.detectedLanguageSource(), "user");
    ASSERT_TRUE(result.languageDecision);
    EXPECT_EQ(*result.languageDecision, LanguageDecision::userLanguage("es"));
    EXPECT_TRUE(result.translationApplied());
    EXPECT_NE(result.transport().reserialized.find("EN Hola Tom"), std::string::npos);
    EXPECT_NE(result.transport().reserialized.find("\r\n> Hi Carlos, thanks.\r\n"),
              std::string::npos);
    // The set is compared whole, so a new debug key for plain parts has to be added here. Plain
    // parts report paragraphs, HTML parts report segments and characters instead.
    EXPECT_EQ(debugKeys(result), (std::set<std::string>{"translationPlan", "translationParagraphs",
                                                        "translationElapsedMs"}));
    // One, because the quoted reply is not counted. The count is held as int64_t and the time as a
    // double, and the expected values are given in those types.
    EXPECT_EQ(*debugValue(result, "translationParagraphs"), PropertyValue(int64_t{1}));
    EXPECT_EQ(*debugValue(result, "translationElapsedMs"), PropertyValue(12.5));
    EXPECT_EQ(result.timings.size(), 4u);
}

// format=flowed (RFC 3676): the text is translated as its readers show it — soft breaks joined,
// under delsp=yes without the space the sender's program added, stuffing undone — and written
// so that flowed and plain readers show the same: translated lines as fixed lines, the quoted
// reply and the signature as the sender's own lines.
TEST_F(MimeBridgeRules, FlowedTextIsTranslatedAsItsReadersShowIt) {
    const std::string header =
        "From: a@b.es\nMessage-ID: <x@y>\nMIME-Version: 1.0\nContent-Transfer-Encoding: 8bit\n";
    // Each line tests one rule. "dispo " and "reu " end in a space, so they join with the next
    // line. "equipo." does not, so a new paragraph starts there. The space before "From" is
    // stuffing and is not text. The quote has its own soft break, and "-- " is the signature mark,
    // not a soft break, although it ends in a space.
    const std::string body =
        "Hola Juan, quer\xC3\xAD"
        "a saber si est\xC3\xA1s dispo \nnible ma\xC3\xB1"
        "ana para "
        "una reu \nni\xC3\xB3n con todo el equipo.\n"
        " From now on \nwe meet on Fridays.\n"
        "\n"
        "> Hi Carlos, could you send me the \n> revised invoice?\n"
        "-- \n"
        "Carlos\n";
    struct Case {
        std::string contentType;
        std::vector<std::string> sent;
        std::string written;
    };
    // The two labels differ in delsp alone. With it, "dispo " and "nible" join as "disponible",
    // but "on " and "we" also run together as "onwe". Without it the spaces stay, giving "dispo
    // nible" and "on we". The expected texts keep these joins because that is what a flowed reader
    // displays.
    const std::vector<Case> cases = {
        {"text/plain; charset=utf-8; format=flowed; delsp=yes",
         {"Hola Juan, quer\xC3\xAD"
          "a saber si est\xC3\xA1s disponible ma\xC3\xB1"
          "ana para "
          "una reuni\xC3\xB3n con todo el equipo.",
          "From now onwe meet on Fridays."},
         "EN Hola Juan, quer\xC3\xAD"
         "a saber si est\xC3\xA1s disponible ma\xC3\xB1"
         "ana para "
         "una reuni\xC3\xB3n con todo el equipo.\n"
         "EN From now onwe meet on Fridays.\n"
         "\n"
         "> Hi Carlos, could you send me the \n> revised invoice?\n"
         "-- \n"
         "Carlos\n"},
        {"text/plain; charset=utf-8; format=flowed",
         {"Hola Juan, quer\xC3\xAD"
          "a saber si est\xC3\xA1s dispo nible ma\xC3\xB1"
          "ana para "
          "una reu ni\xC3\xB3n con todo el equipo.",
          "From now on we meet on Fridays."},
         "EN Hola Juan, quer\xC3\xAD"
         "a saber si est\xC3\xA1s dispo nible ma\xC3\xB1"
         "ana para "
         "una reu ni\xC3\xB3n con todo el equipo.\n"
         "EN From now on we meet on Fridays.\n"
         "\n"
         "> Hi Carlos, could you send me the \n> revised invoice?\n"
         "-- \n"
         "Carlos\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> sent;
        // Notes the texts before answering, so the test sees what reached the translator and not
        // only what was written. `sent` is declared first and so outlives the lambda that refers
        // to it.
        ScriptedTranslator translator([&](const Texts& texts) {
            sent = texts;
            return prefixed(texts);
        });
        const std::string input = header + "Content-Type: " + c.contentType + "\n\n" + body;
        MimeProcessingResult result = run(input, false, userLanguage("es"), translator);
        EXPECT_TRUE(result.translationApplied()) << c.contentType;
        EXPECT_EQ(sent, c.sent) << c.contentType;
        const std::string& output = result.transport().reserialized;
        // The first empty line ends the header; adding 2 steps over both line feeds to the body.
        // Comparing the whole body shows that the quote keeps its soft break and the signature its
        // trailing space.
        const std::size_t bodyStart = output.find("\n\n");
        ASSERT_NE(bodyStart, std::string::npos);
        EXPECT_EQ(output.substr(bodyStart + 2), c.written) << c.contentType;
        // The label stays: the body is sound flowed text as it is.
        EXPECT_NE(output.find("Content-Type: " + c.contentType + "\n"), std::string::npos);
    }
}

TEST_F(MimeBridgeRules, SkippedPlainPartLeavesNoLanguageDebug) {
    ScriptedTranslator translator(prefixed);
    // English is the target of these settings, so a message given as English has nothing to be
    // translated into.
    MimeProcessingResult result = run(kPlainSpanish, true, userLanguage("en"), translator);
    EXPECT_FALSE(result.languageDebugInfo());
    // The decision and the plan are still in the result. Only the debug info is left out for a
    // skipped plain part, whereas a skipped HTML part keeps two keys.
    ASSERT_TRUE(result.languageDecision);
    ASSERT_TRUE(result.translationPlan);
    EXPECT_EQ(result.translationPlan->reason().text(), "base_language");
    EXPECT_EQ(translator.calls, 0);
    EXPECT_EQ(result.transport().reserialized, kPlainSpanish);
}

TEST_F(MimeBridgeRules, SkippedHtmlPartRecordsPlanAndTarget) {
    ScriptedTranslator translator(prefixed);
    const std::string input = fixture("newsletter_es.eml");
    MimeProcessingResult result = run(input, true, userLanguage("en"), translator);
    EXPECT_EQ(debugKeys(result),
              (std::set<std::string>{"translationPlan", "translationBaseLanguage"}));
    EXPECT_EQ(*debugValue(result, "translationPlan"), PropertyValue("base_language"));
    EXPECT_EQ(*debugValue(result, "translationBaseLanguage"), PropertyValue("en"));
    EXPECT_EQ(result.transport().reserialized, input);
    ASSERT_TRUE(result.debugInfo());
    // A skip counts as neither enabled nor attempted, which separates it from a part that was
    // tried and then given up as too long.
    EXPECT_FALSE(result.debugInfo()->debugInfo.transformEnabled);
    EXPECT_FALSE(result.debugInfo()->debugInfo.transformAttempted);
}

TEST_F(MimeBridgeRules, HtmlPartTranslatedWithEveryTranslationKey) {
    ScriptedTranslator translator(prefixed);
    const std::string input = fixture("newsletter_es.eml");
    MimeProcessingResult result = run(input, false, userLanguage("es"), translator);
    EXPECT_TRUE(result.translationApplied());
    // All eight keys are written on success, and there is no error key among them. The pair status
    // is the "installed" that the scripted answer carries.
    EXPECT_EQ(debugKeys(result),
              (std::set<std::string>{"translationPlan", "translationBaseLanguage",
                                     "translationSegments", "translationCharacters",
                                     "translationMarkerFallbacks", "translationPairStatus",
                                     "translationElapsedMs", "translationTimedOut"}));
    EXPECT_EQ(*debugValue(result, "translationPairStatus"), PropertyValue("installed"));
    EXPECT_EQ(*debugValue(result, "translationTimedOut"), PropertyValue(false));
}

TEST_F(MimeBridgeRules, TooLongPlainPartBecomesATooLongSkip) {
    ScriptedTranslator translator(prefixed);
    std::string input = "From: a@example.es\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n";
    // 500 lines of 45 characters and a line end make 23,500 bytes, which is over the character
    // limit. The test of the "always" choice uses the same body to show the limit lifted.
    for (int i = 0; i < 500; ++i) input += "Esta es una frase bastante larga del mensaje.\r\n";
    MimeProcessingResult result = run(input, false, userLanguage("es"), translator);
    ASSERT_TRUE(result.translationPlan);
    EXPECT_EQ(result.translationPlan->reason().text(), "too_long:es");
    EXPECT_FALSE(result.translationFailed());
    EXPECT_FALSE(result.translationTimedOut());
    // The debug info keeps the plan the run started with, while the result's plan above has become
    // "too_long:es". Both are expected, so neither may be copied over the other.
    EXPECT_EQ(*debugValue(result, "translationPlan"), PropertyValue("translate:es"));
    EXPECT_EQ(*debugValue(result, "translationError"), PropertyValue("too_long"));
    EXPECT_EQ(translator.calls, 0);
    ASSERT_TRUE(result.debugInfo());
    // Attempted under the translate plan, though the final plan is a skip.
    EXPECT_TRUE(result.debugInfo()->debugInfo.transformAttempted);
    EXPECT_FALSE(result.debugInfo()->debugInfo.transformEnabled);
}

// A part larger than the limit allows by its size is too long before its text is counted,
// marked or segmented, and detection reads only its beginning.
TEST_F(MimeBridgeRules, APartTooLargeForTheLimitIsTooLongWithoutBeingSegmented) {
    const std::string line = "Esta es una frase bastante larga del mensaje, con algo de texto.";
    for (const bool html : {false, true}) {
        SCOPED_TRACE(html ? "html" : "plain");
        std::string body;
        // Lines are added until the body is more than 1000 bytes over the limit, so the size alone
        // settles the matter for plain and HTML alike. The text is ASCII, so bytes and characters
        // are the same number here.
        while (body.size() <= TranslationPolicy::maxTextBytes + 1000)
            body += html ? "<p>" + line + "</p>\r\n" : line + "\r\n";
        const std::string input = "From: a@example.es\r\nContent-Type: text/" +
                                  std::string(html ? "html" : "plain") + "; charset=utf-8\r\n\r\n" +
                                  body;
        ScriptedTranslator translator(prefixed);
        MimeProcessingResult result = run(input, false, userLanguage("es"), translator);
        ASSERT_TRUE(result.translationPlan);
        EXPECT_EQ(result.translationPlan->reason().text(), "too_long:es");
        EXPECT_FALSE(result.translationFailed());
        EXPECT_EQ(*debugValue(result, "translationError"), PropertyValue("too_long"));
        EXPECT_EQ(translator.calls, 0);
        if (html) {
            // Nothing was marked or segmented.
            EXPECT_EQ(*debugValue(result, "translationSegments"), PropertyValue(int64_t(0)));
        }

        // The same message with detection and no given language, to see how much of it the
        // detector is shown.
        MimeProcessingResult detected = run(input, true, std::nullopt, translator);
        const PropertyValue* length = debugValue(detected, "languageSampleRawLength");
        // Both assertions guard the reads below: the key has to be present and hold an int64_t
        // before its value can be used.
        ASSERT_NE(length, nullptr);
        ASSERT_TRUE(length->is<int64_t>());
        // The two bounds together say that the sample is cut to the limit, yet is still a real
        // stretch of the body and not a few words.
        EXPECT_GT(*length->get<int64_t>(), 1000);
        EXPECT_LE(*length->get<int64_t>(), int64_t(TranslationPolicy::maxTextBytes));
    }
}

TEST_F(MimeBridgeRules, AMessageCheckedBeforehandGivesTheSameResult) {
    const std::string input = fixture("newsletter_es.eml");
    MimeBridge::Checked checked = MimeBridge::check(input);
    ASSERT_TRUE(checked.mime);
    EXPECT_FALSE(checked.isProtected);
    ScriptedTranslator first(prefixed);
    // Each run gets its own translator, so neither can lean on what the other one did.
    ScriptedTranslator second(prefixed);
    const MimeProcessingResult fresh = run(input, false, userLanguage("es"), first);
    MimeBridge::Options reusing = options(false, userLanguage("es"), second);
    // Moves the parsed message into the options, so checked.mime is not to be read after this. The
    // input passed below must be the same one that was checked.
    reusing.checked = std::move(checked.mime);
    const MimeProcessingResult reused = MimeBridge::process(input, reusing);
    // Called by hand because this run goes to MimeBridge::process directly and not through run().
    expectResultInvariants(reused, input);
    EXPECT_TRUE(reused.translationApplied());
    EXPECT_EQ(reused.transport().reserialized, fresh.transport().reserialized);
    EXPECT_EQ(reused.translationPlan, fresh.translationPlan);
    EXPECT_TRUE(MimeBridge::check(fixture("signed_es.eml")).isProtected);
}

TEST_F(MimeBridgeRules, AlwaysChoiceLiftsTheCharacterLimit) {
    ScriptedTranslator translator(prefixed);
    std::string input = "From: a@example.es\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n";
    for (int i = 0; i < 500; ++i) input += "Esta es una frase bastante larga del mensaje.\r\n";
    // The mode is the one thing that differs from userLanguage("es"), with which the same body is
    // turned away before the translator is called.
    const TranslationOverride always{TranslationOverride::Mode::always, "es", Date()};
    MimeProcessingResult result = run(input, false, always, translator);
    EXPECT_TRUE(result.translationApplied());
    EXPECT_EQ(translator.calls, 1);
}

TEST_F(MimeBridgeRules, TimeOutFailsAndKeepsTheTranslatePlan) {
    for (const std::string& name : {std::string("plain"), std::string("html")}) {
        SCOPED_TRACE(name);
        ScriptedTranslator translator([](const Texts&) { return failure("timeout", true); });
        const std::string input = name == "plain" ? kPlainSpanish : fixture("newsletter_es.eml");
        MimeProcessingResult result = run(input, false, userLanguage("es"), translator);
        EXPECT_TRUE(result.translationFailed());
        EXPECT_TRUE(result.translationTimedOut());
        EXPECT_FALSE(result.translationApplied());
        EXPECT_EQ(result.transport().reserialized, input);
        ASSERT_TRUE(result.translationPlan);
        // Unlike a part that is too long, a time-out does not turn the plan into a skip:
        // translating was right, it just did not finish.
        EXPECT_EQ(result.translationPlan->reason().text(), "translate:es");
        EXPECT_EQ(*debugValue(result, "translationError"), PropertyValue("timeout"));
    }
}

// A translation made while the reading of its closing lines ran out of time is applied but
// provisional; one made without a reading the engine does not have is final.
TEST_F(MimeBridgeRules, ATranslationWhoseReadingRanOutOfTimeIsProvisional) {
    const std::string input =
        "From: Carlos <carlos@example.es>\r\nSubject: Hola\r\nMessage-ID: <p2@example.es>\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n\r\n"
        "Te env\u00edo la factura ma\u00f1ana.\r\n\r\nSaludos\r\nMar\r\n";
    for (const bool late : {true, false}) {
        SCOPED_TRACE(late ? "reading ran out of time" : "no reading");
        ScriptedTranslator translator(prefixed);
        // With false the reading is as empty as it is by default, which stands for an engine that
        // offers none. The flag is the only thing that changes between the two runs.
        translator.reading.timedOut = late;
        MimeProcessingResult result = run(input, false, userLanguage("es"), translator);
        EXPECT_TRUE(result.translationApplied());
        EXPECT_FALSE(result.translationFailed());
        EXPECT_EQ(result.translationProvisional(), late);
    }
}

TEST_F(MimeBridgeRules, OtherTranslatorErrorsFailWithoutTimeOut) {
    // The same error code as the missing pack in the table above, but without a language named:
    // still a failure, and not one of time.
    ScriptedTranslator translator(
        [](const Texts&) { return failure("pair_not_installed", false); });
    MimeProcessingResult result = run(kPlainSpanish, false, userLanguage("es"), translator);
    EXPECT_TRUE(result.translationFailed());
    EXPECT_FALSE(result.translationTimedOut());
}

TEST_F(MimeBridgeRules, AMissingSecondLegNamesTheLanguageToDownload) {
    // French reaches English through Spanish; the Spanish-English pack is not downloaded.
    using Status = LanguageAvailability::Status;
    auto service = std::make_shared<testing::FakeTranslationService>();
    service->setCatalogue(std::make_shared<ApertiumTranslationService>());
    // The statuses leave one route, French to Spanish to English, whose first leg is installed and
    // whose second is supported but not there.
    service->setStatus("fr", "en", Status::unsupported);
    service->setStatus("fr", "es", Status::installed);
    service->setStatus("es", "en", Status::supported);
    // The real translator over a fake service, because the choice of route is made there and a
    // scripted answer would skip it.
    ServiceTextTranslator translator(service, std::make_shared<FakeClock>());
    TranslationSettings settings = spanishToEnglish();
    // The shared settings are made for Spanish, so French has to be put in the list for this
    // message to be translated.
    settings.translateLanguages = {"fr"};
    const std::string input =
        "From: a@example.fr\r\nContent-Type: text/plain; charset=utf-8\r\n\r\n"
        "Bonjour, je vous envoie la facture demain.\r\n";
    MimeProcessingResult result = run(input, false, userLanguage("fr"), translator, settings);
    EXPECT_TRUE(result.translationFailed());
    ASSERT_TRUE(result.translationPlan);
    EXPECT_EQ(result.translationPlan->reason().text(), "translate:fr");
    // The plan names French, the language of the message, but the missing one is Spanish, since
    // French to Spanish is already installed.
    EXPECT_EQ(result.missingLanguage(), "es");
    // Nothing was sent, not even for the installed first leg: the route is checked as a whole
    // before any text goes out.
    EXPECT_TRUE(service->batches().empty());
}

TEST_F(MimeBridgeRules, NothingToTranslateIsNoFailure) {
    ScriptedTranslator translator(prefixed);
    const std::string input =
        "From: a@example.es\r\nContent-Type: text/plain\r\n\r\n> only a quote\r\n> here\r\n";
    MimeProcessingResult result = run(input, false, userLanguage("es"), translator);
    EXPECT_FALSE(result.translationFailed());
    EXPECT_FALSE(result.translationApplied());
    // The error key alone does not make a failure: it is set here as the reason, while both flags
    // stay false. The quoted lines are not the sender's text, so nothing is left to send.
    EXPECT_EQ(*debugValue(result, "translationError"), PropertyValue("nothing_to_translate"));
    EXPECT_EQ(translator.calls, 0);
}

TEST_F(MimeBridgeRules, HtmlTranslationGivingItsOwnTextChangesNothing) {
    ScriptedTranslator translator(echoed);
    LogCapture log;
    const std::string input = fixture("newsletter_es.eml");
    MimeProcessingResult result = run(input, false, userLanguage("es"), translator);
    // The translator was asked, so the unchanged message comes from comparing its answer and not
    // from a skip. That is also why the transform counts as attempted but not applied.
    EXPECT_EQ(translator.calls, 1);
    EXPECT_FALSE(result.translationApplied());
    EXPECT_FALSE(result.translationFailed());
    EXPECT_EQ(result.transport().reserialized, input);
    EXPECT_EQ(log.matching("Preferred HTML part unchanged (marker already present?)").size(), 1u);
    ASSERT_TRUE(result.debugInfo());
    EXPECT_TRUE(result.debugInfo()->debugInfo.transformAttempted);
    EXPECT_FALSE(result.debugInfo()->debugInfo.transformApplied);
}

struct DetectionErrorCase {
    const char* name;
    std::string message;
    std::string error;
};

// Tests are listed by the case name, not by the bytes of the case.
void PrintTo(const DetectionErrorCase& c, std::ostream* os) {
    *os << c.name;
}

// Takes over the fixture's run() and its detector without a model, and adds one table row per
// test.
class MimeBridgeDetectionErrors : public MimeBridgeRules,
                                  public ::testing::WithParamInterface<DetectionErrorCase> {};

// The errors come before any classifying: there is no text to look at. The run goes on to a plan
// all the same, and with no language that plan is "no_language".
TEST_P(MimeBridgeDetectionErrors, ErrorWithoutDecision) {
    ScriptedTranslator translator(prefixed);
    MimeProcessingResult result = run(GetParam().message, true, std::nullopt, translator);
    EXPECT_EQ(result.detectedLanguageError(), GetParam().error);
    EXPECT_FALSE(result.languageDecision);
    ASSERT_TRUE(result.translationPlan);
    EXPECT_EQ(result.translationPlan->reason().text(), "no_language");
    EXPECT_EQ(*debugValue(result, "languageDetectionRequested"), PropertyValue(true));
    EXPECT_EQ(*debugValue(result, "languageDetectedError"), PropertyValue(GetParam().error));
    // The pointer is null when the key is absent. No candidates are recorded, since none were ever
    // worked out.
    EXPECT_FALSE(debugValue(result, "languageCandidates"));
    EXPECT_EQ(result.timings.size(), 4u);
}

// An empty body and one with nothing but quotes give the same error, because quoted lines are
// dropped before the text is judged empty. The names become part of the test names, so they must
// be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, MimeBridgeDetectionErrors,
    ::testing::Values(
        DetectionErrorCase{"NoTextPart",
                           "From: a@b.c\r\nMIME-Version: 1.0\r\nContent-Type: application/pdf\r\n"
                           "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n",
                           "no_text_part"},
        DetectionErrorCase{"OnlyQuotedText",
                           "From: a@b.c\r\nContent-Type: text/plain\r\n\r\n> quoted only\r\n",
                           "empty_text"},
        DetectionErrorCase{"EmptyBody", "From: a@b.c\r\nContent-Type: text/plain\r\n\r\n",
                           "empty_text"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MimeBridgeRules, DetectionNotAskedForLeavesNoLanguage) {
    ScriptedTranslator translator(prefixed);
    MimeProcessingResult result = run(kPlainSpanish, false, std::nullopt, translator);
    EXPECT_FALSE(classifierConsulted());
    EXPECT_FALSE(result.detectedLanguage());
    // No error either: an error would say that detection was tried and failed. The plan is
    // "no_language" in both cases, so the error is what tells them apart.
    EXPECT_FALSE(result.detectedLanguageError());
    EXPECT_FALSE(result.languageDecision);
    EXPECT_FALSE(result.languageDebugInfo());
    ASSERT_TRUE(result.translationPlan);
    EXPECT_EQ(result.translationPlan->reason().text(), "no_language");
    // The same four timings as in a run that translates, so their number does not depend on which
    // steps had work to do.
    EXPECT_EQ(result.timings.size(), 4u);
}

TEST(MimeBridge, RecognizerLanguagesSendNorwegianAsBokmal) {
    // "no" goes out as "nb". The comparison minds the order, so "nb" has to come after "en" and
    // "es" although "no" was written first.
    EXPECT_EQ(MimeBridge::recognizerLanguages({"no", "en", "es"}),
              (std::vector<std::string>{"en", "es", "nb"}));
    EXPECT_TRUE(MimeBridge::recognizerLanguages({}).empty());
}

TEST(MimeBridge, RecordTimingTruncatesAndAccumulates) {
    FakeClock clock;
    MimeProcessingResult::Timings timings;
    MonotonicTime start = clock.monotonicNow();
    clock.advance(0.0019);
    // 1.9 ms is cut to 1, and `start` is moved to the present. The next call then measures only
    // its own 2.5 ms, cut to 2, and adds it to the same key: 1 + 2 = 3. Adding before cutting
    // would give 4, and a `start` left where it was would give 1 + 4 = 5.
    MimeBridge::recordTiming("parse", timings, start, clock);
    EXPECT_EQ(timings["parse"], 1);
    EXPECT_EQ(start, clock.monotonicNow());
    clock.advance(0.0025);
    MimeBridge::recordTiming("parse", timings, start, clock);
    EXPECT_EQ(timings["parse"], 3);
}

}  // namespace
}  // namespace tolvane
