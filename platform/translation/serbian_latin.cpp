#include "platform/translation/serbian_latin.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>
#include <unicode/utypes.h>

#include <memory>
#include <mutex>

namespace tolvane::SerbianLatin {

namespace {

bool hasCyrillic(std::string_view text) {
    // The Cyrillic block is U+0400-U+04FF: lead bytes 0xD0-0xD3.
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0xD0 && byte <= 0xD3) return true;
    }
    return false;
}

// ICU's transliterators are not safe to share between threads: one prototype, built once and
// never destroyed (worker threads may still use it while the process exits), is cloned per call.
std::unique_ptr<icu::Transliterator> makeTransliterator() {
    static std::mutex mutex;
    static icu::Transliterator* prototype = [] {
        UErrorCode status = U_ZERO_ERROR;
        icu::Transliterator* made = icu::Transliterator::createInstance(
            icu::UnicodeString::fromUTF8("Serbian-Latin/BGN"), UTRANS_FORWARD, status);
        if (U_FAILURE(status)) {
            delete made;
            return static_cast<icu::Transliterator*>(nullptr);
        }
        return made;
    }();
    if (prototype == nullptr) return nullptr;
    std::lock_guard lock(mutex);
    return std::unique_ptr<icu::Transliterator>(prototype->clone());
}

}  // namespace

std::string fromCyrillic(std::string_view text) {
    if (!hasCyrillic(text)) return std::string(text);
    const auto transliterator = makeTransliterator();
    if (!transliterator) return std::string(text);
    icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    transliterator->transliterate(unicode);
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

}  // namespace tolvane::SerbianLatin
