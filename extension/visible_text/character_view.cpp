#include "extension/visible_text/character_view.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace tolvane {
namespace {

// Break iterators are costly to build and not thread-safe, so each thread keeps its own spares.
// Views nest (a walk looks ahead through another view of the same text), hence a pool, not one.
class BreakIteratorPool {
  public:
    icu::BreakIterator* take() {
        if (!spare_.empty()) {
            icu::BreakIterator* it = spare_.back().release();
            spare_.pop_back();
            return it;
        }
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) return nullptr;
        return it.release();
    }
    void give(icu::BreakIterator* it) {
        if (spare_.size() < kMaxSpare) {
            spare_.emplace_back(it);
        } else {
            delete it;
        }
    }

  private:
    static constexpr std::size_t kMaxSpare = 8;
    std::vector<std::unique_ptr<icu::BreakIterator>> spare_;
};

BreakIteratorPool& pool() {
    thread_local BreakIteratorPool instance;
    return instance;
}

// Next code point start, for the unlikely case that ICU data is missing.
std::size_t nextScalarStart(std::string_view text, std::size_t pos) {
    const std::size_t n = text.size();
    std::int32_t i = 0;
    const std::int32_t len = static_cast<std::int32_t>(std::min<std::size_t>(n - pos, 4));
    UChar32 c;
    U8_NEXT(reinterpret_cast<const std::uint8_t*>(text.data() + pos), i, len, c);
    (void)c;
    return pos + static_cast<std::size_t>(i);
}

}  // namespace

CharacterView::~CharacterView() {
    if (iterator_ != nullptr) pool().give(iterator_);
}

icu::BreakIterator* CharacterView::iterator() const {
    if (iterator_ != nullptr) return iterator_;
    // ICU break iterators count in 32-bit offsets; a text beyond that is stepped by code point.
    if (text_.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        return nullptr;
    icu::BreakIterator* it = pool().take();
    if (it == nullptr) return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UText* ut = utext_openUTF8(nullptr, text_.data(), static_cast<int64_t>(text_.size()), &status);
    // setText keeps its own shallow clone of the UText, so ours can go at once.
    it->setText(ut, status);
    utext_close(ut);
    if (U_FAILURE(status)) {
        pool().give(it);
        return nullptr;
    }
    iterator_ = it;
    return iterator_;
}

std::size_t CharacterView::nextSlow(std::size_t pos) const {
    icu::BreakIterator* it = iterator();
    if (it == nullptr) return nextScalarStart(text_, pos);
    const int32_t following = it->following(static_cast<int32_t>(pos));
    if (following == icu::BreakIterator::DONE || static_cast<std::size_t>(following) <= pos) {
        return text_.size();
    }
    return static_cast<std::size_t>(following);
}

bool CharacterView::isBoundary(std::size_t pos) const {
    if (pos == 0 || pos >= text_.size()) return true;
    const unsigned char before = static_cast<unsigned char>(text_[pos - 1]);
    const unsigned char at = static_cast<unsigned char>(text_[pos]);
    if (before < 0x80 && at < 0x80) return !(before == '\r' && at == '\n');
    icu::BreakIterator* it = iterator();
    if (it == nullptr) return (at & 0xC0) != 0x80;
    return it->isBoundary(static_cast<int32_t>(pos));
}

}  // namespace tolvane
