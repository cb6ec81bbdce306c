#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolvane {

// Up to three languages, besides the user's own, that the user probably receives e-mail in,
// guessed from what the computer already says about the user: the locale's region, the preferred
// languages and the keyboard layouts switched on. Reads the system afresh on every call.
namespace LanguageSuggestions {

inline constexpr size_t maxSuggestions = 3;
inline constexpr size_t preferredLanguagesConsidered = 4;

// What the suggestions read of the system; tests give a fake.
class System {
  public:
    virtual ~System() = default;
    // The current locale's region ("ES"); none when the locale names none.
    virtual std::optional<std::string> region() const = 0;
    // The user's preferred languages, most preferred first ("nb-NO", "en").
    virtual std::vector<std::string> preferredLanguages() const = 0;
    // For each enabled keyboard layout, in the desktop's order, its first language; layouts
    // without languages and input methods of other kinds are left out.
    virtual std::vector<std::string> keyboardLanguages() const = 0;
    // The likely-subtags expansion of an identifier ("und-ES" -> "es-Latn-ES").
    virtual std::optional<std::string> maximalIdentifier(const std::string& identifier) const = 0;
};

// The real system: the locale layer and the enabled input sources.
const System& systemDefault();

std::vector<std::string> suggest(const std::string& base, const System& system = systemDefault());

}  // namespace LanguageSuggestions
}  // namespace tolvane
