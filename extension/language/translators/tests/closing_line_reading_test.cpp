#include "extension/language/translators/closing_line_reading.h"

#include <gtest/gtest.h>

#include <map>

#include "extension/language/translators/tests/closing_words.h"

namespace tolvane {
namespace {

using Readings = std::vector<WordReading>;

TextAnalysis analysed(const std::string& line) {
    TextAnalysis words;
    size_t pos = 0;
    while (pos < line.size()) {
        size_t end = line.find(' ', pos);
        if (end == std::string::npos) end = line.size();
        const std::string word = line.substr(pos, end - pos);
        pos = end + 1;
        auto found = closingWordReadings().find(word);
        words.push_back({word, found == closingWordReadings().end() ? Readings{} : found->second});
    }
    return words;
}

TEST(ClosingLineReadingTest, TellsSignOffsFromNames) {
    struct Case {
        std::string line;
        bool signOff;
        bool name;
    };
    const std::vector<Case> cases = {
        // An adverb, an interjection or a plural noun, with no name's reading.
        {"Saludos", true, false},
        {"Atentamente", true, false},
        {"Gracias", true, false},
        {"Cordialement", true, false},
        {"Amitiés", true, false},
        {"Obrigado", true, false},
        {"Grazie", true, false},
        {"Salutacions", true, false},
        // With the words that go with them.
        {"Muchas Gracias", true, false},
        {"Saludos Cordiales", true, false},
        {"Bien Cordialement", true, false},
        {"Saludos , Cordiales", true, false},
        // A first name that is a common word too, a surname that is a plural noun as well.
        {"Mar", false, true},
        {"Rosa", false, true},
        {"Dolores", false, true},
        {"Pierre", false, true},
        {"Juan Pérez", false, true},
        {"Ana de la Cruz", false, true},
        // Two plural nouns are a name; a singular noun heads a sign-off only after a
        // determiner: alone it may be a surname.
        {"Ángeles Reyes", false, false},
        {"Marco Rossi", false, false},
        {"Merci", false, false},
        {"Herrero", false, false},
        {"Un Saludo", true, false},
        {"Un Saludo Cordial", true, false},
        {"Feliz Navidad", false, false},
        // A word the dictionary does not know is neither.
        {"Bises", false, false},
        {"Saludos Xyz", false, false},
        // A town or a company that is a common word has no name's reading either.
        {"Porto", false, false},
        {"Correos", true, false},
        {"Mar Saludos", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ClosingLineReading::readsAsSignOff(analysed(c.line)), c.signOff) << c.line;
        EXPECT_EQ(ClosingLineReading::readsAsName(analysed(c.line)), c.name) << c.line;
    }
}

}  // namespace
}  // namespace tolvane
