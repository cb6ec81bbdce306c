/*
 * Checks printf-style log formatting on its own, then how a live logger delivers records to
 * captures and to standard error. The table test calls the formatter twice per row, once hiding
 * private values and once showing them. The other tests use the temporary home fixture and change
 * environment variables between calls on a logger that already exists, so they depend on those
 * settings being read again as messages are logged. A capture takes records while it lives and by
 * default keeps them off standard error, so the order of captures, variable changes and log calls
 * matters.
 */
#include "platform/foundation/logger.h"

#include <gtest/gtest.h>

#include <thread>

#include "temp_home.h"

namespace tolvane {
namespace {

using LoggerTest = TemporaryHomeTest;

TEST(LoggerFormatTest, ConversionsAndPrivacy) {
    struct Case {
        const char* format;
        // Rows carry different numbers of arguments, three at the most, which is as many as the
        // adapter below passes on.
        std::vector<LogArg> args;
        const char* redacted;
        const char* shown;
    };
    // Strings and objects are private unless marked public, and numbers are public unless marked
    // private. Options in braces may come in either order. An argument that is missing prints as
    // nothing, so "%d %d" with only 1 gives "1 ", and an unknown conversion such as %y stays as
    // written. The value 2.25 is exact in binary, so %.1f meets a true tie and rounds to the even
    // digit, 2.2.
    const std::vector<Case> cases = {
        {"plain text", {}, "plain text", "plain text"},
        {"%{public}s", {std::string("visible")}, "visible", "visible"},
        {"%{private}s", {std::string("secret")}, "<private>", "secret"},
        {"%s", {"secret"}, "<private>", "secret"},
        {"%@", {std::string("object")}, "<private>", "object"},
        {"%{public}@", {std::string("object")}, "object", "object"},
        {"%d items", {42}, "42 items", "42 items"},
        {"%{private}d", {42}, "<private>", "42"},
        {"%ld/%lld/%u",
         {long{-5}, int64_t{1} << 40, 7u},
         "-5/1099511627776/7",
         "-5/1099511627776/7"},
        {"%lu",
         {static_cast<unsigned long>(18446744073709551615ul)},
         "18446744073709551615",
         "18446744073709551615"},
        {"%.2f s", {1.23456}, "1.23 s", "1.23 s"},
        {"%f", {0.5}, "0.500000", "0.500000"},
        {"%{public}.1f", {2.25}, "2.2", "2.2"},
        {"100%% done", {}, "100% done", "100% done"},
        {"%d %d", {1}, "1 ", "1 "},
        {"%{public}s and %s", {"a", std::string("b")}, "a and <private>", "a and b"},
        {"flag %d", {true}, "flag 1", "flag 1"},
        {"flag=%{bool,public}d", {true}, "flag=true", "flag=true"},
        {"flag=%{bool,public}d", {false}, "flag=false", "flag=false"},
        {"flag=%{bool}d", {0}, "flag=false", "flag=false"},
        {"flag=%{public,bool}d", {2}, "flag=true", "flag=true"},
        {"bad %y", {1}, "bad %y", "bad %y"},
        {"%{public}s", {static_cast<const char*>(nullptr)}, "(null)", "(null)"},
    };
    for (const auto& c : cases) {
        // initializer_list cannot be built at run time, so go through a small adapter.
        auto format = [&](bool showPrivate) {
            switch (c.args.size()) {
                case 0:
                    return Logger::format(c.format, {}, showPrivate);
                case 1:
                    return Logger::format(c.format, {c.args[0]}, showPrivate);
                case 2:
                    return Logger::format(c.format, {c.args[0], c.args[1]}, showPrivate);
                // Only the first three arguments get through, so a row with four needs a case of
                // its own here.
                default:
                    return Logger::format(c.format, {c.args[0], c.args[1], c.args[2]}, showPrivate);
            }
        };
        // The format string is printed on failure, since it is what identifies the row.
        EXPECT_EQ(format(false), c.redacted) << c.format;
        EXPECT_EQ(format(true), c.shown) << c.format;
    }
}

TEST_F(LoggerTest, CaptureCollectsEveryLevelFromEveryThread) {
    LogCapture capture;
    Logger logger("app.tolvane.test", "Capture");
    logger.debug("debug %d", {1});
    logger.info("info");
    // The join fixes this record as the third one. Without it the error below could be recorded
    // first, and the checks on index 2 would fail at random.
    std::thread([&] { logger.notice("from thread %{public}s", {"t"}); }).join();
    logger.error("error %s", {"hidden"});
    logger.fault("fault");
    auto records = capture.records();
    // Stops the test before the indexing below could run past the end of a shorter list.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].level, LogLevel::debug);
    EXPECT_EQ(records[2].message, "from thread t");
    EXPECT_EQ(records[2].subsystem, "app.tolvane.test");
    EXPECT_EQ(records[2].category, "Capture");
    // The capture holds the redacted text, not the arguments, so a test can check what a log line
    // would reveal.
    EXPECT_EQ(records[3].message, "error <private>");
    EXPECT_EQ(capture.matching("thread").size(), 1u);

    {
        // Nested captures each see what is logged while they live.
        LogCapture inner;
        logger.notice("both");
        EXPECT_EQ(inner.records().size(), 1u);
    }
    // The outer capture went on collecting while the inner one was alive.
    EXPECT_EQ(capture.matching("both").size(), 1u);
    capture.clear();
    EXPECT_TRUE(capture.records().empty());
}

TEST_F(LoggerTest, PrivateValuesAreShownOnlyWithTheDebugSwitch) {
    LogCapture capture;
    Logger logger("app.tolvane.test", "Privacy");
    logger.notice("%s", {"secret"});
    // The same call is made before and after the switch. Each record keeps the text formatted when
    // it was logged, so the first stays redacted although both are read afterwards.
    home.setEnvironment("TOLVANE_LOG_PRIVATE", "1");
    logger.notice("%s", {"secret"});
    auto records = capture.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].message, "<private>");
    EXPECT_EQ(records[1].message, "secret");
}

TEST_F(LoggerTest, StandardErrorLinesHaveLevelSubsystemAndCategory) {
    Logger logger("app.tolvane.test", "Lines");
    // Removing the variable brings back the default threshold, which drops debug and info and lets
    // notice and error through.
    home.setEnvironment("TOLVANE_LOG_LEVEL", std::nullopt);
    ::testing::internal::CaptureStderr();
    logger.debug("quiet");
    logger.info("quiet too");
    logger.notice("count %d", {3});
    logger.error("failed: %{public}s", {"disk"});
    // A notice is printed under the level name "default", so its line does not start with
    // "notice".
    EXPECT_EQ(
        ::testing::internal::GetCapturedStderr(),
        "default [app.tolvane.test:Lines] count 3\nerror [app.tolvane.test:Lines] failed: disk\n");

    // The threshold includes the level it names: info passes and debug is still dropped.
    home.setEnvironment("TOLVANE_LOG_LEVEL", "info");
    ::testing::internal::CaptureStderr();
    logger.debug("quiet");
    logger.info("now shown");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "info [app.tolvane.test:Lines] now shown\n");

    home.setEnvironment("TOLVANE_LOG_LEVEL", "debug");
    ::testing::internal::CaptureStderr();
    logger.debug("shown");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "debug [app.tolvane.test:Lines] shown\n");

    // While a capture lives, nothing reaches standard error unless asked for.
    LogCapture capture;
    ::testing::internal::CaptureStderr();
    // The level is still debug from the step above, so the threshold would let this notice
    // through; the capture alone keeps the output empty.
    logger.notice("captured only");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    home.setEnvironment("TOLVANE_LOG_STDERR", "1");
    ::testing::internal::CaptureStderr();
    logger.notice("both places");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "default [app.tolvane.test:Lines] both places\n");
    // The capture records both messages, whether or not they also went to standard error.
    EXPECT_EQ(capture.records().size(), 2u);
}

}  // namespace
}  // namespace tolvane
