/*
 * Checks how an analyser's answer in the stream format is decoded into words with their readings,
 * and how a single tag is mapped to a word class. The answers are literal strings, each decoded
 * against the sequence number 7 that its leading block has to carry. One table holds answers that
 * decode, one holds answers refused as a whole, and the last tries the tag mapping by itself.
 */
#include "platform/translation/apertium_analysis.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

using WordClass = WordReading::WordClass;

// The defaults describe a singular, non-finite reading, so a case names a flag only where it is
// true. A singular finite verb still has to spell out the middle one: R(WordClass::verb, false,
// true).
WordReading R(WordClass wordClass, bool plural = false, bool finite = false) {
    return {wordClass, plural, finite};
}

TEST(ApertiumAnalysisTest, ReadsEveryLexicalUnitOfAnAnswer) {
    struct Case {
        std::string name;
        std::string answer;
        TextAnalysis expected;
    };
    const std::vector<Case> cases = {
        {"a common word and a name",
         "[7]^Mar/Mar<n><mf><sg>/Mar<np><ant><f><sg>$[][\\n]",
         {{"Mar", {R(WordClass::noun), R(WordClass::properNoun)}}}},
        {"a plural noun, an adjective and punctuation between blanks",
         "[7]^Saludos/Saludo<n><m><pl>$ ^Cordiales/Cordial<adj><mf><pl>$^,/,<cm>$[][\\n]",
         {{"Saludos", {R(WordClass::noun, true)}},
          {"Cordiales", {R(WordClass::adjective, true)}},
          {",", {R(WordClass::punctuation)}}}},
        {"a word the dictionary does not know", "[7]^Bises/*Bises$[][\\n]", {{"Bises", {}}}},
        {"an interjection beside a plural noun, lower-case lemmas",
         "[7]^Gràcies/gràcies<ij>/gràcia<n><f><pl>$[][\\n]",
         {{"Gràcies", {R(WordClass::interjection), R(WordClass::noun, true)}}}},
        // "Correos": "correo" and "correr" with its enclitic pronoun; only the first part counts.
        {"parts joined with +",
         "[7]^Correos/Correo<n><m><pl>/Correr<vblex><imp><p2><pl>+prpers<prn><enc><p2><mf><pl>$",
         {{"Correos", {R(WordClass::noun, true), R(WordClass::verb, true, true)}}}},
        // A verb with a person is a finite form; an infinitive is not, nor a pronoun's person.
        {"finite and infinite verbs",
         "[7]^te/prpers<prn><pro><p2><mf><sg>$ ^llamo/llamar<vblex><pri><p1><sg>$ "
         "^andar/andar<vblex><inf>/andar<n><m><sg>/andar<vblex><fts><p1><sg>$ "
         "^ligo-te/ligar<vblex><pri><p1><sg>+te<prn><enc><p2><mf><sg>$[][\\n]",
         {{"te", {R(WordClass::pronoun)}},
          {"llamo", {R(WordClass::verb, false, true)}},
          {"andar", {R(WordClass::verb), R(WordClass::noun), R(WordClass::verb, false, true)}},
          {"ligo-te", {R(WordClass::verb, false, true)}}}},
        {"escaped characters in a word and between units, format blocks passed over",
         "[7]^a\\/b/*a\\/b$ \\^x [\\<] ^Ana/Ana<np><ant><f><sg>$[ana@x.es][][\\n]",
         {{"a/b", {}}, {"Ana", {R(WordClass::properNoun)}}}},
        {"a caret's block and an escaped backslash",
         "[7]^lunes/lunes<n><m><sp>$ [\\u005E][\\u005E] ^C:\\\\tmp/*C:\\\\tmp$[][\\n]",
         {{"lunes", {R(WordClass::noun)}}, {"C:\\tmp", {}}}},
        {"no words", "[7][][\\n]", {}},
    };
    for (const auto& c : cases) {
        // The result is an optional, so "no words" has to be a present but empty analysis; nullopt
        // is kept for refused answers.
        EXPECT_EQ(ApertiumAnalysis::decode(c.answer, 7), c.expected) << c.name;
    }
}

TEST(ApertiumAnalysisTest, AnAnswerOutOfStepOrCutShortIsNone) {
    // Refused: number 8 where 7 was asked for, no number, a unit without its "$", an end inside an
    // open block, and nothing. The closing "[][\n]" is not itself required, as the "parts joined
    // with +" case above decodes without it.
    for (const std::string answer :
         {"[8]^Mar/Mar<np>$[][\\n]", "^Mar/Mar<np>$", "[7]^Mar/Mar<np>[][\\n]", "[7]^Mar$[", ""}) {
        EXPECT_EQ(ApertiumAnalysis::decode(answer, 7), std::nullopt) << answer;
    }
}

TEST(ApertiumAnalysisTest, TheFirstTagNamesTheWordClass) {
    // Tags come without their angle brackets. One that names no class, such as "ant", and the
    // empty tag both give other.
    const std::vector<std::pair<std::string, WordClass>> cases = {
        {"np", WordClass::properNoun},
        {"n", WordClass::noun},
        {"adj", WordClass::adjective},
        {"adv", WordClass::adverb},
        {"preadv", WordClass::adverb},
        {"ij", WordClass::interjection},
        {"det", WordClass::determiner},
        {"pr", WordClass::preposition},
        {"cnjcoo", WordClass::conjunction},
        {"prn", WordClass::pronoun},
        {"vblex", WordClass::verb},
        {"num", WordClass::numeral},
        {"sent", WordClass::punctuation},
        {"ant", WordClass::other},
        {"", WordClass::other},
    };
    for (const auto& [tag, wordClass] : cases) {
        EXPECT_EQ(ApertiumAnalysis::wordClass(tag), wordClass) << tag;
    }
}

}  // namespace
}  // namespace tolvane
