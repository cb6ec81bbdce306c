// The result cache's entry files, as read back from the cache folder: the whole file, the header
// alone, and the entry's JSON form. Never a crash; an entry that reads is written and read back
// to the same entry.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "extension/results/translation_cache_entry.h"
#include "platform/foundation/stored_json.h"
#include "platform/foundation/testing/fuzz_check.h"

namespace {

using tolvane::test_support::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tolvane;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    if (const auto entry = TranslationCacheEntryFile::decode(bytes)) {
        const auto written = TranslationCacheEntryFile::encode(*entry);
        check(written.has_value(), "an entry that reads is written");
        const auto again = TranslationCacheEntryFile::decode(*written);
        check(again.has_value() && *again == *entry, "a written entry reads back the same");
    }
    TranslationCacheEntryFile::decodeHeader(bytes);
    if (const auto object = StoredJSON::parse(bytes)) TranslationCacheEntry::fromJSON(*object);
    return 0;
}
