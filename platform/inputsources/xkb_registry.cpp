/*
 * Loads the XKB registry into two maps, languages by layout and languages by layout and variant,
 * and answers lookups from them. load checks the file and gives its text to parse, which walks the
 * XML as a stream and tracks whether it is inside a layout or variant. Each configItem found there
 * goes to readConfigItem, which shortens its codes with twoLetterLanguageCode. Variants without a
 * language list are not stored, and languages then falls back to the layout. An XML error anywhere
 * discards everything gathered.
 */
#include "platform/inputsources/xkb_registry.h"

#include <unicode/locid.h>
#include <unicode/uloc.h>

#include <QByteArray>
#include <QXmlStreamReader>
#include <algorithm>
#include <fstream>
#include <sstream>

namespace tolvane {

namespace {

constexpr std::uintmax_t maxRegistryBytes = 16 * 1024 * 1024;

bool isLowerAscii(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < 'a' || c > 'z') return false;
    }
    return true;
}

// The part of the registry that one <configItem> says.
struct ConfigItem {
    std::string name;
    std::vector<std::string> languages;
    // Tells a variant with no list, which inherits, from one whose list gave no usable code.
    bool hasLanguageList = false;
};

// Reads a <configItem> whose start the reader is at, up to its end.
ConfigItem readConfigItem(QXmlStreamReader& reader) {
    ConfigItem item;
    // Counts the open elements, with configItem itself as 1. Its direct children are at 2 and the
    // codes inside languageList at 3, so a name nested deeper is not taken for the item's own.
    int depth = 1;
    // atEnd is also true after an XML error, so a cut-off document ends the loop. The error stays
    // in the reader, where parse finds it.
    while (depth > 0 && !reader.atEnd()) {
        auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            if (depth == 2 && reader.name() == QLatin1String("name")) {
                item.name = reader.readElementText().trimmed().toStdString();
                // readElementText has already consumed the closing tag, so the loop sees no
                // EndElement for it. Without this step the count would stay too high and the loop
                // would run past the end of configItem.
                --depth;
            } else if (depth == 2 && reader.name() == QLatin1String("languageList")) {
                item.hasLanguageList = true;
            } else if (depth == 3 && reader.name() == QLatin1String("iso639Id")) {
                auto code = twoLetterLanguageCode(reader.readElementText().trimmed().toStdString());
                --depth;
                // Codes are compared after shortening: "ger" and "deu" both become "de", which is
                // kept once. The order of first appearance is kept.
                if (code && std::find(item.languages.begin(), item.languages.end(), *code) ==
                                item.languages.end()) {
                    item.languages.push_back(*code);
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return item;
}

}  // namespace

// Checks the form of a code, not whether such a language exists: two lowercase letters come back
// as they are, and three come back unchanged when no shorter code is found.
std::optional<std::string> twoLetterLanguageCode(const std::string& code) {
    if (!isLowerAscii(code) || code.size() < 2 || code.size() > 3) return std::nullopt;
    if (code.size() == 2) return code;
    // Built once, on the first three-letter code, and never freed, so it stays usable until the
    // process ends. Only ICU languages with a two-letter code go in: "deu" leads to "de", but
    // "chr" has no entry.
    static const auto* table = [] {
        auto* map = new std::map<std::string, std::string>();
        for (const char* const* language = uloc_getISOLanguages(); *language; ++language) {
            const char* three = uloc_getISO3Language(*language);
            if (three && std::string(three).size() == 3 && std::string(*language).size() == 2) {
                map->emplace(three, *language);
            }
        }
        return map;
    }();
    if (auto found = table->find(code); found != table->end()) return found->second;
    // Bibliographic codes ("ger", "fre") through ICU's aliases.
    icu::Locale canonical = icu::Locale::createCanonical(code.c_str());
    std::string language = canonical.getLanguage();
    if (language.size() == 2 && isLowerAscii(language)) return language;
    return code;
}

std::optional<XkbRegistry> XkbRegistry::load(const std::filesystem::path& path) {
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    // A folder can get past the size query on some systems, so the file type is checked as well.
    if (error || size > maxRegistryBytes || !std::filesystem::is_regular_file(path, error)) {
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (!in.good() && !in.eof()) return std::nullopt;
    return parse(text.str());
}

std::optional<XkbRegistry> XkbRegistry::parse(const std::string& xml) {
    XkbRegistry registry;
    QXmlStreamReader reader(QByteArray::fromStdString(xml));
    bool sawRoot = false;
    bool inLayout = false;  // models and options have configItems too: only layouts count
    bool inVariant = false;
    std::string layout;  // the name of the layout the reader is in
    while (!reader.atEnd()) {
        auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            const auto name = reader.name();
            if (name == QLatin1String("xkbConfigRegistry")) sawRoot = true;
            if (name == QLatin1String("layout")) {
                inLayout = true;
                layout.clear();
                inVariant = false;
            } else if (name == QLatin1String("variant")) {
                inVariant = true;
            } else if (inLayout && name == QLatin1String("configItem")) {
                ConfigItem item = readConfigItem(reader);
                // The reader is already past this configItem, so a nameless one is simply skipped.
                if (item.name.empty()) continue;
                // Relies on a layout's own configItem coming before its variants, since its name
                // is half of each variant's key.
                if (!inVariant) {
                    layout = item.name;
                    registry.layouts_[layout] = item.languages;
                } else if (!layout.empty() && item.hasLanguageList) {
                    registry.variants_[{layout, item.name}] = item.languages;
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            if (reader.name() == QLatin1String("variant")) inVariant = false;
            if (reader.name() == QLatin1String("layout")) {
                inLayout = false;
                layout.clear();
            }
        }
    }
    // All three checks are needed: a cut-off file may have stored layouts already, and well-formed
    // XML may have another root or no layouts.
    if (reader.hasError() || !sawRoot || registry.layouts_.empty()) return std::nullopt;
    return registry;
}

std::vector<std::string> XkbRegistry::languages(const std::string& layout,
                                                const std::string& variant) const {
    // An unknown variant is not an error: it gets the layout's languages, like a variant without
    // its own list.
    if (!variant.empty()) {
        if (auto found = variants_.find({layout, variant}); found != variants_.end()) {
            return found->second;
        }
    }
    if (auto found = layouts_.find(layout); found != layouts_.end()) return found->second;
    return {};
}

}  // namespace tolvane
