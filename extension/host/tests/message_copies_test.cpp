// Counts the blocks of at least a message's size that a decode allocates: each is a whole copy of
// the message. The count replaces the program's operator new, so it is left out of sanitizer
// builds, whose allocator must see every allocation.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "extension/host/tests/decode_runtime_test_support.h"
#include "extension/host/translating_security_handler.h"
#include "extension/pipeline/message_key.h"
#include "extension/pipeline/tests/pipeline_test_support.h"
#include "platform/foundation/testing/temp_home.h"
#include "platform/translation/testing/fake_translation_service.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TOLVANE_COUNTS_ALLOCATIONS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || \
    __has_feature(memory_sanitizer)
#define TOLVANE_COUNTS_ALLOCATIONS 0
#endif
#endif
#ifndef TOLVANE_COUNTS_ALLOCATIONS
#define TOLVANE_COUNTS_ALLOCATIONS 1
#endif

namespace {

std::atomic<std::size_t> countFrom{0};  // 0: not counting
std::atomic<int> largeBlocks{0};

// Unused where a sanitizer owns the allocator.
[[maybe_unused]] void* allocate(std::size_t size) {
    const std::size_t from = countFrom.load(std::memory_order_relaxed);
    if (from != 0 && size >= from) largeBlocks.fetch_add(1, std::memory_order_relaxed);
    if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
    throw std::bad_alloc();
}

// Counts the blocks of at least `size` bytes allocated while it lives, on any thread.
class LargeBlockCount {
  public:
    explicit LargeBlockCount(std::size_t size) {
        largeBlocks = 0;
        countFrom = size;
    }
    ~LargeBlockCount() { countFrom = 0; }
    int blocks() const { return largeBlocks.load(); }
};

}  // namespace

#if TOLVANE_COUNTS_ALLOCATIONS
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
#endif

namespace tolvane {
namespace {

using decode_testing::InlineQueue;
using decode_testing::ManualQueue;
using decode_testing::SteppingClock;

// A plain-text message in Spanish by the user's choice, far too long to translate: the answer is
// the message as it arrived with a banner that says so.
std::string tooLongSpanish(TranslationOverrides& emails) {
    std::string body;
    body.reserve(4u << 20);
    while (body.size() < (4u << 20)) body += "El sabado fuimos al mercado del barrio.\r\n";
    const std::string message =
        "From: Boletin <boletin@example.es>\r\nMessage-ID: <copies@example.es>\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n\r\n" +
        body;
    TranslationOverride choice;
    choice.language = "es";
    EXPECT_TRUE(emails.set(choice, MessageKey::key(message)));
    return message;
}

TEST(MessageCopiesTest, ADecodeCopiesTheWholeMessageOnlyForThePipelineOutputAndTheAnswer) {
    if (!TOLVANE_COUNTS_ALLOCATIONS) GTEST_SKIP() << "allocations are the sanitizer's to count";
    test_support::TemporaryHome home;
    auto clock = std::make_shared<SteppingClock>();
    auto service = std::make_shared<tolvane::testing::FakeTranslationService>(clock);
    service->setDefaultStatus(LanguageAvailability::Status::installed);
    TranslationOverrides emails{std::nullopt};
    TranslationOverrides senders{std::nullopt};
    const TranslationSettings settings = pipeline_test::spanishToEnglish();
    auto runtime = std::make_shared<ExtensionRuntime>();
    runtime->clock = clock;
    runtime->sharedState = std::make_shared<SharedState>(
        clock, [settings] { return settings; }, [](const std::string&, bool) {},
        std::make_shared<InlineQueue>());
    runtime->trace = std::make_shared<DecodeTrace>(clock, std::make_shared<ManualQueue>());
    runtime->gate =
        std::make_shared<DecodeGate>(clock, DecodeGate::Config{}, [](const std::string&) {});
    runtime->cache = std::make_shared<TranslationCache>(std::nullopt, clock);
    runtime->pipelineServices.clock = clock;
    runtime->pipelineServices.translationService = service;
    runtime->background = BackgroundTranslations::create(
        *runtime->cache, [](auto&&...) -> MimeProcessingResult { throw std::logic_error("none"); },
        [] {}, std::make_shared<ManualQueue>(), clock);
    runtime->defaults = UserDefaults::atPath(home.root() / "suite.json");
    runtime->emails = &emails;
    runtime->senders = &senders;
    runtime->useInEmailBanner = [] { return false; };
    TranslatingSecurityHandler handler(runtime);
    const std::string message = tooLongSpanish(emails);

    // The first decode runs the pipeline, whose output for an unchanged message is a copy of it;
    // the second is answered from the result cache. Either way the answer owns its bytes.
    const struct {
        const char* name;
        int copies;
    } decodes[] = {{"pipeline", 2}, {"result cache", 1}};
    for (const auto& decode : decodes) {
        SCOPED_TRACE(decode.name);
        std::optional<mailkit::DecodedMessage> answer;
        int blocks = 0;
        {
            LargeBlockCount count(message.size());
            answer = handler.decode(message, settings);
            blocks = count.blocks();
        }
        ASSERT_TRUE(answer);
        ASSERT_TRUE(answer->banner());
        EXPECT_EQ(answer->rawData().size(), message.size());
        EXPECT_LE(blocks, decode.copies);
    }
}

}  // namespace
}  // namespace tolvane
