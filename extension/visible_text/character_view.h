#pragma once

#include <cstddef>
#include <string_view>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class BreakIterator;
U_NAMESPACE_END

namespace tolvane {

// Steps through UTF-8 text one user-perceived character (extended grapheme cluster) at a time.
// Positions are byte offsets into the text and always sit on character boundaries; a CR LF pair
// is one character. Runs of ASCII are stepped without asking ICU, so markup-heavy text stays
// cheap; anything else goes through an ICU character break iterator taken from a per-thread pool
// on first need. The view does not own the text.
class CharacterView {
  public:
    explicit CharacterView(std::string_view text) : text_(text) {}
    ~CharacterView();
    CharacterView(const CharacterView&) = delete;
    CharacterView& operator=(const CharacterView&) = delete;

    std::string_view text() const { return text_; }
    std::size_t size() const { return text_.size(); }

    // Start of the character after the one at pos; size() for the last one. pos < size().
    std::size_t next(std::size_t pos) const {
        const std::size_t n = text_.size();
        const unsigned char b = static_cast<unsigned char>(text_[pos]);
        if (b < 0x80) {
            if (pos + 1 == n) return n;
            const unsigned char b2 = static_cast<unsigned char>(text_[pos + 1]);
            if (b2 < 0x80) return (b == '\r' && b2 == '\n') ? pos + 2 : pos + 1;
        }
        return nextSlow(pos);
    }

    // The character at pos, or empty at the end.
    std::string_view at(std::size_t pos) const {
        if (pos >= text_.size()) return {};
        return text_.substr(pos, next(pos) - pos);
    }

    // Whether the whole character at pos is the single ASCII character c.
    bool is(std::size_t pos, char c) const {
        if (pos >= text_.size() || text_[pos] != c) return false;
        return next(pos) == pos + 1;
    }

    // Whether pos is a character boundary (0 and size() are).
    bool isBoundary(std::size_t pos) const;

    // The position count characters after pos, or size() when the text ends first.
    std::size_t advance(std::size_t pos, std::size_t count) const {
        while (count > 0 && pos < text_.size()) {
            pos = next(pos);
            --count;
        }
        return pos < text_.size() ? pos : text_.size();
    }

  private:
    std::size_t nextSlow(std::size_t pos) const;
    icu::BreakIterator* iterator() const;

    std::string_view text_;
    mutable icu::BreakIterator* iterator_ = nullptr;
};

}  // namespace tolvane
