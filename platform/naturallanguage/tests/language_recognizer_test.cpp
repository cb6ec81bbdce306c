/*
 * These tests run the real CLD2 detector on short letters in German, French, Norwegian and
 * Chinese, so they check language codes and ranking, not exact scores. Several ask a question,
 * change the recogniser and ask again, which would fail if an old answer were kept. The last test
 * checks the code mapping alone, without any text.
 */
#include "platform/naturallanguage/language_recognizer.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

const char* kGerman =
    "Sehr geehrte Damen und Herren, vielen Dank für Ihre Nachricht. Wir werden die Unterlagen "
    "bis Ende der Woche prüfen und uns dann wieder bei Ihnen melden. Mit freundlichen Grüßen";
const char* kFrench =
    "Madame, Monsieur, nous vous remercions de votre message. Nous allons examiner les documents "
    "avant la fin de la semaine et nous reviendrons vers vous rapidement. Cordialement";
const char* kNorwegian =
    "Hei Kari, takk for meldingen din. Jeg sender deg rapporten i morgen tidlig, og så kan vi "
    "snakke om budsjettet på møtet neste uke. Ha en fin dag videre! Hilsen Ola";

// Drops the probabilities, so that a test can compare the codes and their order exactly.
std::vector<std::string> languages(const std::vector<LanguageHypothesis>& hypotheses) {
    std::vector<std::string> codes;
    for (const auto& h : hypotheses) codes.push_back(h.language);
    return codes;
}

TEST(LanguageRecognizer, RecognisesAParagraph) {
    LanguageRecognizer recognizer;
    recognizer.processString(kGerman);
    EXPECT_EQ(recognizer.dominantLanguage(), "de");
    const auto hypotheses = recognizer.languageHypotheses(3);
    ASSERT_FALSE(hypotheses.empty());
    EXPECT_EQ(hypotheses[0].language, "de");
    // The exact share is CLD2's affair; the test only asks that German holds more than half of the
    // text and that the share stays within 1.
    EXPECT_GT(hypotheses[0].probability, 0.5);
    EXPECT_LE(hypotheses[0].probability, 1.0);
}

TEST(LanguageRecognizer, NoHypothesesForEmptyOrBlankText) {
    LanguageRecognizer recognizer;
    EXPECT_TRUE(recognizer.languageHypotheses(5).empty());
    EXPECT_EQ(recognizer.dominantLanguage(), std::nullopt);
    // Text adds up over the calls in this test, so each check covers everything fed so far, not
    // just the last piece.
    recognizer.processString("");
    EXPECT_TRUE(recognizer.languageHypotheses(5).empty());
    recognizer.processString(" \n\t  ");
    EXPECT_TRUE(recognizer.languageHypotheses(5).empty());
    // Digits and punctuation make the buffer non-empty, so this reaches the detector and relies on
    // it finding no language there.
    recognizer.processString("12 345 -- !!");
    EXPECT_TRUE(recognizer.languageHypotheses(5).empty());
}

TEST(LanguageRecognizer, MixedTextGivesBothBestFirst) {
    LanguageRecognizer recognizer;
    // German goes in twice and French once, so German has the larger share and the expected order
    // is clear.
    recognizer.processString(std::string(kGerman) + " " + kGerman + " " + kFrench);
    const auto hypotheses = recognizer.languageHypotheses(5);
    ASSERT_GE(hypotheses.size(), 2u);
    EXPECT_EQ(hypotheses[0].language, "de");
    EXPECT_EQ(hypotheses[1].language, "fr");
    EXPECT_GT(hypotheses[0].probability, hypotheses[1].probability);
    EXPECT_EQ(recognizer.languageHypotheses(1).size(), 1u) << "at most the maximum";
    EXPECT_TRUE(recognizer.languageHypotheses(0).empty());
}

TEST(LanguageRecognizer, ConstraintsKeepOnlyAllowedLanguages) {
    LanguageRecognizer recognizer;
    recognizer.processString(std::string(kGerman) + " " + kGerman + " " + kFrench);
    // French has the smaller share here, so it can only come first if German is filtered out after
    // detection.
    recognizer.setLanguageConstraints({"fr", "es"});
    EXPECT_EQ(languages(recognizer.languageHypotheses(5)), std::vector<std::string>{"fr"});
    EXPECT_EQ(recognizer.dominantLanguage(), "fr");

    // The previous constraints have already been asked about, so this also checks that changing
    // them drops the kept answer while the text stays.
    recognizer.setLanguageConstraints({"ja", "ko"});
    EXPECT_TRUE(recognizer.languageHypotheses(5).empty());
    EXPECT_EQ(recognizer.dominantLanguage(), std::nullopt);

    recognizer.setLanguageConstraints({});
    EXPECT_EQ(recognizer.dominantLanguage(), "de") << "no constraints: every language";
}

TEST(LanguageRecognizer, NorwegianIsNoWhetherAskedAsNbOrNo) {
    // Each spelling gets a fresh recogniser, so the second cannot profit from the first one's
    // answer. The constraints are set before the text here, the reverse of the test above.
    for (const char* constraint : {"no", "nb"}) {
        LanguageRecognizer recognizer;
        recognizer.setLanguageConstraints({"en", constraint, "de"});
        recognizer.processString(kNorwegian);
        const auto hypotheses = recognizer.languageHypotheses(3);
        ASSERT_FALSE(hypotheses.empty()) << constraint;
        EXPECT_EQ(hypotheses[0].language, "no") << constraint;
    }
}

TEST(LanguageRecognizer, ResetForgetsTheText) {
    LanguageRecognizer recognizer;
    recognizer.processString(kGerman);
    // Asking before the reset fills the kept answer; reset() must drop it along with the text, or
    // German would still be reported below.
    ASSERT_EQ(recognizer.dominantLanguage(), "de");
    recognizer.reset();
    EXPECT_EQ(recognizer.dominantLanguage(), std::nullopt);
    recognizer.processString(kFrench);
    EXPECT_EQ(recognizer.dominantLanguage(), "fr");
}

TEST(LanguageRecognizer, InvalidUtf8DoesNotHideTheLanguage) {
    LanguageRecognizer recognizer;
    // The byte FF never occurs in UTF-8, and C0 AF is an overlong form of a slash. Good French
    // stands on both sides of them.
    recognizer.processString(std::string(kFrench) + " \xFF\xC0\xAF " + kFrench);
    EXPECT_EQ(recognizer.dominantLanguage(), "fr");
}

TEST(LanguageRecognizer, ScriptsOfOneLanguageShareItsCode) {
    LanguageRecognizer recognizer;
    // Simplified characters come first and traditional ones after the reset. CLD2 treats them as
    // two languages, and both must come out as "zh".
    recognizer.processString(
        "我们明天下午开会讨论这个项目，请准时参加。感谢您的来信，祝您工作顺利。");
    EXPECT_EQ(recognizer.dominantLanguage(), "zh");
    recognizer.reset();
    recognizer.processString(
        "我們明天下午開會討論這個項目，請準時參加。感謝您的來信，祝您工作順利。");
    EXPECT_EQ(recognizer.dominantLanguage(), "zh");
}

// The cases cover an alias, a code that stays as it is, both subtag separators, a three-letter
// code that passes unchanged, and codes that name no language, including the empty one.
TEST(LanguageRecognizer, SystemCodes) {
    EXPECT_EQ(LanguageRecognizer::systemCode("nb"), "no");
    EXPECT_EQ(LanguageRecognizer::systemCode("no"), "no");
    EXPECT_EQ(LanguageRecognizer::systemCode("iw"), "he");
    EXPECT_EQ(LanguageRecognizer::systemCode("zh-Hant"), "zh");
    EXPECT_EQ(LanguageRecognizer::systemCode("pt_BR"), "pt");
    EXPECT_EQ(LanguageRecognizer::systemCode("ceb"), "ceb");
    EXPECT_EQ(LanguageRecognizer::systemCode("un"), "");
    EXPECT_EQ(LanguageRecognizer::systemCode("xx-Kana"), "");
    EXPECT_EQ(LanguageRecognizer::systemCode(""), "");
}

}  // namespace
}  // namespace tolvane
