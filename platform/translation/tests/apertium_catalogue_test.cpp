/*
 * Pins the table of language directions and the ways computed from it against constant
 * expectations, whatever is installed on the machine. A lookup gives one row for one direction; a
 * route is the preferred way of one or two rows, and the list of ways and the list of sources
 * reaching a target answer the same question from other sides. Several tests hold these answers
 * against each other over the whole table, so a changed row can fail in more than one place. The
 * package names are checked as a closed list.
 */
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
    // Neither name can be composed from the identifiers. Both directions between es and en share
    // the package apertium-eng-spa, and pt_BR to es is mode pt-es in package apertium-es-pt, with
    // the codes the other way round. Region and script subtags, joined with "-" or "_", do not
    // change the row that is found.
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
        {"gl", "en", "gl-en", "apertium-en-gl"},
        {"eu", "en", "eu-en", "apertium-eu-en"},
        {"eo", "en", "eo-en", "apertium-eo-en"},
        {"is", "en", "isl-eng", "apertium-isl-eng"},
        {"mk", "en", "mkd-eng", "apertium-mkd-eng"},
        {"ro", "es", "ro-es", "apertium-es-ro"},
        {"an", "es", "arg-spa", "apertium-spa-arg"},
        // Serbo-Croatian under each of the detector's codes; into it, each standard's own mode.
        {"sh", "en", "hbs-eng", "apertium-hbs-eng"},
        {"sr", "en", "hbs-eng", "apertium-hbs-eng"},
        {"hr", "en", "hbs-eng", "apertium-hbs-eng"},
        {"bs", "en", "hbs-eng", "apertium-hbs-eng"},
        {"sr-Latn", "en", "hbs-eng", "apertium-hbs-eng"},
        {"en", "hr", "eng-hbs_HR", "apertium-hbs-eng"},
        {"en", "sr", "eng-hbs_SR", "apertium-hbs-eng"},
        {"en", "bs", "eng-hbs_BS", "apertium-hbs-eng"},
        {"en", "sh", "eng-hbs", "apertium-hbs-eng"},
        {"sl", "sh", "slv-hbs", "apertium-hbs-slv"},
        // Norwegian: the detector's "no" is Bokmål.
        {"no", "da", "nob-dan", "apertium-dan-nor"},
        {"nb", "nn", "nob-nno", "apertium-nno-nob"},
        {"es", "ast", "spa-ast", "apertium-spa-ast"},
    };
    for (const auto& c : cases) {
        auto pair = ApertiumCatalogue::pair(c.source, c.target);
        // An assertion that ends the test, because the next lines dereference the optional.
        ASSERT_TRUE(pair) << c.source << "->" << c.target;
        EXPECT_EQ(pair->mode, c.mode) << c.source << "->" << c.target;
        EXPECT_EQ(pair->package, c.package) << c.source << "->" << c.target;
    }
}

TEST(ApertiumCatalogueTest, AnythingOutsideTheTableFindsNothing) {
    // Besides languages without a row, the list holds text shaped like paths and shell commands,
    // and a known code with something attached, such as "es\nen". Each has to fail as a whole; no
    // known part of it may be picked out.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"en", "de"},
        {"en", "en"},
        {"es", "zh-Hant"},
        {"", "en"},
        {"xx", "en"},
        {"../../../tmp/evil", "en"},
        {"es", "en;rm -rf ~"},
        {"es/../en", "en"},
        {"$(id)", "en"},
        {"es\nen", "en"},
        // Directions the packages do not install.
        {"es", "ro"},
        {"en", "is"},
        {"en", "mk"},
        {"ast", "es"},
    };
    for (const auto& [source, target] : cases) {
        EXPECT_FALSE(ApertiumCatalogue::pair(source, target)) << source << "->" << target;
        // A direction without a row may still have a route through a third language, so only a
        // direct route would contradict the failed lookup. The first call keeps the second from
        // dereferencing an empty optional.
        EXPECT_FALSE(ApertiumCatalogue::route(source, target) &&
                     ApertiumCatalogue::route(source, target)->isDirect())
            << source << "->" << target;
    }
    // Other spellings of a language select its row; the row, never the spelling, names the mode.
    EXPECT_EQ(ApertiumCatalogue::pair("spa", "eng")->mode, "spa-eng");
}

TEST(ApertiumCatalogueTest, EnglishIsReachedFromSeventeenLanguages) {
    struct Case {
        std::string source;
        std::vector<std::string> modes;
    };
    // Twenty codes for seventeen languages: sh, sr, hr and bs are four codes for one and share the
    // mode hbs-eng. The modes are listed in the order the legs run, so fr is translated by fr-es
    // first and spa-eng second.
    const std::vector<Case> cases = {
        {"es", {"spa-eng"}},
        {"ca", {"cat-eng"}},
        {"gl", {"gl-en"}},
        {"eu", {"eu-en"}},
        {"eo", {"eo-en"}},
        {"is", {"isl-eng"}},
        {"mk", {"mkd-eng"}},
        {"sh", {"hbs-eng"}},
        {"sr", {"hbs-eng"}},
        {"hr", {"hbs-eng"}},
        {"bs", {"hbs-eng"}},
        {"fr", {"fr-es", "spa-eng"}},
        {"pt", {"pt-es", "spa-eng"}},
        {"it", {"ita-spa", "spa-eng"}},
        {"ro", {"ro-es", "spa-eng"}},
        {"oc", {"oc-es", "spa-eng"}},
        {"an", {"arg-spa", "spa-eng"}},
        {"sv", {"swe-isl", "isl-eng"}},
        {"bg", {"bul-mkd", "mkd-eng"}},
        {"sl", {"slv-hbs", "hbs-eng"}},
    };
    std::vector<std::string> sources;
    for (const auto& c : cases) {
        auto route = ApertiumCatalogue::route(c.source, "en");
        ASSERT_TRUE(route) << c.source;
        std::vector<std::string> modes;
        for (const auto& leg : route->legs) modes.push_back(leg.mode);
        EXPECT_EQ(modes, c.modes) << c.source;
        EXPECT_EQ(route->target(), "en");
        sources.push_back(c.source);
    }
    // sourcesReaching() returns its codes sorted, so the collected ones are sorted before the
    // comparison. Because the lists must be equal, a language that newly reaches English fails
    // here until it gets a case above.
    std::sort(sources.begin(), sources.end());
    EXPECT_EQ(ApertiumCatalogue::sourcesReaching("en"), sources);
    EXPECT_EQ(ApertiumCatalogue::sourcesReaching("en-GB"), sources);

    // Region subtags on both ends leave the route as it is for fr and en. The packages follow the
    // order of the legs, not the alphabet: apertium-fr-es comes before apertium-eng-spa.
    auto french = *ApertiumCatalogue::route("fr-CA", "en-US");
    EXPECT_FALSE(french.isDirect());
    EXPECT_EQ(french.intermediate(), "es");
    EXPECT_EQ(french.packages(), (std::vector<std::string>{"apertium-fr-es", "apertium-eng-spa"}));
}

TEST(ApertiumCatalogueTest, ADirectDirectionAlwaysWins) {
    // Each of these could also go through Spanish or Catalan.
    for (const auto& [source, target] :
         std::vector<std::pair<std::string, std::string>>{{"ca", "en"},
                                                          {"pt", "ca"},
                                                          {"fr", "ca"},
                                                          {"oc", "fr"},
                                                          {"gl", "pt"},
                                                          {"an", "ca"},
                                                          {"it", "ca"},
                                                          {"es", "en"},
                                                          {"sh", "sl"}}) {
        auto route = ApertiumCatalogue::route(source, target);
        ASSERT_TRUE(route) << source << "->" << target;
        EXPECT_TRUE(route->isDirect()) << source << "->" << target;
        // The only leg has to be the row that pair() finds, and a direct route says it has no
        // intermediate with nullopt.
        EXPECT_EQ(route->legs.front().mode, ApertiumCatalogue::pair(source, target)->mode);
        EXPECT_EQ(route->intermediate(), std::nullopt);
    }
}

TEST(ApertiumCatalogueTest, TheIntermediateFollowsTheOrderOfPreference) {
    const auto& order = ApertiumCatalogue::intermediatePreference();
    // The next line takes begin() + 6, which is undefined on a shorter list. Only these first six
    // places are pinned; the languages after them can change order without failing this
    // comparison.
    ASSERT_GE(order.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + 6),
              (std::vector<std::string>{"es", "ca", "en", "fr", "pt", "it"}));
    // A set drops repeated values, so equal sizes mean that no language stands in the order twice.
    EXPECT_EQ(std::set<std::string>(order.begin(), order.end()).size(), order.size());
    // Portuguese reaches English through Spanish and through Catalan: Spanish comes first.
    EXPECT_EQ(ApertiumCatalogue::route("pt", "en")->intermediate(), "es");
    // Galician to Italian: through Spanish, never English or Portuguese.
    EXPECT_EQ(ApertiumCatalogue::route("gl", "it")->intermediate(), "es");
    // Aragonese to Italian: Spanish before Catalan.
    EXPECT_EQ(ApertiumCatalogue::route("an", "it")->intermediate(), "es");
    // Occitan to Italian with no Spanish path on the second leg would use Catalan; both exist
    // here, so Spanish.
    EXPECT_EQ(ApertiumCatalogue::route("oc", "it")->intermediate(), "es");
    // Into Sardinian only Catalan and Italian lead: Catalan comes before Italian.
    EXPECT_EQ(ApertiumCatalogue::route("fr", "sc")->intermediate(), "ca");
    // Basque to French: Spanish, English has no way into French.
    EXPECT_EQ(ApertiumCatalogue::route("eu", "fr")->intermediate(), "es");
}

TEST(ApertiumCatalogueTest, EveryWayIsListedThePreferredFirst) {
    // Writes each way as its modes joined with "+", so that two legs compare as one string such as
    // "spa-eng+eng-cat". The text is empty only before the first leg, which is why no "+" leads.
    auto modesOf = [](const std::vector<ApertiumRoute>& ways) {
        std::vector<std::string> modes;
        for (const auto& way : ways) {
            std::string text;
            for (const auto& leg : way.legs) text += (text.empty() ? "" : "+") + leg.mode;
            modes.push_back(text);
        }
        return modes;
    };
    // Spanish into Catalan: the direct pair, then through English, French, Portuguese, Italian
    // and the rest of the table, in the order of preference.
    auto spanish = ApertiumCatalogue::routes("es-ES", "ca");
    ASSERT_GE(spanish.size(), 2u);
    EXPECT_EQ(modesOf(spanish)[0], "spa-cat");
    EXPECT_EQ(modesOf(spanish)[1], "spa-eng+eng-cat");
    EXPECT_EQ(modesOf(ApertiumCatalogue::routes("ca", "es"))[1], "cat-eng+eng-spa");
    // The first way is route()'s.
    for (const auto& [source, target] : std::vector<std::pair<std::string, std::string>>{
             {"es", "ca"}, {"fr", "en"}, {"gl", "it"}, {"sv", "en"}, {"hr", "en"}}) {
        auto ways = ApertiumCatalogue::routes(source, target);
        ASSERT_FALSE(ways.empty()) << source << "->" << target;
        EXPECT_EQ(modesOf(ways).front(), modesOf({*ApertiumCatalogue::route(source, target)})[0]);
        // The other ways are held to the same limits as the first: at most two legs, starting from
        // the source that route() reports.
        for (const auto& way : ways) {
            ASSERT_LE(way.legs.size(), 2u);
            EXPECT_EQ(way.legs.front().source, ApertiumCatalogue::route(source, target)->source());
        }
    }
    EXPECT_TRUE(ApertiumCatalogue::routes("de", "en").empty());
    // Both codes are in the table, yet they spell one language, so there is no way between them.
    EXPECT_TRUE(ApertiumCatalogue::routes("hr", "sr").empty());
    EXPECT_TRUE(ApertiumCatalogue::routes("../es", "en").empty());
}

TEST(ApertiumCatalogueTest, EveryRouteIsOneOrTwoRowsThatJoin) {
    const auto& rows = ApertiumCatalogue::pairs();
    size_t twoLegs = 0;
    // Tries every ordered pair of the listed languages, each with itself included. Pairs without a
    // route are passed over, so what follows has to hold for each route found.
    for (const auto& source : ApertiumCatalogue::languages()) {
        for (const auto& target : ApertiumCatalogue::languages()) {
            auto route = ApertiumCatalogue::route(source, target);
            if (!route) continue;
            ASSERT_GE(route->legs.size(), 1u);
            ASSERT_LE(route->legs.size(), 2u) << source << "->" << target;
            for (const auto& leg : route->legs) {
                // Mode and package must match within one row. Checked apart, a leg could carry the
                // mode of one pair and the package of another.
                EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [&](const ApertiumPair& row) {
                    return row.mode == leg.mode && row.package == leg.package;
                }));
            }
            if (route->legs.size() == 2) {
                ++twoLegs;
                // The first leg must end in the language the second one reads, as fr to es does
                // before es to en. A second leg is accepted only where the table has no direct
                // row.
                EXPECT_EQ(route->legs[0].target, route->legs[1].source);
                EXPECT_FALSE(ApertiumCatalogue::pair(source, target)) << source << "->" << target;
            }
            auto reaching = ApertiumCatalogue::sourcesReaching(target);
            // The list of sources must agree with route(): a source with a route to the target is
            // in the target's list. binary_search needs that list sorted and could miss an entry
            // otherwise.
            EXPECT_TRUE(std::binary_search(reaching.begin(), reaching.end(), source));
        }
    }
    // Without a lower bound the loop would also pass on a catalogue that finds no routes, since
    // each check sits behind a found one.
    EXPECT_GT(twoLegs, 100u);
    // What needs three legs is not offered: Danish, Breton and Arpitan into English, Belarusian
    // into Spanish.
    for (const auto& [source, target] : std::vector<std::pair<std::string, std::string>>{
             {"da", "en"}, {"br", "en"}, {"frp", "en"}, {"be", "es"}, {"nb", "en"}, {"ur", "en"}}) {
        EXPECT_FALSE(ApertiumCatalogue::route(source, target)) << source << "->" << target;
        auto reaching = ApertiumCatalogue::sourcesReaching(target);
        // The same agreement from the other side: a source without a route must not be listed for
        // the target.
        EXPECT_FALSE(std::binary_search(reaching.begin(), reaching.end(), source));
    }
}

TEST(ApertiumCatalogueTest, NoRouteBetweenSpellingsOfOneLanguageOrUnknownCodes) {
    // Known codes can fail here too: hr, sr, sh and bs count as one language, as do no and nb, and
    // en and en-GB. An empty code on either side behaves like an unknown one.
    for (const auto& [source, target] :
         std::vector<std::pair<std::string, std::string>>{{"hr", "sr"},
                                                          {"sh", "bs"},
                                                          {"sr", "sh"},
                                                          {"no", "nb"},
                                                          {"en", "en-GB"},
                                                          {"es", "es"},
                                                          {"de", "en"},
                                                          {"en", "de"},
                                                          {"ja", "es"},
                                                          {"", "en"},
                                                          {"en", ""},
                                                          {"xx", "es"},
                                                          {"es;reboot", "en"},
                                                          {"../es", "en"},
                                                          {"und", "en"}}) {
        EXPECT_FALSE(ApertiumCatalogue::route(source, target)) << source << "->" << target;
    }
    // A target that is unknown, empty or malformed gives an empty list, the same result as a
    // language nothing leads to.
    EXPECT_TRUE(ApertiumCatalogue::sourcesReaching("de").empty());
    EXPECT_TRUE(ApertiumCatalogue::sourcesReaching("").empty());
    EXPECT_TRUE(ApertiumCatalogue::sourcesReaching("../en").empty());
    // A language never reaches itself, under any spelling.
    auto intoCroatian = ApertiumCatalogue::sourcesReaching("hr");
    for (const char* code : {"hr", "sr", "bs", "sh"}) {
        EXPECT_FALSE(std::binary_search(intoCroatian.begin(), intoCroatian.end(), code)) << code;
    }
    // Shows that the list has content; the loop above would pass on an empty one.
    EXPECT_TRUE(std::binary_search(intoCroatian.begin(), intoCroatian.end(), "en"));
}

TEST(ApertiumCatalogueTest, PackagesAreTheAllowListOfTheTable) {
    const auto& packages = ApertiumCatalogue::packages();
    // The count is exact, so a package added to or removed from the table has to be matched here.
    EXPECT_EQ(packages.size(), 46u);
    EXPECT_EQ(std::set<std::string>(packages.begin(), packages.end()).size(), packages.size());
    EXPECT_TRUE(std::is_sorted(packages.begin(), packages.end()));
    for (const auto& row : ApertiumCatalogue::pairs()) {
        EXPECT_TRUE(ApertiumCatalogue::isKnownPackage(row.package)) << row.package;
        // rfind() starting at position 0 can match only at the beginning, which makes this a
        // prefix test.
        EXPECT_EQ(row.package.rfind("apertium-", 0), 0u);
    }
    for (const char* name : {"apertium-eng-spa", "apertium-hbs-eng", "apertium-fra-frp",
                             "apertium-urd-hin", "apertium-isl-swe"}) {
        EXPECT_TRUE(ApertiumCatalogue::isKnownPackage(name)) << name;
    }
    // Tools, single-language data and the transitional names are not language packs.
    for (const char* name :
         {"apertium-eng-spa; reboot", "openssh-server", "apertium", "apertium-en-es",
          "apertium-dev", "apertium-get", "apertium-hin", "apertium-apy", "apertium-all-dev"}) {
        // The whole name has to match. "apertium-eng-spa; reboot" begins with a known package and
        // "apertium-dev" has the common prefix, and both are refused.
        EXPECT_FALSE(ApertiumCatalogue::isKnownPackage(name)) << name;
    }
    // One row per direction.
    std::set<std::pair<std::string, std::string>> directions;
    for (const auto& row : ApertiumCatalogue::pairs()) {
        // insert() reports false in second when the direction is already in the set, so a repeated
        // row fails with its own languages in the message.
        EXPECT_TRUE(directions.insert({row.source, row.target}).second)
            << row.source << "->" << row.target;
    }
}

}  // namespace
}  // namespace tolvane
