#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvane {

struct LanguageHypothesis {
    std::string language;  // two-letter code where the language has one ("en", "no", "zh")
    double probability = 0.0;
    bool operator==(const LanguageHypothesis&) const = default;
};

// The platform's language recogniser: feed it text, then ask for its hypotheses. Languages are
// named by the codes the rest of the system uses: Norwegian is "no" (also when asked as "nb"),
// Hebrew "he", Chinese "zh" in either script. Not thread-safe; use one per task.
class LanguageRecognizer {
  public:
    LanguageRecognizer() = default;

    // Only these languages may be hypothesised; an empty list allows every language.
    void setLanguageConstraints(std::vector<std::string> languages);
    const std::vector<std::string>& languageConstraints() const { return constraints_; }

    // Adds text to what the recogniser has seen since the last reset.
    void processString(std::string_view text);
    void reset();

    // The most probable allowed language, or none.
    std::optional<std::string> dominantLanguage() const;
    // At most `maximum` allowed languages with their probabilities (share of the text, 0..1),
    // best first; none for a text without language.
    std::vector<LanguageHypothesis> languageHypotheses(std::size_t maximum) const;

    // The system's code for a language code of the recogniser or of a caller ("nb" gives "no",
    // "iw" gives "he", "zh-Hant" gives "zh"); empty when the code names no language.
    static std::string systemCode(std::string_view code);

  private:
    const std::vector<LanguageHypothesis>& hypotheses() const;

    std::vector<std::string> constraints_;
    std::string text_;
    mutable std::optional<std::vector<LanguageHypothesis>> hypotheses_;
};

}  // namespace tolvane
