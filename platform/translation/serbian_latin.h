#pragma once

#include <string>
#include <string_view>

namespace tolvane::SerbianLatin {

// Serbian written in Cyrillic, in the Latin script that the engine's Serbo-Croatian direction
// reads ("Здраво, Ђорђе" → "Zdravo, Đorđe"), by ICU's Serbian–Latin transform. A text without
// Cyrillic letters comes back as it is; everything else in it (markers, digits, Latin words) is
// left alone. Safe from any thread.
std::string fromCyrillic(std::string_view text);

}  // namespace tolvane::SerbianLatin
