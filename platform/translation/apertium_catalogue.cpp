/*
 * Answers which Apertium packages and modes translate between two languages, directly or through
 * one language in between. Public calls first reduce their identifiers to plain language codes,
 * then look for rows in one fixed table, pairs(), from which the index, the language list, the
 * package list and the order of intermediates are all derived. Each derived table is built on its
 * first use and then kept, so a new row reaches them all without further edits. Different codes
 * for one language are reconciled during lookup, which lets a row's codes differ from those asked
 * for.
 */
#include "platform/translation/apertium_catalogue.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include "platform/foundation/locale.h"

namespace tolvane {

// The target of the first leg is where the two legs meet; a direct or empty route has no such
// language.
std::optional<std::string> ApertiumRoute::intermediate() const {
    if (legs.size() < 2) return std::nullopt;
    return legs.front().target;
}

// Names come in leg order, each once. Both legs can share a package: "nn" to "nb" by way of "da"
// uses two modes of apertium-dan-nor, so one name is returned.
std::vector<std::string> ApertiumRoute::packages() const {
    std::vector<std::string> names;
    for (const auto& leg : legs) {
        if (std::find(names.begin(), names.end(), leg.package) == names.end())
            names.push_back(leg.package);
    }
    return names;
}

namespace ApertiumCatalogue {

namespace {

// The language code of an identifier, only when it is two or three ASCII lowercase letters: the
// only shape the table uses.
std::optional<std::string> languageCode(const std::string& identifier) {
    auto code = Locale::language(identifier).languageCode;
    // Three letters must pass as well as two, since the table has codes such as "ast", "frp" and
    // "szl".
    if (!code || code->size() < 2 || code->size() > 3) return std::nullopt;
    for (char c : *code) {
        if (c < 'a' || c > 'z') return std::nullopt;
    }
    return code;
}

// Other codes of a language the table lists under one code: the detector names Serbo-Croatian
// "sh", "sr", "hr" or "bs" by the text's standard, and Norwegian Bokmål "no".
const std::map<std::string, std::string>& spellings() {
    // A value must not be a key itself, because tableCode() follows the map for a single step.
    static const std::map<std::string, std::string> table = {
        {"bs", "sh"},
        {"hr", "sh"},
        {"sr", "sh"},
        {"no", "nb"},
    };
    return table;
}

// A code without an entry comes back unchanged, even when the table does not know it, so the
// result is no proof that a row exists.
std::string tableCode(const std::string& code) {
    auto it = spellings().find(code);
    return it == spellings().end() ? code : it->second;
}

// Rows by (source, target).
const std::map<std::pair<std::string, std::string>, size_t>& index() {
    // Holds positions in pairs() rather than copies. Should two rows ever share a source and
    // target, emplace keeps the earlier one.
    static const auto table = [] {
        std::map<std::pair<std::string, std::string>, size_t> rows;
        const auto& all = pairs();
        for (size_t i = 0; i < all.size(); ++i)
            rows.emplace(std::pair{all[i].source, all[i].target}, i);
        return rows;
    }();
    return table;
}

// A row for two language codes: the codes as they are first, then their table codes.
const ApertiumPair* findRow(const std::string& source, const std::string& target) {
    const auto& rows = index();
    // Exact codes go first so that a standard's own mode wins: "en" to "hr" finds "eng-hbs_HR" at
    // once. "hr" to "en" has no row of its own and falls back to "sh" to "en", mode "hbs-eng"; the
    // row returned then says "sh", not "hr".
    for (const auto& from : {source, tableCode(source)}) {
        for (const auto& to : {target, tableCode(target)}) {
            auto it = rows.find({from, to});
            // The pointer stays valid because the table is a constant static that never grows.
            if (it != rows.end()) return &pairs()[it->second];
        }
    }
    return nullptr;
}

// Every way between two language codes, the preferred first; `firstOnly` stops at the first.
std::vector<ApertiumRoute> routesBetweenCodes(const std::string& source, const std::string& target,
                                              bool firstOnly) {
    std::vector<ApertiumRoute> ways;
    // Compares table codes, so two spellings of one language have no route. Without this, "hr" to
    // "sr" would be sent through English and back, as "sh" to "en" and then "en" to "sr".
    if (tableCode(source) == tableCode(target)) return ways;
    if (const auto* direct = findRow(source, target)) {
        ways.push_back(ApertiumRoute{{*direct}});
        if (firstOnly) return ways;
    }
    // Tries one language in between and no more, so a route has at most two legs. For "gl" to "ca"
    // there is no direct row, and the walk finds "es", then "en", then "pt"; with firstOnly it
    // stops at "es".
    for (const auto& between : intermediatePreference()) {
        // The candidates are table codes, so both ends must be converted before they are compared;
        // a plain "hr" would not match "sh".
        if (between == tableCode(source) || between == tableCode(target)) continue;
        const auto* first = findRow(source, between);
        if (!first) continue;
        if (const auto* second = findRow(between, target)) {
            // The rows are copied into the route, which leaves the caller with nothing that points
            // into the table.
            ways.push_back(ApertiumRoute{{*first, *second}});
            if (firstOnly) return ways;
        }
    }
    return ways;
}

std::optional<ApertiumRoute> routeBetweenCodes(const std::string& source,
                                               const std::string& target) {
    auto ways = routesBetweenCodes(source, target, /*firstOnly=*/true);
    if (ways.empty()) return std::nullopt;
    return std::move(ways.front());
}

}  // namespace

// Each row is one direction: source, target, mode, package. The reverse needs its own row, and
// some have none, such as "en" to "eu". Codes must be two or three lowercase ASCII letters, or
// languageCode() would refuse every request for them. Row order does not affect which route is
// preferred; intermediatePreference() decides that.
const std::vector<ApertiumPair>& pairs() {
    // Mode names exactly as Debian 12's packages install them under /usr/share/apertium/modes;
    // directions a package does not install are absent. Where a package writes Serbo-Croatian in
    // one standard per mode, each of the detector's codes gets its own; "sh" gets the package's
    // plain mode, or the Croatian one where there is none (the plain modes generate Croatian).
    static const std::vector<ApertiumPair> table = {
        {"af", "nl", "afr-nld", "apertium-afr-nld"},
        {"nl", "af", "nld-afr", "apertium-afr-nld"},
        {"an", "ca", "arg-cat", "apertium-arg-cat"},
        {"ca", "an", "cat-arg", "apertium-arg-cat"},
        {"be", "ru", "bel-rus", "apertium-bel-rus"},
        {"ru", "be", "rus-bel", "apertium-bel-rus"},
        {"br", "fr", "br-fr", "apertium-br-fr"},
        {"ca", "it", "cat-ita", "apertium-cat-ita"},
        {"it", "ca", "ita-cat", "apertium-cat-ita"},
        {"ca", "sc", "cat-srd", "apertium-cat-srd"},
        {"da", "nn", "dan-nno", "apertium-dan-nor"},
        {"da", "nb", "dan-nob", "apertium-dan-nor"},
        {"nn", "da", "nno-dan", "apertium-dan-nor"},
        {"nb", "da", "nob-dan", "apertium-dan-nor"},
        {"en", "gl", "en-gl", "apertium-en-gl"},
        {"gl", "en", "gl-en", "apertium-en-gl"},
        {"en", "ca", "eng-cat", "apertium-eng-cat"},
        {"ca", "en", "cat-eng", "apertium-eng-cat"},
        {"en", "es", "eng-spa", "apertium-eng-spa"},
        {"es", "en", "spa-eng", "apertium-eng-spa"},
        {"ca", "eo", "ca-eo", "apertium-eo-ca"},
        {"en", "eo", "en-eo", "apertium-eo-en"},
        {"eo", "en", "eo-en", "apertium-eo-en"},
        {"es", "eo", "es-eo", "apertium-eo-es"},
        {"fr", "eo", "fr-eo", "apertium-eo-fr"},
        {"es", "gl", "es-gl", "apertium-es-gl"},
        {"gl", "es", "gl-es", "apertium-es-gl"},
        {"es", "pt", "es-pt", "apertium-es-pt"},
        {"pt", "es", "pt-es", "apertium-es-pt"},
        {"ro", "es", "ro-es", "apertium-es-ro"},
        {"eu", "en", "eu-en", "apertium-eu-en"},
        {"eu", "es", "eu-es", "apertium-eu-es"},
        {"fr", "es", "fr-es", "apertium-fr-es"},
        {"es", "fr", "es-fr", "apertium-fr-es"},
        {"fr", "ca", "fra-cat", "apertium-fra-cat"},
        {"ca", "fr", "cat-fra", "apertium-fra-cat"},
        {"fr", "frp", "fra-frp", "apertium-fra-frp"},
        {"frp", "fr", "frp-fra", "apertium-fra-frp"},
        {"sh", "en", "hbs-eng", "apertium-hbs-eng"},
        {"en", "sh", "eng-hbs", "apertium-hbs-eng"},
        {"en", "bs", "eng-hbs_BS", "apertium-hbs-eng"},
        {"en", "hr", "eng-hbs_HR", "apertium-hbs-eng"},
        {"en", "sr", "eng-hbs_SR", "apertium-hbs-eng"},
        {"sh", "mk", "hbs-mkd", "apertium-hbs-mkd"},
        {"mk", "sh", "mkd-hbs_HR", "apertium-hbs-mkd"},
        {"mk", "bs", "mkd-hbs_BS", "apertium-hbs-mkd"},
        {"mk", "hr", "mkd-hbs_HR", "apertium-hbs-mkd"},
        {"mk", "sr", "mkd-hbs_SR", "apertium-hbs-mkd"},
        {"sh", "sl", "hbs-slv", "apertium-hbs-slv"},
        {"sl", "sh", "slv-hbs", "apertium-hbs-slv"},
        {"sl", "bs", "slv-hbs_BS", "apertium-hbs-slv"},
        {"sl", "hr", "slv-hbs_HR", "apertium-hbs-slv"},
        {"sl", "sr", "slv-hbs_SR", "apertium-hbs-slv"},
        {"id", "ms", "ind-zlm", "apertium-ind-zlm"},
        {"ms", "id", "zlm-ind", "apertium-ind-zlm"},
        {"is", "en", "isl-eng", "apertium-isl-eng"},
        {"is", "sv", "isl-swe", "apertium-isl-swe"},
        {"sv", "is", "swe-isl", "apertium-isl-swe"},
        {"mk", "bg", "mkd-bul", "apertium-mkd-bul"},
        {"bg", "mk", "bul-mkd", "apertium-mkd-bul"},
        {"mk", "en", "mkd-eng", "apertium-mkd-eng"},
        {"nn", "nb", "nno-nob", "apertium-nno-nob"},
        {"nb", "nn", "nob-nno", "apertium-nno-nob"},
        {"oc", "ca", "oc-ca", "apertium-oc-ca"},
        {"ca", "oc", "ca-oc", "apertium-oc-ca"},
        {"oc", "es", "oc-es", "apertium-oc-es"},
        {"es", "oc", "es-oc", "apertium-oc-es"},
        {"oc", "fr", "oci-fra", "apertium-oci-fra"},
        {"fr", "oc", "fra-oci", "apertium-oci-fra"},
        {"pl", "szl", "pol-szl", "apertium-pol-szl"},
        {"szl", "pl", "szl-pol", "apertium-pol-szl"},
        {"pt", "ca", "por-cat", "apertium-por-cat"},
        {"ca", "pt", "cat-por", "apertium-por-cat"},
        {"pt", "gl", "pt-gl", "apertium-pt-gl"},
        {"gl", "pt", "gl-pt", "apertium-pt-gl"},
        {"ru", "uk", "rus-ukr", "apertium-rus-ukr"},
        {"uk", "ru", "ukr-rus", "apertium-rus-ukr"},
        {"es", "an", "spa-arg", "apertium-spa-arg"},
        {"an", "es", "arg-spa", "apertium-spa-arg"},
        {"es", "ast", "spa-ast", "apertium-spa-ast"},
        {"es", "ca", "spa-cat", "apertium-spa-cat"},
        {"ca", "es", "cat-spa", "apertium-spa-cat"},
        {"es", "it", "spa-ita", "apertium-spa-ita"},
        {"it", "es", "ita-spa", "apertium-spa-ita"},
        {"it", "sc", "ita-srd", "apertium-srd-ita"},
        {"sv", "da", "swe-dan", "apertium-swe-dan"},
        {"da", "sv", "dan-swe", "apertium-swe-dan"},
        {"sv", "nn", "swe-nno", "apertium-swe-nor"},
        {"sv", "nb", "swe-nob", "apertium-swe-nor"},
        {"nn", "sv", "nno-swe", "apertium-swe-nor"},
        {"nb", "sv", "nob-swe", "apertium-swe-nor"},
        {"ur", "hi", "urd-hin", "apertium-urd-hin"},
        {"hi", "ur", "hin-urd", "apertium-urd-hin"},
    };
    return table;
}

// Direct rows only, with no intermediate tried. None also when either identifier yields no usable
// code.
std::optional<ApertiumPair> pair(const std::string& sourceIdentifier,
                                 const std::string& targetIdentifier) {
    auto source = languageCode(sourceIdentifier);
    auto target = languageCode(targetIdentifier);
    if (!source || !target) return std::nullopt;
    if (const auto* row = findRow(*source, *target)) return *row;
    return std::nullopt;
}

const std::vector<std::string>& intermediatePreference() {
    static const std::vector<std::string> order = [] {
        // These six lead in this order; the remaining codes follow alphabetically, because they
        // come out of a set, so "af" is next after "it".
        std::vector<std::string> codes = {"es", "ca", "en", "fr", "pt", "it"};
        std::set<std::string> rest;
        for (const auto& row : pairs()) {
            for (const auto& code : {row.source, row.target}) {
                // Leaves out "bs", "hr" and "sr", which are other codes for "sh". As intermediates
                // they would repeat its routes: "mk" to "en" through "hr" ends in the same "sh" to
                // "en" row as the route through "sh".
                if (tableCode(code) == code) rest.insert(code);
            }
        }
        for (const auto& code : rest) {
            if (std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
        }
        return codes;
    }();
    return order;
}

// None covers three cases: an unusable identifier, two codes of the same language, and no way
// within two legs.
std::optional<ApertiumRoute> route(const std::string& sourceIdentifier,
                                   const std::string& targetIdentifier) {
    auto source = languageCode(sourceIdentifier);
    auto target = languageCode(targetIdentifier);
    if (!source || !target) return std::nullopt;
    return routeBetweenCodes(*source, *target);
}

std::vector<ApertiumRoute> routes(const std::string& sourceIdentifier,
                                  const std::string& targetIdentifier) {
    auto source = languageCode(sourceIdentifier);
    auto target = languageCode(targetIdentifier);
    if (!source || !target) return {};
    // Same walk as route() but without the early stop, so the first element is the one route()
    // returns.
    return routesBetweenCodes(*source, *target, /*firstOnly=*/false);
}

const std::vector<std::string>& languages() {
    static const std::vector<std::string> codes = [] {
        std::set<std::string> all;
        for (const auto& row : pairs()) {
            all.insert(row.source);
            all.insert(row.target);
        }
        // Adds "no", which no row uses; the other spellings already occur as targets.
        for (const auto& [spelling, code] : spellings()) all.insert(spelling);
        // Copied from a set, so sorted and free of duplicates. sourcesReaching() relies on that
        // order for its binary search.
        return std::vector<std::string>(all.begin(), all.end());
    }();
    return codes;
}

std::vector<std::string> sourcesReaching(const std::string& targetIdentifier) {
    auto target = languageCode(targetIdentifier);
    if (!target) return {};
    // Never destroyed: worker threads may still ask while the process exits.
    static auto* const mutex = new std::mutex();
    static auto* const cache = new std::map<std::string, std::vector<std::string>>();
    // Held while the list is computed, so threads asking for the same new target do the work once.
    // Nothing called below may come back into this function, since the mutex is not recursive.
    std::lock_guard lock(*mutex);
    auto it = cache->find(*target);
    // Returned as a copy made under the lock, so callers never read the shared map itself.
    if (it != cache->end()) return it->second;
    std::vector<std::string> sources;
    for (const auto& code : languages()) {
        // The target never lists itself or another spelling of itself: for "hr", the codes "bs",
        // "sh" and "sr" are missing too.
        if (routeBetweenCodes(code, *target)) sources.push_back(code);
    }
    // Only codes of the table are kept, so the cache stays as small as the table.
    if (std::binary_search(languages().begin(), languages().end(), *target))
        cache->emplace(*target, sources);
    return sources;
}

const std::vector<std::string>& packages() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (const auto& row : pairs()) all.push_back(row.package);
        std::sort(all.begin(), all.end());
        // unique only removes neighbours that are equal, so the sort has to come first;
        // isKnownPackage() needs the sorted order as well.
        all.erase(std::unique(all.begin(), all.end()), all.end());
        return all;
    }();
    return names;
}

// Matches the whole name exactly, including case; a name with anything added to it is unknown.
bool isKnownPackage(const std::string& package) {
    const auto& names = packages();
    return std::binary_search(names.begin(), names.end(), package);
}

}  // namespace ApertiumCatalogue
}  // namespace tolvane
