#include <gtest/gtest.h>

#include "extension/results/background_translations.h"
#include "extension/results/translation_cache.h"

namespace tolvane {
namespace {

// Built without a clock, the cache and the background runs stop the program and name what was
// missing, instead of dating entries and timing runs on the process's real clock.
TEST(ResultsMissingDependencyDeathTest, AnObjectBuiltWithoutItsClockNamesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(TranslationCache(std::nullopt, nullptr),
                 "Missing dependency: TranslationCache clock");
    EXPECT_DEATH(
        {
            TranslationCache cache(std::nullopt, Clock::shared());
            BackgroundTranslations::create(
                cache, [](auto&&...) { return MimeProcessingResult::unchanged(""); }, [] {},
                nullptr, nullptr);
        },
        "Missing dependency: BackgroundTranslations clock");
}

}  // namespace
}  // namespace tolvane
