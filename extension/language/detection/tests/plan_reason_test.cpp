/*
 * Checks the written form of a plan's reason in both directions: a kind alone is its word, and a
 * kind with a language is the word, a colon and the language. The first test takes one table
 * through text and back, the second pins where the language begins, and the last lists spellings
 * that must give no reason at all.
 */
#include "extension/language/detection/plan_reason.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvane {
namespace {

using ReasonKind = PlanReason::Kind;

// Every kind with the word the stored records and the log carry for it.
const std::vector<std::pair<ReasonKind, std::string>> kWritten = {
    {ReasonKind::translate, "translate"},
    {ReasonKind::translating, "translating"},
    {ReasonKind::translationOff, "translation_off"},
    {ReasonKind::userNever, "user_never"},
    {ReasonKind::noLanguage, "no_language"},
    {ReasonKind::otherLanguage, "other_language"},
    {ReasonKind::baseLanguage, "base_language"},
    {ReasonKind::unsupported, "unsupported"},
    {ReasonKind::neverLanguage, "never_language"},
    {ReasonKind::lowConfidence, "low_confidence"},
    {ReasonKind::notSwitchedOn, "not_switched_on"},
    {ReasonKind::tooLong, "too_long"},
    {ReasonKind::ambiguousDelimiters, "ambiguous_delimiters"},
};

TEST(PlanReason, EveryKindIsWrittenAsBeforeAndReadBack) {
    for (const auto& [kind, word] : kWritten) {
        EXPECT_EQ(PlanReason::kindText(kind), word);
        EXPECT_EQ(PlanReason::kindFromText(word), kind) << word;
        // With no language there is no colon, and reading the word back must give an absent
        // language, not an empty one.
        const PlanReason bare{kind, std::nullopt};
        EXPECT_EQ(bare.text(), word);
        EXPECT_EQ(PlanReason::parse(bare.text()), bare) << word;
        const PlanReason withLanguage{kind, "es"};
        EXPECT_EQ(withLanguage.text(), word + ":es");
        EXPECT_EQ(PlanReason::parse(withLanguage.text()), withLanguage) << word;
    }
}

TEST(PlanReason, ReadsTheLanguageAfterTheFirstColonOnly) {
    EXPECT_EQ(PlanReason::parse("translate:pt-BR"), (PlanReason{ReasonKind::translate, "pt-BR"}));
    EXPECT_EQ(PlanReason::parse("other_language:a:b"),
              (PlanReason{ReasonKind::otherLanguage, "a:b"}));
    // A colon with nothing after it gives a language that is present but empty, so this reason
    // differs from the one read from plain "too_long".
    EXPECT_EQ(PlanReason::parse("too_long:"), (PlanReason{ReasonKind::tooLong, ""}));
}

TEST(PlanReason, RefusesWordsItDoesNotKnow) {
    // Matching is exact: a capital, a space at either end, a hyphen for the underscore or a final
    // newline makes the word unknown, and a language after the colon does not save it.
    for (const char* written : {"", ":es", "mystery", "mystery:es", "Translate:es", "translate ",
                                " translate", "too-long", "translation_off\n"}) {
        EXPECT_EQ(PlanReason::parse(written), std::nullopt) << '"' << written << '"';
    }
    EXPECT_EQ(PlanReason::kindFromText("TOO_LONG"), std::nullopt);
}

}  // namespace
}  // namespace tolvane
