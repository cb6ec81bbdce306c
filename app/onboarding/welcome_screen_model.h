#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolvane {

// What the welcome screen shows, as plain values: the sample card's languages and sides, and the
// entries of the "Translate into" picker.
struct WelcomeScreenModel {
    // How long the card shows its foreign side, then its translated side, before it flips.
    static constexpr double foreignSideSeconds = 2.5;
    static constexpr double translatedSideSeconds = 4.0;

    struct Card {
        std::string symbol;   // "character.bubble" or, translated, "character.bubble.fill"
        std::string caption;  // the source's name, or "Translated from <name>"
        std::string subject;
        std::string body;
        bool operator==(const Card&) const = default;
    };

    // The card's foreign language: the first suggestion that has a sample and is offered into the
    // base (so never the base itself); else the first language with a sample that is, Spanish
    // before French before the others; none when no sample reaches the base.
    static std::optional<std::string> sampleSource(const std::string& base,
                                                   const std::vector<std::string>& suggestions);
    static Card card(const std::string& source, const std::string& target, bool translated);
    // The picker's codes: the store's choices, or only the current base while they are not loaded.
    static std::vector<std::string> pickerEntries(const std::vector<std::string>& options,
                                                  const std::string& base);
};

}  // namespace tolvane
