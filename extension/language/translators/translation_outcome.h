#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolvane {

// The result of one batch translation.
struct TranslationOutcome {
    // One translation per input text, in input order; none when nothing was translated.
    std::optional<std::vector<std::string>> texts;
    // Availability of the pair: "installed", "supported", "unsupported" or "unknown".
    std::string pairStatus = "unknown";
    // Why there are no translations ("pair_not_installed", "timeout", "no_outcome", the service's
    // description of a failure, or the translators' own "too_long" and "nothing_to_translate").
    std::optional<std::string> error;
    bool timedOut = false;  // the caller stopped waiting
    double elapsedMs = 0;   // measured by the caller's clock
    // With "pair_not_installed": the language whose download completes the route (the source, or
    // the language between the legs when only the second leg's pack is missing).
    std::optional<std::string> missingLanguage;

    TranslationOutcome() = default;
    TranslationOutcome(std::optional<std::vector<std::string>> texts, std::string pairStatus,
                       std::optional<std::string> error, bool timedOut, double elapsedMs)
        : texts(std::move(texts)),
          pairStatus(std::move(pairStatus)),
          error(std::move(error)),
          timedOut(timedOut),
          elapsedMs(elapsedMs) {}

    bool operator==(const TranslationOutcome&) const = default;
};

}  // namespace tolvane
