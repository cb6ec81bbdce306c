#pragma once

#include <string>

namespace tolvane {

// The two forms of a language code. Detection, the settings and the records name a language by its
// detection form: the bare language subtag, Norwegian as "no" ("zh-Hant" → "zh", "nb" → "no",
// "pt_BR" → "pt"). The translation service takes the service form: the identifier as given with
// only its language subtag mapped, Norwegian as "nb" ("no" → "nb", "no-NO" → "nb-NO"). Every
// mapping between the two lives here.
namespace LanguageCodes {

std::string detectionForm(const std::string& identifier);
std::string serviceForm(const std::string& identifier);

}  // namespace LanguageCodes
}  // namespace tolvane
