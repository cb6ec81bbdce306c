#include "platform/translation/apertium_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

struct Case {
    std::string input;
    std::string answer;
    std::string cleaned;
};

TEST(ApertiumAnswerTest, AnalysisTagsNeverReachTheText) {
    const std::vector<Case> cases = {
        {"Vas-y !", "Vas-<prn> !", "Vas- !"},
        {"Vas-y !", "You go-#<prn> !", "You go- !"},
        {"Vas-y !", "You go-#<*prn> !", "You go- !"},
        {"a b", "word@<n><sg> b", "word b"},
        // a reader's own literal tag is kept, as often as the input held it
        {"usa <prn> y <prn>", "uses <prn> and <prn> <prn>", "uses <prn> and <prn> "},
        // markers and ordinary text with angle brackets stay
        {"<x1>Hola</x1>", "<x1>Hello</x1>", "<x1>Hello</x1>"},
        {"2 < 3 > 1", "2 < 3 > 1", "2 < 3 > 1"},
        {"a # b", "a # b", "a # b"},
        {"sin", "without", "without"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ApertiumAnswer::removeAnalysisTags(c.answer, c.input), c.cleaned) << c.answer;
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
