#include "extension/language/detection/plan_reason.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolvane {
namespace {

using Kind = PlanReason::Kind;

// Every kind with the word the stored records and the log carry for it.
const std::vector<std::pair<Kind, std::string>> kWritten = {
    {Kind::translate, "translate"},
    {Kind::translating, "translating"},
    {Kind::translationOff, "translation_off"},
    {Kind::userNever, "user_never"},
    {Kind::noLanguage, "no_language"},
    {Kind::otherLanguage, "other_language"},
    {Kind::baseLanguage, "base_language"},
    {Kind::unsupported, "unsupported"},
    {Kind::neverLanguage, "never_language"},
    {Kind::lowConfidence, "low_confidence"},
    {Kind::notSwitchedOn, "not_switched_on"},
    {Kind::tooLong, "too_long"},
    {Kind::ambiguousDelimiters, "ambiguous_delimiters"},
};

TEST(PlanReason, EveryKindIsWrittenAsBeforeAndReadBack) {
    for (const auto& [kind, word] : kWritten) {
        EXPECT_EQ(PlanReason::kindText(kind), word);
        EXPECT_EQ(PlanReason::kindFromText(word), kind) << word;
        const PlanReason bare{kind, std::nullopt};
        EXPECT_EQ(bare.text(), word);
        EXPECT_EQ(PlanReason::parse(bare.text()), bare) << word;
        const PlanReason withLanguage{kind, "es"};
        EXPECT_EQ(withLanguage.text(), word + ":es");
        EXPECT_EQ(PlanReason::parse(withLanguage.text()), withLanguage) << word;
    }
}

TEST(PlanReason, ReadsTheLanguageAfterTheFirstColonOnly) {
    EXPECT_EQ(PlanReason::parse("translate:pt-BR"), (PlanReason{Kind::translate, "pt-BR"}));
    EXPECT_EQ(PlanReason::parse("other_language:a:b"), (PlanReason{Kind::otherLanguage, "a:b"}));
    EXPECT_EQ(PlanReason::parse("too_long:"), (PlanReason{Kind::tooLong, ""}));
}

TEST(PlanReason, RefusesWordsItDoesNotKnow) {
    for (const char* written : {"", ":es", "mystery", "mystery:es", "Translate:es", "translate ",
                                " translate", "too-long", "translation_off\n"}) {
        EXPECT_EQ(PlanReason::parse(written), std::nullopt) << '"' << written << '"';
    }
    EXPECT_EQ(PlanReason::kindFromText("TOO_LONG"), std::nullopt);
}

}  // namespace
}  // namespace tolvane
