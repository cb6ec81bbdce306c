#pragma once

#include <QString>

#include "shared/text_catalogue.h"

namespace tolvane {

// The application's string catalogue: user-visible texts are keyed by their English text. The
// English entries differ from their keys where a key names another platform's settings; there the
// entry tells a Linux user where the same thing is found.
namespace Localized {

const TextCatalogue& catalogue();

QString text(const char* key);

}  // namespace Localized
}  // namespace tolvane
