/*
 * Wraps ICU so that UTF-8 text is matched in place through a UText, without converting it to
 * UTF-16. A pattern is compiled once; a Matcher is then made from it, given a text with reset,
 * advanced with find or lookingAt, and asked for bounds. Construction failures abort the process,
 * whereas a failed match or group query yields false or 0.
 */
#include "extension/visible_text/utf8_regex.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include <cstdlib>

namespace tolvane {

Utf8Regex::Utf8Regex(std::string_view pattern, std::uint32_t flags) {
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError;
    pattern_.reset(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8(icu::StringPiece(
                                       pattern.data(), static_cast<int32_t>(pattern.size()))),
                                   flags, parseError, status));
    if (U_FAILURE(status) || !pattern_) std::abort();
}

Utf8Regex::~Utf8Regex() = default;

bool Utf8Regex::search(std::string_view text) const {
    // A matcher per call keeps the changing search state local, so const searches can share the
    // compiled pattern.
    Matcher matcher(*this);
    matcher.reset(text);
    return matcher.find();
}

// The ICU matcher refers to the compiled pattern, so the regex must outlive it.
Utf8Regex::Matcher::Matcher(const Utf8Regex& regex) {
    UErrorCode status = U_ZERO_ERROR;
    matcher_.reset(regex.pattern_->matcher(status));
    if (U_FAILURE(status) || !matcher_) std::abort();
}

Utf8Regex::Matcher::~Matcher() {
    // The matcher refers to the UText, so it goes first.
    matcher_.reset();
    if (text_ != nullptr) utext_close(text_);
}

void Utf8Regex::Matcher::reset(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    // Passing the previous UText lets ICU reuse it, which is why one close in the destructor is
    // enough.
    text_ = utext_openUTF8(text_, text.data(), static_cast<int64_t>(text.size()), &status);
    matcher_->reset(text_);
}

bool Utf8Regex::Matcher::find() {
    return matcher_->find();
}

bool Utf8Regex::Matcher::lookingAt() {
    UErrorCode status = U_ZERO_ERROR;
    return matcher_->lookingAt(status) && U_SUCCESS(status);
}

std::size_t Utf8Regex::Matcher::start() const {
    return groupStart(0);
}
std::size_t Utf8Regex::Matcher::end() const {
    return groupEnd(0);
}

bool Utf8Regex::Matcher::groupMatched(int group) const {
    UErrorCode status = U_ZERO_ERROR;
    const int64_t s = matcher_->start64(group, status);
    return U_SUCCESS(status) && s >= 0;
}

std::size_t Utf8Regex::Matcher::groupStart(int group) const {
    UErrorCode status = U_ZERO_ERROR;
    const int64_t s = matcher_->start64(group, status);
    // An unmatched group also gives 0, the same as a match at the very start; groupMatched tells
    // them apart.
    return U_SUCCESS(status) && s >= 0 ? static_cast<std::size_t>(s) : 0;
}

std::size_t Utf8Regex::Matcher::groupEnd(int group) const {
    UErrorCode status = U_ZERO_ERROR;
    const int64_t e = matcher_->end64(group, status);
    return U_SUCCESS(status) && e >= 0 ? static_cast<std::size_t>(e) : 0;
}

}  // namespace tolvane
