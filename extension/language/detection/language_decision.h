#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace tolvane {

// The one language a message is taken to be in, reached from its ranked candidates and the
// user's list of languages to detect.
struct LanguageDecision {
    struct Candidate {
        std::string code;
        double score = 0.0;

        Candidate() = default;
        Candidate(std::string code, double score) : code(std::move(code)), score(score) {}
        bool operator==(const Candidate&) const = default;
    };

    // listed(code), other(code) or unknown; equal when the case and the code are equal.
    class Kind {
      public:
        enum class Tag { listed, other, unknown };

        static Kind listed(std::string code) { return Kind(Tag::listed, std::move(code)); }
        static Kind other(std::string code) { return Kind(Tag::other, std::move(code)); }
        static Kind unknown() { return Kind(Tag::unknown, {}); }

        Tag tag() const { return tag_; }
        // The language of a listed or other kind; none for unknown.
        std::optional<std::string> code() const;
        bool operator==(const Kind&) const = default;

      private:
        Kind(Tag tag, std::string code) : tag_(tag), code_(std::move(code)) {}
        Tag tag_;
        std::string code_;
    };

    static constexpr double lowConfidenceThreshold = 0.5;
    // An unlisted top candidate wins only with more than this many times the best listed score.
    static constexpr double otherLanguageFactor = 2.0;

    Kind kind = Kind::unknown();
    double score = 0.0;
    bool isLowConfidence = false;
    std::vector<Candidate> candidates;

    LanguageDecision(Kind kind, double score, bool isLowConfidence,
                     std::vector<Candidate> candidates)
        : kind(std::move(kind)),
          score(score),
          isLowConfidence(isLowConfidence),
          candidates(std::move(candidates)) {}

    // The language the user set by hand: listed, fully confident, no candidates.
    static LanguageDecision userLanguage(std::string code);

    // `candidates` must come best first; the first one is taken as the top candidate as given.
    static LanguageDecision decide(std::vector<Candidate> candidates,
                                   const std::unordered_set<std::string>& listed);

    std::optional<std::string> code() const { return kind.code(); }
    // "listed:en", "listed_low_confidence:en", "other_language:de" or "unknown".
    std::string summary() const;

    bool operator==(const LanguageDecision&) const = default;
};

}  // namespace tolvane
