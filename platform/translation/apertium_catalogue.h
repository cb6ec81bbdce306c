#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolvane {

// One translation direction that the on-device engine can offer: the system's language codes,
// the Apertium mode that translates them and the Debian package that brings the mode.
struct ApertiumPair {
    std::string source;   // "es"
    std::string target;   // "en"
    std::string mode;     // "spa-eng": the file <modes folder>/spa-eng.mode
    std::string package;  // "apertium-eng-spa"
};

// How one language reaches another: a direction of the table, or two of them through one
// intermediate language (the first leg's target is the second leg's source).
struct ApertiumRoute {
    std::vector<ApertiumPair> legs;  // one or two

    bool isDirect() const { return legs.size() == 1; }
    const std::string& source() const { return legs.front().source; }
    const std::string& target() const { return legs.back().target; }
    // The language between the legs; none for a direct route.
    std::optional<std::string> intermediate() const;
    // The packages of the legs, each once, in leg order.
    std::vector<std::string> packages() const;
};

// The fixed table of directions: every direction that Debian 12's apertium-* packages install.
// Nothing outside it is ever looked up, started or installed: a language identifier only selects
// a row, it never becomes part of a path, a mode name or a command.
namespace ApertiumCatalogue {

const std::vector<ApertiumPair>& pairs();

// The direction between two language identifiers ("es", "es-MX", "pt_BR"), matched on their
// language codes. The detector's codes for Serbo-Croatian ("sr", "hr", "bs") select the rows of
// "sh" wherever the table has no row of their own, and "no" those of Norwegian Bokmål ("nb").
std::optional<ApertiumPair> pair(const std::string& sourceIdentifier,
                                 const std::string& targetIdentifier);

// The languages tried, in this order, as the one between two legs: those whose pairs are the
// most complete and best maintained first (Spanish, Catalan, English, French, Portuguese,
// Italian), then every other language of the table in the order of its code.
const std::vector<std::string>& intermediatePreference();

// How to translate between two language identifiers: the direct direction whenever the table has
// one, else two legs through the first language of intermediatePreference() that joins them.
// Never more than two legs; none between two spellings of one language.
std::optional<ApertiumRoute> route(const std::string& sourceIdentifier,
                                   const std::string& targetIdentifier);

// Every way between two language identifiers, route()'s first: the direct direction when the
// table has one, then each way of two legs, its intermediate in the order of
// intermediatePreference(). An engine that finds the preferred way not installed takes the first
// way that is.
std::vector<ApertiumRoute> routes(const std::string& sourceIdentifier,
                                  const std::string& targetIdentifier);

// Every language code of the table (the Serbo-Croatian and Norwegian spellings included), sorted,
// each once.
const std::vector<std::string>& languages();

// The language codes that have a route into the target, sorted, each once (the target's own
// spellings never). Worked out once per target.
std::vector<std::string> sourcesReaching(const std::string& targetIdentifier);

// The Debian packages of the table, sorted, each once: the allow-list of language packs.
const std::vector<std::string>& packages();
bool isKnownPackage(const std::string& package);

}  // namespace ApertiumCatalogue
}  // namespace tolvane
