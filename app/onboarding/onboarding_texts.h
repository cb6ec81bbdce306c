#pragma once

#include <string>
#include <vector>

namespace tolvane {

// The onboarding screens' string catalogue: every text is keyed by its English wording, and the
// English entry differs from its key only where the key names another platform's computer, keys
// or system prompt; there it tells a Linux user the truth.
namespace OnboardingTexts {

std::string localized(const std::string& key);
// The localized text of `key` with each "%@" or "%lld" replaced by the next value, in order.
std::string format(const std::string& key, const std::vector<std::string>& values);

}  // namespace OnboardingTexts
}  // namespace tolvane
