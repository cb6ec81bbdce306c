/*
 * Pins down how a list of scored language codes and the set of languages a user listed become one
 * decision. Most rules are rows of a table, which a single test runs through decide(), checking
 * the kind, the score, the confidence flag, the summary text and that the candidates come back
 * unchanged. The tests after the table cover a language set by the user, the code of a decision
 * and equality.
 */
#include "extension/language/detection/language_decision.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

using Candidate = LanguageDecision::Candidate;
using Kind = LanguageDecision::Kind;

struct DecisionCase {
    // Used as the last part of the test's name, so it has to be unique and free of spaces and
    // punctuation.
    const char* name;
    // The order carries meaning: the first entry is taken as the top one and nothing is sorted, so
    // a row can place a higher score further down.
    std::vector<Candidate> candidates;
    // Codes are matched letter for letter: "EN" does not match "en", and "no" does not match a
    // listed "nb". The exception is the group hr, sr, sh and bs, where one listed spelling stands
    // for the others.
    std::unordered_set<std::string> listed;
    // For that group the decision names the listed spelling even if it is not among the
    // candidates: with "sr" listed, hr 0.30 and bs 0.15 give listed "sr".
    Kind kind;
    // The score of the language decided on, not of the top candidate: for de 0.7 and en 0.35 the
    // listed "en" stands with 0.35. For the merged spellings it is their sum, so hr 0.40, sr 0.35
    // and bs 0.10 give 0.85.
    double score;
    // Set when the score is below 0.5, so 0.4999 is low and 0.5 is not. It is judged on the merged
    // sum: hr 0.30 and bs 0.15 make 0.45 and stay low. An empty candidate list gives false, but a
    // top score of zero gives true, though both are unknown.
    bool lowConfidence;
    // Low confidence shows in the text only for a listed language. An unlisted "de" with 0.45 has
    // the flag set and still reads "other_language:de".
    const char* summary;
};

class LanguageDecisionTable : public ::testing::TestWithParam<DecisionCase> {};

TEST_P(LanguageDecisionTable, DecidesAsTheRulesSay) {
    const DecisionCase& c = GetParam();
    const LanguageDecision decision = LanguageDecision::decide(c.candidates, c.listed);
    EXPECT_EQ(decision.kind, c.kind);
    // Compared exactly, so the table writes merged scores as sums in candidate order. A rounded
    // total, or the same numbers added in another order, could differ in the last bit.
    EXPECT_EQ(decision.score, c.score);
    EXPECT_EQ(decision.isLowConfidence, c.lowConfidence);
    EXPECT_EQ(decision.summary(), c.summary);
    EXPECT_EQ(decision.candidates, c.candidates) << "the input is kept as given";
}

const std::unordered_set<std::string> kEnFr = {"en", "fr"};

// A listed top candidate is taken at once. Otherwise the first listed candidate further down holds
// unless the top one has more than twice its score: with fr at 0.2, a top "de" of 0.5 wins because
// 0.5 exceeds 0.4, while 0.4 does not and "fr" stands. With no listed candidate the top one is
// reported as another language, however low its score. Spellings of Serbo-Croatian are added up
// only when one of them leads: behind "sl" with 0.45, hr 0.30 and sr 0.20 stay separate and do not
// overtake it.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageDecisionTable,
    ::testing::Values(
        DecisionCase{"NoCandidates", {}, kEnFr, Kind::unknown(), 0.0, false, "unknown"},
        DecisionCase{"UnlistedTopScoreZero",
                     {{"de", 0.0}, {"ja", 0.0}},
                     kEnFr,
                     Kind::unknown(),
                     0.0,
                     true,
                     "unknown"},
        // Spellings of Serbo-Croatian share one engine: their confidence counts together for
        // the leading one.
        DecisionCase{"SerboCroatianSpellingsCountTogether",
                     {{"hr", 0.441}, {"sr", 0.220}, {"sh", 0.203}, {"bs", 0.087}, {"sl", 0.02}},
                     {"hr", "en"},
                     Kind::listed("hr"),
                     0.441 + 0.220 + 0.203 + 0.087,
                     false,
                     "listed:hr"},
        DecisionCase{"SerboCroatianSpellingsCountTogetherUnlisted",
                     {{"sr", 0.40}, {"bs", 0.30}, {"en", 0.05}},
                     kEnFr,
                     Kind::other("sr"),
                     0.40 + 0.30,
                     false,
                     "other_language:sr"},
        // A user who listed one spelling is told about that one, whichever leads.
        DecisionCase{"SerboCroatianListedSpellingBehindAnUnlistedOne",
                     {{"hr", 0.40}, {"sr", 0.35}, {"bs", 0.10}},
                     {"sr", "en"},
                     Kind::listed("sr"),
                     0.40 + 0.35 + 0.10,
                     false,
                     "listed:sr"},
        DecisionCase{"SerboCroatianListedSpellingNotAmongTheCandidates",
                     {{"hr", 0.30}, {"bs", 0.15}, {"en", 0.05}},
                     {"sr", "en"},
                     Kind::listed("sr"),
                     0.30 + 0.15,
                     true,
                     "listed_low_confidence:sr"},
        DecisionCase{"SerboCroatianBehindAnotherLanguageIsNotMerged",
                     {{"sl", 0.45}, {"hr", 0.30}, {"sr", 0.20}},
                     {"sl"},
                     Kind::listed("sl"),
                     0.45,
                     true,
                     "listed_low_confidence:sl"},
        DecisionCase{"TopListedConfident",
                     {{"en", 0.93}, {"de", 0.04}},
                     kEnFr,
                     Kind::listed("en"),
                     0.93,
                     false,
                     "listed:en"},
        DecisionCase{"TopListedExactlyHalfIsConfident",
                     {{"fr", 0.5}},
                     kEnFr,
                     Kind::listed("fr"),
                     0.5,
                     false,
                     "listed:fr"},
        DecisionCase{"TopListedJustBelowHalf",
                     {{"fr", 0.4999}},
                     kEnFr,
                     Kind::listed("fr"),
                     0.4999,
                     true,
                     "listed_low_confidence:fr"},
        // 0.7 is not greater than 2.0 x 0.35: the listed language stands.
        DecisionCase{"UnlistedExactlyTwiceListed",
                     {{"de", 0.7}, {"en", 0.35}},
                     kEnFr,
                     Kind::listed("en"),
                     0.35,
                     true,
                     "listed_low_confidence:en"},
        DecisionCase{"UnlistedMoreThanTwiceListed",
                     {{"de", 0.71}, {"en", 0.35}},
                     kEnFr,
                     Kind::other("de"),
                     0.71,
                     false,
                     "other_language:de"},
        DecisionCase{"OtherWinsWithLowScore",
                     {{"de", 0.45}, {"en", 0.2}},
                     kEnFr,
                     Kind::other("de"),
                     0.45,
                     true,
                     "other_language:de"},
        DecisionCase{"ListedBelowTwiceAndConfident",
                     {{"de", 0.6}, {"en", 0.55}},
                     kEnFr,
                     Kind::listed("en"),
                     0.55,
                     false,
                     "listed:en"},
        // The third candidate is the first listed one; "ja" in between plays no part.
        DecisionCase{"ListedInThirdPlace",
                     {{"de", 0.5}, {"ja", 0.3}, {"fr", 0.2}},
                     kEnFr,
                     Kind::other("de"),
                     0.5,
                     false,
                     "other_language:de"},
        DecisionCase{"ListedInThirdPlaceHolds",
                     {{"de", 0.4}, {"ja", 0.39}, {"fr", 0.2}},
                     kEnFr,
                     Kind::listed("fr"),
                     0.2,
                     true,
                     "listed_low_confidence:fr"},
        // Only the first listed candidate counts, not the best listed one further down.
        DecisionCase{"FirstListedNotBestListed",
                     {{"de", 0.5}, {"fr", 0.2}, {"en", 0.3}},
                     kEnFr,
                     Kind::other("de"),
                     0.5,
                     false,
                     "other_language:de"},
        DecisionCase{"EmptyListedSet",
                     {{"en", 0.9}, {"fr", 0.1}},
                     {},
                     Kind::other("en"),
                     0.9,
                     false,
                     "other_language:en"},
        DecisionCase{"NoListedCandidatePositive",
                     {{"ja", 0.3}, {"ko", 0.2}},
                     kEnFr,
                     Kind::other("ja"),
                     0.3,
                     true,
                     "other_language:ja"},
        DecisionCase{"CodesAreCaseSensitive",
                     {{"EN", 0.9}},
                     kEnFr,
                     Kind::other("EN"),
                     0.9,
                     false,
                     "other_language:EN"},
        DecisionCase{"NorwegianLabelIsNo",
                     {{"no", 0.8}},
                     {"nb"},
                     Kind::other("no"),
                     0.8,
                     false,
                     "other_language:no"},
        // The first candidate is the top one even when a later one scores higher.
        DecisionCase{"NotSorted",
                     {{"en", 0.2}, {"de", 0.7}},
                     kEnFr,
                     Kind::listed("en"),
                     0.2,
                     true,
                     "listed_low_confidence:en"}),
    [](const ::testing::TestParamInfo<DecisionCase>& info) { return info.param.name; });

// A language chosen by the user skips the scoring: it counts as listed with score 1.0, and the
// empty candidate list shows that nothing was detected.
TEST(LanguageDecision, UserLanguageIsListedAndCertain) {
    const LanguageDecision decision = LanguageDecision::userLanguage("pt");
    EXPECT_EQ(decision.kind, Kind::listed("pt"));
    EXPECT_EQ(decision.score, 1.0);
    EXPECT_FALSE(decision.isLowConfidence);
    EXPECT_TRUE(decision.candidates.empty());
    EXPECT_EQ(decision.summary(), "listed:pt");
    EXPECT_EQ(decision.code(), "pt");
}

// An unlisted language still has a code, so a caller that needs to know whether it is listed must
// look at the kind.
TEST(LanguageDecision, CodeIsNoneOnlyForUnknown) {
    EXPECT_EQ(LanguageDecision(Kind::other("ja"), 0.9, false, {}).code(), "ja");
    EXPECT_EQ(LanguageDecision(Kind::unknown(), 0.0, false, {}).code(), std::nullopt);
}

// Each unequal pair differs from the base in one field, so a field left out of the comparison
// would make exactly its own line fail.
TEST(LanguageDecision, EqualityComparesEveryField) {
    const LanguageDecision base(Kind::listed("en"), 0.9, false, {{"en", 0.9}});
    EXPECT_EQ(base, LanguageDecision(Kind::listed("en"), 0.9, false, {{"en", 0.9}}));
    EXPECT_NE(base, LanguageDecision(Kind::other("en"), 0.9, false, {{"en", 0.9}}));
    EXPECT_NE(base, LanguageDecision(Kind::listed("fr"), 0.9, false, {{"en", 0.9}}));
    EXPECT_NE(base, LanguageDecision(Kind::listed("en"), 0.8, false, {{"en", 0.9}}));
    EXPECT_NE(base, LanguageDecision(Kind::listed("en"), 0.9, true, {{"en", 0.9}}));
    // Candidate scores are compared without a tolerance; a difference of 0.0000001 is enough to
    // make two decisions unequal.
    EXPECT_NE(base, LanguageDecision(Kind::listed("en"), 0.9, false, {{"en", 0.9000001}}));
    EXPECT_EQ(Kind::unknown(), Kind::unknown());
    // The same code does not make two kinds equal: being listed or not is part of the value.
    EXPECT_NE(Kind::listed("en"), Kind::other("en"));
}

}  // namespace
}  // namespace tolvane
