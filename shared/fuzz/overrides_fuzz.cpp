// The files of per-message choices and sender rules (TranslationOverrides.json and
// SenderRules.json share one form): never a crash, and a file that reads gives entries that
// read back the same when written again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/foundation/testing/fuzz_check.h"
#include "shared/fuzz/fuzz_file.h"
#include "shared/translation_override.h"
#include "shared/translation_overrides.h"

namespace {

using tolvane::test_support::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tolvane;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    static const FuzzFile file("TranslationOverrides.json");
    file.write(bytes);

    TranslationOverrides store(file.path());
    const auto entries = store.sortedEntries();
    check(entries.size() == store.count(), "the sorted entries are all the entries");
    for (const auto& [key, entry] : entries) {
        const auto again = TranslationOverride::fromJSON(entry.toJSON());
        check(again.has_value() && again->signature() == entry.signature(),
              "an entry written reads back the same");
        check(store.lookup(key).has_value(), "every listed entry is found by its key");
    }
    TranslationOverrides emails(file.path());
    TranslationOverrides senders(file.path());
    TranslationOverrides::resolve("mid-x", std::string("a@example.com"), emails, senders);
    return 0;
}
