#include "extension/language/detection/language_decision.h"

#include <algorithm>

namespace tolvane {

std::optional<std::string> LanguageDecision::Kind::code() const {
    if (tag_ == Tag::unknown) return std::nullopt;
    return code_;
}

LanguageDecision LanguageDecision::userLanguage(std::string code) {
    return LanguageDecision(Kind::listed(std::move(code)), 1.0, false, {});
}

namespace {

// Serbo-Croatian's spellings: the classifier splits one text's confidence between them, while
// the engine reads them all with one direction.
bool isSerboCroatianSpelling(const std::string& code) {
    return code == "hr" || code == "sr" || code == "bs" || code == "sh";
}

// The spelling the merged Serbo-Croatian candidate goes by: the one the user listed (the most
// confident listed candidate, else a listed spelling the classifier did not name), so that a
// user who chose Serbian is never told the message is Croatian; the leading one otherwise.
std::string familySpelling(const std::vector<LanguageDecision::Candidate>& candidates,
                           const std::unordered_set<std::string>& listed) {
    for (const auto& candidate : candidates) {
        if (isSerboCroatianSpelling(candidate.code) && listed.count(candidate.code))
            return candidate.code;
    }
    for (const char* code : {"sh", "sr", "hr", "bs"}) {
        if (listed.count(code)) return code;
    }
    return candidates.front().code;
}

// The candidates as the decision weighs them: when the leading candidate is a spelling of
// Serbo-Croatian, the other spellings' confidence counts for it (and they drop out).
std::vector<LanguageDecision::Candidate> weighed(
    const std::vector<LanguageDecision::Candidate>& candidates,
    const std::unordered_set<std::string>& listed) {
    if (candidates.empty() || !isSerboCroatianSpelling(candidates.front().code)) {
        return candidates;
    }
    std::vector<LanguageDecision::Candidate> out{candidates.front()};
    out.front().code = familySpelling(candidates, listed);
    for (std::size_t i = 1; i < candidates.size(); ++i) {
        if (isSerboCroatianSpelling(candidates[i].code)) {
            out.front().score += candidates[i].score;
        } else {
            out.push_back(candidates[i]);
        }
    }
    out.front().score = std::min(out.front().score, 1.0);
    return out;
}

}  // namespace

LanguageDecision LanguageDecision::decide(std::vector<Candidate> given,
                                          const std::unordered_set<std::string>& listed) {
    if (given.empty()) return LanguageDecision(Kind::unknown(), 0.0, false, {});

    // The decision keeps the candidates as given; it weighs them merged.
    const std::vector<Candidate> candidates = weighed(given, listed);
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
                                std::move(given));
    }
    if (bestListed) {
        if (top.score > otherLanguageFactor * bestListed->score) {
            return LanguageDecision(Kind::other(top.code), top.score, lowConfidence(top.score),
                                    std::move(given));
        }
        const std::string code = bestListed->code;
        const double score = bestListed->score;
        return LanguageDecision(Kind::listed(code), score, lowConfidence(score), std::move(given));
    }
    if (top.score > 0) {
        return LanguageDecision(Kind::other(top.code), top.score, lowConfidence(top.score),
                                std::move(given));
    }
    return LanguageDecision(Kind::unknown(), 0.0, true, std::move(given));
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
