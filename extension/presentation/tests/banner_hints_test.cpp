/*
 * Runs the once-only options hint against a defaults file in a temporary home, to pin which
 * message claims it and what is written back. Tests either seed raw text under the state key or
 * let shouldShowOptionsHint save, then read back through loadState for the meaning or as raw text
 * for the exact format. Order matters within a test, since each call sees the state left by the
 * calls before it.
 */
#include "extension/presentation/banner_hints.h"

#include <string>

#include <gtest/gtest.h>

#include "platform/foundation/testing/temp_home.h"

namespace tolvane {
namespace {

class BannerHintsTest : public ::testing::Test {
  protected:
    // A failed ASSERT_TRUE returns from this helper only, so the calling test runs on with
    // whatever was stored before.
    void store(const std::string& text) {
        ASSERT_TRUE(defaults->set(BannerHints::stateKey, Data(text.begin(), text.end())));
    }
    // A missing value and an empty one both come back as an empty string.
    std::string stored() const {
        const auto data = defaults->data(BannerHints::stateKey);
        return data ? std::string(data->begin(), data->end()) : std::string();
    }

    // Declared before defaults because members are built in order: the path below needs home, and
    // home is then destroyed last.
    test_support::TemporaryHome home;
    std::shared_ptr<UserDefaults> defaults =
        UserDefaults::atPath(home.root() / "shared-defaults.json");
};

TEST_F(BannerHintsTest, FirstTranslatedMessageKeepsTheHint) {
    // Neither a failed translation nor a message left alone may claim the hint, or the first real
    // translation would go without it.
    EXPECT_FALSE(BannerHints::shouldShowOptionsHint(PlanReason::parse("translate:es"), false,
                                                    "mid-failed", *defaults));
    EXPECT_FALSE(BannerHints::shouldShowOptionsHint(PlanReason::parse("user_never"), true,
                                                    "mid-never", *defaults));
    EXPECT_EQ(BannerHints::loadState(*defaults), BannerHints::State{});
    EXPECT_TRUE(BannerHints::shouldShowOptionsHint(PlanReason::parse("translate:es"), true,
                                                   "mid-first", *defaults));
    EXPECT_FALSE(BannerHints::shouldShowOptionsHint(PlanReason::parse("translate:fr"), true,
                                                    "mid-second", *defaults));
    // The hint belongs to a message id: mid-first gets it again on a second call, though
    // mid-second was refused in between.
    EXPECT_TRUE(BannerHints::shouldShowOptionsHint(PlanReason::parse("translate:es"), true,
                                                   "mid-first", *defaults));
    EXPECT_EQ(BannerHints::loadState(*defaults).optionsMessage, "mid-first");
    EXPECT_EQ(stored(), R"({"languagePrompts":{},"optionsMessage":"mid-first"})");
}

TEST_F(BannerHintsTest, LanguagePromptsSurviveEverySave) {
    // Claiming the hint rewrites the whole value, so the prompts seeded here must be carried over
    // by the save.
    store(R"({"languagePrompts":{"de":"shown","fr":"later"}})");
    EXPECT_TRUE(BannerHints::shouldShowOptionsHint(PlanReason::parse("translate:es"), true, "mid-a",
                                                   *defaults));
    const BannerHints::State state = BannerHints::loadState(*defaults);
    EXPECT_EQ(state.optionsMessage, "mid-a");
    EXPECT_EQ(state.languagePrompts,
              (std::map<std::string, std::string>{{"de", "shown"}, {"fr", "later"}}));
}

TEST_F(BannerHintsTest, UnreadableStoredStateReadsAsEmpty) {
    // 100,000 nested arrays: balanced brackets, yet too deep to be accepted as a state.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    const std::string huge =
        R"({"languagePrompts":{},"optionsMessage":")" + std::string(2 << 20, 'x') + "\"}";
    const std::vector<std::string> values = {
        "",
        "not json",
        "[]",
        R"({"optionsMessage":"mid-old"})",  // no languagePrompts
        R"({"optionsMessage":7,"languagePrompts":{}})",
        R"({"optionsMessage":"mid-old","languagePrompts":{"de":1}})",
        R"({"optionsMessage":"mid-old","languagePrompts":[]})",
        R"({"languagePrompts":)" + deep + "}",
        huge,
        std::string("{\"languagePrompts\":{}, \"optionsMessage\":\"\xff\"}"),
    };
    for (const std::string& value : values) {
        store(value);
        // Only the first 60 characters are printed, as one value holds over two million.
        EXPECT_EQ(BannerHints::loadState(*defaults), BannerHints::State{}) << value.substr(0, 60);
    }
    // A state without languagePrompts is rewritten whole by the next translated message.
    store(R"({"optionsMessage":"mid-old"})");
    EXPECT_TRUE(BannerHints::shouldShowOptionsHint(PlanReason::parse("translate:es"), true,
                                                   "mid-new", *defaults));
    EXPECT_EQ(stored(), R"({"languagePrompts":{},"optionsMessage":"mid-new"})");
}

TEST_F(BannerHintsTest, StoredValueOfAnotherTypeReadsAsEmpty) {
    // Bypasses store(), which can write only bytes, to put a string property under the key.
    ASSERT_TRUE(defaults->set(BannerHints::stateKey, PropertyValue(std::string("text"))));
    EXPECT_EQ(BannerHints::loadState(*defaults), BannerHints::State{});
    EXPECT_TRUE(BannerHints::shouldShowOptionsHint(PlanReason::parse("translate:es"), true, "mid-a",
                                                   *defaults));
}

}  // namespace
}  // namespace tolvane
