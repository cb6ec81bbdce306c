#pragma once

#include <QString>
#include <string>
#include <vector>

#include "shared/text_catalogue.h"

namespace tolvane {

// The shell's string catalogue (its windows' sections, the update dialogs and alerts): code names
// each text by its English key, marked QT_TRANSLATE_NOOP("Localized", …) under a note for
// translators.
namespace Localized {

const TextCatalogue& catalogue();

QString text(const char* key);
// text(key) with its placeholders filled from `values` (see TextCatalogue::fill).
QString format(const char* key, const std::vector<std::string>& values);

}  // namespace Localized
}  // namespace tolvane
