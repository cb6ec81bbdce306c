// The context record that comes back from the mail client and from cache files: parsed,
// its summary read, and a cache hit's summary put in its place. Never a crash; the summary read
// from a record writes back to the same summary.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "extension/pipeline/context_record_reader.h"
#include "extension/pipeline/decoded_message_context.h"
#include "platform/foundation/testing/fuzz_check.h"

namespace {

using tolvane::test_support::check;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tolvane;
    const std::string record(reinterpret_cast<const char*>(data), size);

    const std::optional<nlohmann::json> parsed = DecodedMessageContext::parse(record);
    if (parsed) {
        check(parsed->is_object(), "a parsed record is an object");
        const nlohmann::json* message = ContextRecordReader::object(*parsed, "message");
        const auto summary = DecodedMessageContext::Summary::fromJSON(
            message != nullptr ? *message : nlohmann::json::object());
        check(DecodedMessageContext::Summary::fromJSON(summary.toJSON()) == summary,
              "a summary written reads back the same");
        ContextRecordReader::integer(*parsed, "elapsedMs", 0, 1'000'000);
        ContextRecordReader::number(*parsed, "score", 0, 1);
    }

    DecodedMessageContext::Summary hit;
    hit.key = "mid-0";
    hit.cached = true;
    if (const auto replaced = DecodedMessageContext::replacingSummary(record, hit.toJSON())) {
        const auto again = DecodedMessageContext::parse(*replaced);
        check(again.has_value(), "a record with a replaced summary parses");
        const nlohmann::json* message = ContextRecordReader::object(*again, "message");
        check(message != nullptr && DecodedMessageContext::Summary::fromJSON(*message) == hit,
              "the replaced summary is the one put in");
    }
    return 0;
}
