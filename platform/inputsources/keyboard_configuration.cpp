/*
 * Turns the places where desktops keep keyboard settings into one form, a list of
 * ConfiguredSource. The two GNOME readers meet in fromVariant, which walks pairs of type and name.
 * The KDE and system readers take their lines from readLines, pick out raw comma lists and hand
 * them to layoutsFromLists, which pairs layouts with variants by position. These readers pass
 * their result through nonEmpty, so a place that lists nothing usable looks the same to the caller
 * as one that is absent. No state is kept between calls.
 */
#include "platform/inputsources/keyboard_configuration.h"

#include <gio/gio.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tolvane::KeyboardConfiguration {

namespace {

constexpr std::uintmax_t maxConfigurationBytes = 1024 * 1024;
constexpr const char* gnomeSchema = "org.gnome.desktop.input-sources";

std::string trim(const std::string& text) {
    const char* space = " \t\r\n";
    auto begin = text.find_first_not_of(space);
    if (begin == std::string::npos) return {};
    auto end = text.find_last_not_of(space);
    return text.substr(begin, end - begin + 1);
}

// Empty parts are kept, because a part's position is what ties a variant to its layout:
// ",phonetic" gives "" and "phonetic". Empty text gives no parts at all.
std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, ',')) parts.push_back(trim(part));
    // getline reports no last empty part after a closing comma, so it is added here: "phonetic,"
    // gives "phonetic" and "".
    if (!text.empty() && text.back() == ',') parts.emplace_back();
    return parts;
}

// Names XKB uses: letters, digits and a few marks. Anything else is not a layout.
bool isLayoutName(const std::string& name) {
    // Empty names fail too, which is how callers drop the empty entries that splitCommas keeps.
    if (name.empty() || name.size() > 64) return false;
    for (char c : name) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                  c == '_' || c == '-' || c == '(' || c == ')' || c == '.';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::vector<std::string>> readLines(const std::filesystem::path& path) {
    std::error_code error;
    // The error_code overloads report a missing path instead of throwing. An empty path, as
    // defaultKxkbrcPath may return, also ends here as none.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    auto size = std::filesystem::file_size(path, error);
    // The size is checked before the file is opened, so a huge file is never read into memory. A
    // file of exactly the limit still passes.
    if (error || size > maxConfigurationBytes) return std::nullopt;
    std::ifstream in(path);
    if (!in) return std::nullopt;
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Strips one matching pair of quotes and handles no escapes: 'de' becomes de, while "us without
// its closing mark stays as it is and later fails isLayoutName.
std::string unquote(std::string value) {
    value = trim(value);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::optional<std::vector<ConfiguredSource>> nonEmpty(std::vector<ConfiguredSource> sources) {
    if (sources.empty()) return std::nullopt;
    return sources;
}

// Borrows the value: the caller keeps its reference and releases it afterwards. The type is
// checked first because the iterator's format below must match the value's real type.
std::optional<std::vector<ConfiguredSource>> fromVariant(GVariant* value) {
    if (value == nullptr || !g_variant_is_of_type(value, G_VARIANT_TYPE("a(ss)"))) {
        return std::nullopt;
    }
    std::vector<ConfiguredSource> sources;
    GVariantIter iter;
    g_variant_iter_init(&iter, value);
    const gchar* type = nullptr;
    const gchar* id = nullptr;
    // With &s the pointers lead into the variant's own memory, so they are not freed here and are
    // copied into strings at once.
    while (g_variant_iter_next(&iter, "(&s&s)", &type, &id)) {
        std::string kind = type;
        std::string name = id;
        ConfiguredSource source;
        if (kind == "xkb") {
            auto plus = name.find('+');
            // For "ru+phonetic" the plus is at 2, giving layout "ru" and variant "phonetic".
            // Without a plus the count is npos and the whole name is the layout.
            source.layout = name.substr(0, plus);
            if (plus != std::string::npos) source.variant = name.substr(plus + 1);
            // A bad layout drops the whole entry, while a bad variant is only cleared and the
            // layout stays.
            if (!isLayoutName(source.layout)) continue;
            if (!source.variant.empty() && !isLayoutName(source.variant)) source.variant.clear();
        } else {
            // Types other than xkb are taken as input methods, and their names are passed on
            // without the layout name check.
            source.kind = ConfiguredSource::Kind::inputMethod;
            source.engine = kind;
            source.layout = name;
        }
        sources.push_back(std::move(source));
    }
    return nonEmpty(std::move(sources));
}

}  // namespace

std::optional<std::vector<ConfiguredSource>> gnomeSources() {
    GSettingsSchemaSource* schemas = g_settings_schema_source_get_default();
    if (schemas == nullptr) return std::nullopt;
    // Looked up first because GSettings aborts the process when asked for a schema that is not
    // installed. TRUE searches the parent sources too.
    GSettingsSchema* schema = g_settings_schema_source_lookup(schemas, gnomeSchema, TRUE);
    if (schema == nullptr) return std::nullopt;
    std::optional<std::vector<ConfiguredSource>> sources;
    // Asking GSettings for a key the schema lacks is a fatal error as well, hence this check.
    if (g_settings_schema_has_key(schema, "sources")) {
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        GVariant* value = g_settings_get_value(settings, "sources");
        // The strings are copied out here, so the value can be released right after.
        sources = fromVariant(value);
        g_variant_unref(value);
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return sources;
}

std::optional<std::vector<ConfiguredSource>> gnomeSourcesFromText(const std::string& text) {
    GError* error = nullptr;
    // Giving the type makes the parser itself refuse text of another shape, and with no end
    // pointer trailing text is an error too.
    GVariant* value =
        g_variant_parse(G_VARIANT_TYPE("a(ss)"), text.c_str(), nullptr, nullptr, &error);
    if (value == nullptr) {
        g_clear_error(&error);
        return std::nullopt;
    }
    g_variant_ref_sink(value);
    auto sources = fromVariant(value);
    g_variant_unref(value);
    return sources;
}

std::optional<std::vector<ConfiguredSource>> kdeSources(const std::filesystem::path& kxkbrc) {
    auto lines = readLines(kxkbrc);
    if (!lines) return std::nullopt;
    bool inLayout = false;
    std::string layouts;
    std::string variants;
    std::string use;
    for (const auto& raw : *lines) {
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#' || line[0] == ';') continue;
        if (line.front() == '[') {
            // Each header switches the flag, so keys count only between [Layout] and the next
            // header. If a key is repeated, its last value wins.
            inLayout = line == "[Layout]";
            continue;
        }
        if (!inLayout) continue;
        auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = trim(line.substr(0, equals));
        std::string value = trim(line.substr(equals + 1));
        if (key == "LayoutList") layouts = value;
        if (key == "VariantList") variants = value;
        if (key == "Use") use = value;
    }
    // With Use=false KDE leaves the layouts to the system configuration.
    if (use == "false") return std::nullopt;
    return nonEmpty(layoutsFromLists(layouts, variants));
}

std::filesystem::path defaultKxkbrcPath() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute path is accepted. A relative or empty value falls through to HOME, and if
    // that is no better the result is an empty path.
    if (config != nullptr && config[0] == '/') return std::filesystem::path(config) / "kxkbrc";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::filesystem::path(home) / ".config" / "kxkbrc";
    }
    return {};
}

std::optional<std::vector<ConfiguredSource>> systemSources(const std::filesystem::path& keyboard) {
    auto lines = readLines(keyboard);
    if (!lines) return std::nullopt;
    std::string layouts;
    std::string variants;
    // A shell-style assignment file, read as text: nothing in it is expanded or run.
    for (const auto& raw : *lines) {
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        // Position 0 makes this a prefix test, so "export XKBLAYOUT='de'" is handled like the line
        // without export.
        if (line.rfind("export ", 0) == 0) line = trim(line.substr(7));
        auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        // The key is not trimmed: "XKBLAYOUT =us" does not match, just as a shell would not take
        // it for an assignment.
        std::string key = line.substr(0, equals);
        std::string value = unquote(line.substr(equals + 1));
        if (key == "XKBLAYOUT") layouts = value;
        if (key == "XKBVARIANT") variants = value;
    }
    return nonEmpty(layoutsFromLists(layouts, variants));
}

std::vector<ConfiguredSource> layoutsFromLists(const std::string& layouts,
                                               const std::string& variants) {
    std::vector<ConfiguredSource> sources;
    auto variantList = splitCommas(variants);
    auto layoutList = splitCommas(layouts);
    for (size_t i = 0; i < layoutList.size(); ++i) {
        // The index still moves on past a refused layout, so later variants stay with their own
        // layouts. For "us,ru" and ",phonetic", us gets no variant and ru gets "phonetic"; surplus
        // variants are ignored.
        if (!isLayoutName(layoutList[i])) continue;
        ConfiguredSource source;
        source.layout = layoutList[i];
        if (i < variantList.size() && isLayoutName(variantList[i])) {
            source.variant = variantList[i];
        }
        sources.push_back(std::move(source));
    }
    return sources;
}

}  // namespace tolvane::KeyboardConfiguration
