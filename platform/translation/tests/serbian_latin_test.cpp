/*
 * Checks SerbianLatin::fromCyrillic against a table of exact expected strings.
 */
#include "platform/translation/serbian_latin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolvane {
namespace {

TEST(SerbianLatinTest, SerbianCyrillicBecomesTheLatinSpelling) {
    // Љ, Њ and Џ must each become two letters (Lj, Nj, Dž) and Ђ the single Đ, while markers such
    // as <x1> pass through unchanged.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Здраво, како си? Ђорђе Љубав Њива Џеп", "Zdravo, kako si? Đorđe Ljubav Njiva Džep"},
        {"Хвала <x1>пуно</x1> на поруци.", "Hvala <x1>puno</x1> na poruci."},
        {"Hvala lijepa, Ivana.", "Hvala lijepa, Ivana."},  // Latin already: as it is
        {"", ""},
    };
    for (const auto& [cyrillic, latin] : cases) {
        EXPECT_EQ(SerbianLatin::fromCyrillic(cyrillic), latin) << cyrillic;
    }
}

}  // namespace
}  // namespace tolvane
