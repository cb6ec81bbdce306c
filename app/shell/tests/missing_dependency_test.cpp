#include <gtest/gtest.h>

#include "app/shell/telemetry.h"
#include "app/shell/tolvane_app.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/translation/translation_service.h"

namespace tolvane {
namespace {

// The application and its usage statistics take the clock and the translation engine from the
// program's entry point; built without one, they stop the program and name what was missing
// instead of reaching the process-wide object themselves.
TEST(ShellMissingDependencyDeathTest, AnObjectBuiltWithoutWhatTheEntryPointGivesNamesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test_support::ensureOffscreenApplication();
    struct Case {
        const char* missing;
        bool withClock;
        bool withService;
    };
    for (const Case& c : {Case{"TolvaneApp::Environment::clock", false, true},
                          Case{"TolvaneApp::Environment::translationService", true, false}}) {
        TolvaneApp::Environment environment;
        if (c.withClock) environment.clock = std::make_shared<FakeClock>();
        if (c.withService) environment.translationService = TranslationService::shared();
        EXPECT_DEATH(TolvaneApp app(environment), std::string("Missing dependency: ") + c.missing)
            << c.missing;
    }
    EXPECT_DEATH(Telemetry::make(Telemetry::Dependencies{}),
                 "Missing dependency: Telemetry::Dependencies::clock");
}

}  // namespace
}  // namespace tolvane
