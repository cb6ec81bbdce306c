#include "platform/translation/apertium_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tolvane {
namespace {

struct Case {
    std::string input;
    std::string answer;
    std::string cleaned;
};

// Answers in the stream format, as a leg writes them: the sender's brackets come back inside
// format blocks ("[\\<]"), the engine's tags outside them, escaped or not.
TEST(ApertiumAnswerTest, AnalysisTagsNeverReachTheText) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Vas-\\<prn\\> !", "Vas- !"},
        {"Vas-<prn> !", "Vas- !"},
        {"You go-#\\<prn\\> !", "You go- !"},
        {"You go-#<*prn> !", "You go- !"},
        {"You go-#\\<\\*prn\\> !", "You go- !"},
        {"word\\@\\<n\\>\\<sg\\> b", "word b"},
        {"word@<n><sg> b", "word b"},
        // the sender's own brackets, around a translated word or a tag-like one, stay with the
        // marks in front of them
        {"your [\\<]name[\\>] and [\\<][\\<]Important[\\>][\\>]",
         "your [\\<]name[\\>] and [\\<][\\<]Important[\\>][\\>]"},
        {"#[\\<]house[\\>] \\@[\\<]prn[\\>] *[\\<]n[\\>]",
         "#[\\<]house[\\>] \\@[\\<]prn[\\>] *[\\<]n[\\>]"},
        {"uses [\\<]prn[\\>] and \\<prn\\>", "uses [\\<]prn[\\>] and "},
        // markers, sequence and closing blocks, and a block holding an escaped "]", stay
        {"[7][<x1>]Hello[</x1>] [a\\]<prn>]b[][\n]", "[7][<x1>]Hello[</x1>] [a\\]<prn>]b[][\n]"},
        {"2 [\\<] 3 [\\>] 1", "2 [\\<] 3 [\\>] 1"},
        {"a # b \\< c", "a # b \\< c"},
        {"without", "without"},
        {"trailing \\", "trailing \\"},
        {"[open \\", "[open \\"},
    };
    for (const auto& [answer, cleaned] : cases) {
        EXPECT_EQ(ApertiumAnswer::removeAnalysisTags(answer), cleaned) << answer;
    }
}

TEST(ApertiumAnswerTest, APairThatHeldWordsAndComesBackEmptyIsDropped) {
    const std::vector<Case> cases = {
        {"Je <x1>voudrais</x1> savoir", "Querría <x1></x1> saber", "Querría  saber"},
        {"Je <x1>voudrais</x1> savoir", "Querría <x1> </x1> saber", "Querría   saber"},
        // only the emptied pair goes; the others stay
        {"<x1>me</x1> <x2>le</x2> <x3>dire</x3>", "<x1>decírmelo</x1> <x2></x2> <x3></x3>",
         "<x1>decírmelo</x1>  "},
        // a pair that held only white space may come back empty
        {"a <x1> </x1> b", "a <x1></x1> b", "a <x1></x1> b"},
        // an outer pair whose words sit in an inner pair is not empty
        {"<x1><x2>hola</x2></x1>", "<x1><x2>hello</x2></x1>", "<x1><x2>hello</x2></x1>"},
        {"<x1><x2>hola</x2></x1>", "<x1><x2></x2></x1> hello", " hello"},
        // a pair that kept its words is untouched
        {"Il y a <x1>un problème</x1>", "Hay <x1>un problema</x1>", "Hay <x1>un problema</x1>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApertiumAnswer::dropEmptiedMarkerPairs(c.answer, c.input), c.cleaned) << c.answer;
    }
}

}  // namespace
}  // namespace tolvane
