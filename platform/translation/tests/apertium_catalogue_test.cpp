#include "platform/translation/apertium_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace tolvane {
namespace {

TEST(ApertiumCatalogueTest, MapsLanguageIdentifiersToModesAndPackages) {
    struct Case {
        std::string source, target, mode, package;
    };
    const std::vector<Case> cases = {
        {"es", "en", "spa-eng", "apertium-eng-spa"},
        {"en", "es", "eng-spa", "apertium-eng-spa"},
        {"es-MX", "en-GB", "spa-eng", "apertium-eng-spa"},
        {"pt_BR", "es", "pt-es", "apertium-es-pt"},
        {"fr", "es", "fr-es", "apertium-fr-es"},
        {"es", "fr", "es-fr", "apertium-fr-es"},
        {"es", "it", "spa-ita", "apertium-spa-ita"},
        {"it", "es", "ita-spa", "apertium-spa-ita"},
        {"en", "ca", "eng-cat", "apertium-eng-cat"},
        {"ru", "uk", "rus-ukr", "apertium-rus-ukr"},
        {"sv", "da", "swe-dan", "apertium-swe-dan"},
        {"da", "sv", "dan-swe", "apertium-swe-dan"},
    };
    for (const auto& c : cases) {
        auto pair = ApertiumCatalogue::pair(c.source, c.target);
        ASSERT_TRUE(pair) << c.source << "->" << c.target;
        EXPECT_EQ(pair->mode, c.mode);
        EXPECT_EQ(pair->package, c.package);
    }
}

TEST(ApertiumCatalogueTest, AnythingOutsideTheTableFindsNothing) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"en", "de"},
        {"en", "en"},
        {"es", "zh-Hant"},
        {"no", "en"},
        {"", "en"},
        {"xx", "en"},
        {"../../../tmp/evil", "en"},
        {"es", "en;rm -rf ~"},
        {"es/../en", "en"},
        {"$(id)", "en"},
        {"es\nen", "en"},
    };
    for (const auto& [source, target] : cases) {
        EXPECT_FALSE(ApertiumCatalogue::pair(source, target)) << source << "->" << target;
    }
    // Other spellings of a language select its row; the row, never the spelling, names the mode.
    EXPECT_EQ(ApertiumCatalogue::pair("spa", "eng")->mode, "spa-eng");
}

TEST(ApertiumCatalogueTest, PackagesAreTheAllowListOfTheTable) {
    const auto packages = ApertiumCatalogue::packages();
    EXPECT_EQ(packages,
              (std::vector<std::string>{"apertium-eng-cat", "apertium-eng-spa", "apertium-es-pt",
                                        "apertium-fr-es", "apertium-rus-ukr", "apertium-spa-ita",
                                        "apertium-swe-dan"}));
    EXPECT_EQ(std::set<std::string>(packages.begin(), packages.end()).size(), packages.size());
    EXPECT_TRUE(std::is_sorted(packages.begin(), packages.end()));
    for (const auto& row : ApertiumCatalogue::pairs()) {
        EXPECT_TRUE(ApertiumCatalogue::isKnownPackage(row.package)) << row.package;
        EXPECT_EQ(row.package.rfind("apertium-", 0), 0u);
    }
    EXPECT_FALSE(ApertiumCatalogue::isKnownPackage("apertium-eng-spa; reboot"));
    EXPECT_FALSE(ApertiumCatalogue::isKnownPackage("openssh-server"));
    // Every direction's way back is in the table too.
    for (const auto& row : ApertiumCatalogue::pairs()) {
        EXPECT_TRUE(ApertiumCatalogue::pair(row.target, row.source)) << row.mode;
    }
}

}  // namespace
}  // namespace tolvane
