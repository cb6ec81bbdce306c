// The stored translation settings: the record's own JSON and the settings file that holds it.
// Never a crash; a record that reads is written and read back to the same settings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/foundation/crypto.h"
#include "platform/foundation/testing/fuzz_check.h"
#include "platform/foundation/user_defaults.h"
#include "shared/fuzz/fuzz_file.h"
#include "shared/translation_settings.h"

namespace {

using tolvane::test_support::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tolvane;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    if (const auto settings = TranslationSettings::fromJSON(bytes)) {
        const auto written = settings->toJSON();
        check(written.has_value(), "settings that read are written");
        const auto again = TranslationSettings::fromJSON(*written);
        check(again.has_value() && *again == *settings, "written settings read back the same");
    }

    // The same bytes as the whole settings file of the suite, and as the record stored in it.
    static const FuzzFile file("settings.json");
    file.write(bytes);
    TranslationSettings::load(*UserDefaults::atPath(file.path()));
    file.write(std::string("{\"") + TranslationSettings::defaultsKey + "\":{\"$data\":\"" +
               Base64::encode(bytes) + "\"}}");
    TranslationSettings::load(*UserDefaults::atPath(file.path()));
    return 0;
}
