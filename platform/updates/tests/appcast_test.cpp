/*
 * Pins down the decisions about an update that need no network: which feed items count, how
 * versions are ordered, whether a signature fits the bytes, and which public key may be used. The
 * feed tests hand XML text to parse and look at its items and its error, since an unusable item is
 * dropped quietly while a broken document fails as a whole. Only the configuration test works on
 * disk, in a temporary home where it rewrites one file and loads it again.
 */
#include "platform/updates/appcast.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/foundation/testing/temp_home.h"
#include "platform/updates/ed25519_signature.h"
#include "platform/updates/testing/update_fixtures.h"
#include "platform/updates/update_configuration.h"

namespace tolvane {
namespace {

using test_support::FeedItem;
using test_support::makeFeed;

TEST(AppcastTest, ReadsEveryWholeItemInFeedOrder) {
    const std::string xml = makeFeed({
        {"1.2.0", "https://example.org/a.tar.gz", 1234, "c2ln", "Tolvane 1.2"},
        {"1.1.0", "https://example.org/b.tar.gz", 99, "c2ln"},
    });
    auto feed = Appcast::parse(xml);
    // The streamed text is evaluated only when the assertion fails, so the empty optional is not
    // dereferenced on success.
    ASSERT_FALSE(feed.error) << *feed.error;
    ASSERT_EQ(feed.items.size(), 2u);
    EXPECT_EQ(feed.items[0].title, "Tolvane 1.2");
    EXPECT_EQ(feed.items[0].version, "1.2.0");
    EXPECT_EQ(feed.items[0].archiveURL, "https://example.org/a.tar.gz");
    EXPECT_EQ(feed.items[0].length, 1234u);
    EXPECT_EQ(feed.items[0].edSignature, "c2ln");
}

TEST(AppcastTest, ItemsWithoutAVersionSizeOrSignatureAreLeftOut) {
    const std::string xml = makeFeed({
        {"1.2.0", "https://example.org/a", 10, ""},     // no signature
        {"", "https://example.org/b", 10, "c2ln"},      // no version
        {"1.x", "https://example.org/c", 10, "c2ln"},   // version we cannot compare
        {"1.3.0", "https://example.org/d", 0, "c2ln"},  // no size
        {"1.4.0", "", 10, "c2ln"},                      // no archive
        {"1.5.0", "https://example.org/f", 10, "c2ln"},
    });
    auto feed = Appcast::parse(xml);
    ASSERT_EQ(feed.items.size(), 1u);
    EXPECT_EQ(feed.items[0].version, "1.5.0");
    // This document is well formed, so the negative length costs only the item. Read as an
    // unsigned number, -5 would become a huge size.
    auto negative = Appcast::parse(
        "<rss xmlns:tolvane=\"https://tolvane.app/xml/updates\"><channel><item>"
        "<tolvane:version>2</tolvane:version><enclosure url=\"https://e/x\" length=\"-5\" "
        "tolvane:edSignature=\"c2ln\"/></item></channel></rss>");
    EXPECT_TRUE(negative.items.empty());
}

TEST(AppcastTest, BrokenOrForeignDocumentsAreErrors) {
    // The html text is well-formed XML with the wrong root, and the last document is refused
    // although its tags balance, because it declares an entity.
    for (const char* xml : {"", "<rss><channel><item>", "<html><body/></html>", "not xml at all",
                            "<rss><channel><!DOCTYPE x [<!ENTITY a \"b\">]></channel></rss>"}) {
        auto feed = Appcast::parse(xml);
        EXPECT_TRUE(feed.error) << "[" << xml << "]";
        EXPECT_TRUE(feed.items.empty()) << xml;
    }
}

TEST(AppcastTest, VersionsCompareNumericallyComponentByComponent) {
    struct Case {
        const char* a;
        const char* b;
        std::optional<int> order;
    };
    // Comparing text would put 1.10.0 before 1.9.0; as numbers, 10 beats 9 in the second
    // component. A missing component counts as zero, so 1.0 equals 1.0.0. An empty component or a
    // suffix gives no order at all, which differs from equal.
    const Case cases[] = {
        {"1.10.0", "1.9.0", 1}, {"1.0", "1.0.0", 0},         {"2", "10", -1},
        {"1.0.1", "1.0", 1},    {"1..0", "1", std::nullopt}, {"1.0-beta", "1.0", std::nullopt},
        {"", "1", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(Appcast::compareVersions(c.a, c.b), c.order) << c.a;

    std::vector<AppcastItem> items{{"", "1.1.0", "u", 1, "s"},
                                   {"", "1.3.0", "u", 1, "s"},
                                   {"", "1.2.0", "u", 1, "s"},
                                   {"", "0.9.0", "u", 1, "s"}};
    // The newest item sits in the middle, so taking the first or last newer one would fail here.
    EXPECT_EQ(Appcast::bestUpdate(items, "1.0.0")->version, "1.3.0");
    // An update must be strictly newer: 1.3.0 is not offered to 1.3.0.
    EXPECT_FALSE(Appcast::bestUpdate(items, "1.3.0"));
}

TEST(Ed25519SignatureTest, AcceptsOnlyTheKeysOwnSignatureOfTheseBytes) {
    test_support::Ed25519KeyPair key;
    test_support::Ed25519KeyPair other;
    const std::string message = "archive bytes";
    const std::string signature = key.sign(message);
    EXPECT_TRUE(Ed25519Signature::verify(key.publicKeyBase64(), signature, message));
    EXPECT_FALSE(Ed25519Signature::verify(key.publicKeyBase64(), signature, "archive bytez"));
    EXPECT_FALSE(Ed25519Signature::verify(other.publicKeyBase64(), signature, message));
    EXPECT_FALSE(Ed25519Signature::verify(key.publicKeyBase64(), other.sign(message), message));
    // Malformed keys and signatures must come back as a plain false, like a mismatch.
    EXPECT_FALSE(Ed25519Signature::verify("REPLACE_WITH_PUBLIC_KEY", signature, message));
    EXPECT_FALSE(Ed25519Signature::verify(key.publicKeyBase64(), "not base64!", message));
    EXPECT_FALSE(Ed25519Signature::verify("", "", message));
}

TEST(UpdateConfigurationTest, ReadsTheInformationFileAndKnowsAPlaceholder) {
    test_support::TemporaryHome home;
    const auto bundle = home.root() / "Tolvane.app";
    EXPECT_EQ(UpdateConfiguration::load(bundle).publicKey, "");  // no file
    std::filesystem::create_directories(bundle / "Resources");
    // The temporary stream closes at the end of this statement, so the text is on disk before load
    // reads it. Each later write truncates the file first.
    std::ofstream(bundle / "Resources" / "Info.json")
        << R"({"TolvaneUpdateFeedURL":"https://e/appcast.xml","TolvaneUpdatePublicKey":"abc"})";
    auto configuration = UpdateConfiguration::load(bundle);
    EXPECT_EQ(configuration.feedURL, "https://e/appcast.xml");
    EXPECT_EQ(configuration.publicKey, "abc");
    std::ofstream(bundle / "Resources" / "Info.json") << R"({"TolvaneUpdatePublicKey":42})";
    EXPECT_EQ(UpdateConfiguration::load(bundle).publicKey, "");
    std::ofstream(bundle / "Resources" / "Info.json") << "{broken";
    EXPECT_EQ(UpdateConfiguration::load(bundle).publicKey, "");

    struct Case {
        const char* key;
        bool usable;
    };
    // The placeholder test looks at the prefix and minds upper and lower case. It does not judge
    // whether the rest is a real key.
    const Case cases[] = {{"", false},
                          {"REPLACE_WITH_PUBLIC_KEY", false},
                          {"REPLACE_", false},
                          {"replace_me", true},
                          {"MCowBQYDK2VwAyEA", true}};
    for (const auto& c : cases)
        EXPECT_EQ((UpdateConfiguration{"", c.key}.hasUsablePublicKey()), c.usable) << c.key;
}

}  // namespace
}  // namespace tolvane
