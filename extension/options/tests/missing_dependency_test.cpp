#include <gtest/gtest.h>

#include "extension/options/copy_diagnostics_button.h"
#include "extension/options/translation_options_model.h"
#include "platform/appkit/testing/offscreen_application.h"

namespace tolvane {
namespace {

// Built without a clock, the popup's objects stop the program and name what was missing, instead
// of timing their notes on the process's real clock.
TEST(OptionsMissingDependencyDeathTest, AnObjectBuiltWithoutItsClockNamesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test_support::ensureOffscreenApplication();
    EXPECT_DEATH(TranslationOptionsModel::make("{}", OptionsServices{}),
                 "Missing dependency: OptionsServices::clock");
    EXPECT_DEATH(CopyDiagnosticsButton([] { return true; }, [] {}, nullptr),
                 "Missing dependency: CopyDiagnosticsButton clock");
}

}  // namespace
}  // namespace tolvane
