/*
 * Text collects in one buffer, and the first question after a change runs CLD2 over all of it and
 * keeps the ranked answer. New text, new constraints or a reset drop that answer, so repeated
 * questions cost one detection. CLD2 reports at most three languages per run, and its codes and
 * the caller's constraints pass through the same mapping before they are compared.
 */
#include "platform/naturallanguage/language_recognizer.h"

#include <cld2/public/compact_lang_det.h>
#include <cld2/public/encodings.h>

#include <algorithm>
#include <climits>

#include "platform/foundation/utf8.h"

namespace tolvane {

namespace {

// CLD2's codes that differ from the system's.
struct Alias {
    std::string_view from;
    std::string_view to;
};
constexpr Alias kAliases[] = {
    {"nb", "no"}, {"iw", "he"}, {"jw", "jv"}, {"in", "id"}, {"ji", "yi"}, {"mo", "ro"},
};

}  // namespace

// The subtag is cut before the alias lookup, so "iw-IL" becomes "iw" and then "he". Matching is
// case-sensitive, and a code without an alias comes back as its base.
std::string LanguageRecognizer::systemCode(std::string_view code) {
    // Script and region subtags do not change the language ("zh-Hant", "sr-ME").
    const std::string_view base = code.substr(0, code.find_first_of("-_"));
    // "xx" and "zz" are compared as prefixes, so a longer base that starts with either is refused
    // too.
    if (base.empty() || base == "un" || base == "und" || base.substr(0, 2) == "xx" ||
        base.substr(0, 2) == "zz") {
        return {};
    }
    for (const Alias& alias : kAliases) {
        if (base == alias.from) return std::string(alias.to);
    }
    return std::string(base);
}

void LanguageRecognizer::setLanguageConstraints(std::vector<std::string> languages) {
    constraints_ = std::move(languages);
    hypotheses_.reset();
}

// The newline keeps the last word of one piece apart from the first of the next: "guten" and "Tag"
// become "guten\nTag".
void LanguageRecognizer::processString(std::string_view text) {
    if (!text_.empty() && !text.empty()) text_.push_back('\n');
    text_.append(text);
    hypotheses_.reset();
}

void LanguageRecognizer::reset() {
    text_.clear();
    hypotheses_.reset();
}

const std::vector<LanguageHypothesis>& LanguageRecognizer::hypotheses() const {
    if (hypotheses_) return *hypotheses_;
    // Filled before the early return, so an empty list also counts as a known answer and is not
    // worked out again.
    hypotheses_.emplace();
    if (text_.empty()) return *hypotheses_;

    // Invalid UTF-8 would make CLD2 give up on the whole text.
    const std::string text = Utf8::repaired(text_);
    CLD2::CLDHints hints = {nullptr, nullptr, CLD2::UNKNOWN_ENCODING, CLD2::UNKNOWN_LANGUAGE};
    CLD2::Language language3[3];
    int percent3[3] = {0, 0, 0};
    double normalizedScore3[3];
    int textBytes = 0;
    bool isReliable = false;
    // A recogniser is asked about short texts too; best effort still guesses there.
    CLD2::ExtDetectLanguageSummary(text.data(),
                                   static_cast<int>(std::min<size_t>(text.size(), INT_MAX)), true,
                                   &hints, CLD2::kCLDFlagBestEffort, language3, percent3,
                                   normalizedScore3, nullptr, &textBytes, &isReliable);

    std::vector<std::string> allowed;
    for (const std::string& constraint : constraints_) {
        std::string code = systemCode(constraint);
        if (!code.empty()) allowed.push_back(std::move(code));
    }
    // Constraints filter CLD2's answer and do not steer it: an allowed language outside its first
    // three is not found.
    for (int i = 0; i < 3; ++i) {
        if (language3[i] == CLD2::UNKNOWN_LANGUAGE || percent3[i] <= 0) continue;
        const std::string code = systemCode(CLD2::LanguageCode(language3[i]));
        if (code.empty()) continue;
        // This tests the caller's list, not the mapped one, so constraints of {"und"} allow
        // nothing instead of everything.
        if (!constraints_.empty() &&
            std::find(allowed.begin(), allowed.end(), code) == allowed.end()) {
            continue;
        }
        const double probability = percent3[i] / 100.0;
        // Two of CLD2's languages can share one code (Chinese in either script).
        auto same = std::find_if(hypotheses_->begin(), hypotheses_->end(),
                                 [&](const LanguageHypothesis& h) { return h.language == code; });
        if (same != hypotheses_->end()) {
            same->probability = std::min(1.0, same->probability + probability);
        } else {
            hypotheses_->push_back({code, probability});
        }
    }
    // Merging can upset CLD2's order: shares of 40 for German and 35 and 20 for two Chinese
    // scripts become 0.4 and 0.55, so "zh" must move ahead. Equal shares keep their order.
    std::stable_sort(hypotheses_->begin(), hypotheses_->end(),
                     [](const LanguageHypothesis& a, const LanguageHypothesis& b) {
                         return a.probability > b.probability;
                     });
    return *hypotheses_;
}

std::optional<std::string> LanguageRecognizer::dominantLanguage() const {
    const auto& all = hypotheses();
    if (all.empty()) return std::nullopt;
    return all.front().language;
}

std::vector<LanguageHypothesis> LanguageRecognizer::languageHypotheses(std::size_t maximum) const {
    const auto& all = hypotheses();
    return std::vector<LanguageHypothesis>(all.begin(),
                                           all.begin() + std::min(maximum, all.size()));
}

}  // namespace tolvane
