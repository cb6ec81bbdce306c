// The result cache's entry files, as read back from the cache folder: the whole file, the header
// alone, and the entry's JSON form. Never a crash; an entry that reads is written and read back
// to the same entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "extension/language/results/translation_cache_entry.h"
#include "platform/foundation/stored_json.h"

namespace {

void check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tolvane;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (const auto entry = TranslationCacheEntryFile::decode(bytes)) {
        const auto written = TranslationCacheEntryFile::encode(*entry);
        check(written.has_value());
        const auto again = TranslationCacheEntryFile::decode(*written);
        check(again.has_value() && *again == *entry);
    }
    TranslationCacheEntryFile::decodeHeader(bytes);
    if (const auto object = StoredJSON::parse(bytes)) TranslationCacheEntry::fromJSON(*object);
    return 0;
}
