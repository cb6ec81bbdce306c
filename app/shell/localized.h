#pragma once

#include <QString>

namespace tolvane {

// The application's string catalogue: user-visible texts are keyed by their English text. The
// English entries differ from their keys where a key names another platform's settings; there the
// entry tells a Linux user where the same thing is found.
namespace Localized {

QString text(const char* key);

}  // namespace Localized
}  // namespace tolvane
