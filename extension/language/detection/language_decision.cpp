#include "extension/language/detection/language_decision.h"

namespace tolvane {

std::optional<std::string> LanguageDecision::Kind::code() const {
    if (tag_ == Tag::unknown) return std::nullopt;
    return code_;
}

LanguageDecision LanguageDecision::userLanguage(std::string code) {
    return LanguageDecision(Kind::listed(std::move(code)), 1.0, false, {});
}

LanguageDecision LanguageDecision::decide(std::vector<Candidate> candidates,
                                          const std::unordered_set<std::string>& listed) {
    if (candidates.empty()) return LanguageDecision(Kind::unknown(), 0.0, false, {});

    const Candidate top = candidates.front();
    const Candidate* bestListed = nullptr;
    for (const Candidate& candidate : candidates) {
        if (listed.count(candidate.code)) {
            bestListed = &candidate;
            break;
        }
    }
    auto lowConfidence = [](double score) { return score < lowConfidenceThreshold; };

    if (bestListed && bestListed == &candidates.front()) {
        const double score = top.score;
        return LanguageDecision(Kind::listed(top.code), score, lowConfidence(score),
                                std::move(candidates));
    }
    if (bestListed) {
        if (top.score > otherLanguageFactor * bestListed->score) {
            return LanguageDecision(Kind::other(top.code), top.score, lowConfidence(top.score),
                                    std::move(candidates));
        }
        const std::string code = bestListed->code;
        const double score = bestListed->score;
        return LanguageDecision(Kind::listed(code), score, lowConfidence(score),
                                std::move(candidates));
    }
    if (top.score > 0) {
        return LanguageDecision(Kind::other(top.code), top.score, lowConfidence(top.score),
                                std::move(candidates));
    }
    return LanguageDecision(Kind::unknown(), 0.0, true, std::move(candidates));
}

std::string LanguageDecision::summary() const {
    switch (kind.tag()) {
        case Kind::Tag::listed:
            return (isLowConfidence ? "listed_low_confidence:" : "listed:") + *kind.code();
        case Kind::Tag::other:
            return "other_language:" + *kind.code();
        case Kind::Tag::unknown:
            break;
    }
    return "unknown";
}

}  // namespace tolvane
