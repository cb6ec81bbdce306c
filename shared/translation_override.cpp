/*
 * Converts one override to and from its stored JSON object, and to a short signature text. Writing
 * leaves unset fields out. Reading takes a missing or null mode or language as unset, but a wrong
 * type rejects the whole entry.
 */
#include "shared/translation_override.h"

#include <nlohmann/json.hpp>

namespace tolvane {

// A further mode needs its own word here and in modeFromText, or it would be stored as "always".
const char* TranslationOverride::modeText(Mode mode) {
    return mode == Mode::never ? "never" : "always";
}

std::optional<TranslationOverride::Mode> TranslationOverride::modeFromText(
    const std::string& text) {
    if (text == "never") return Mode::never;
    if (text == "always") return Mode::always;
    return std::nullopt;
}

std::string TranslationOverride::signature() const {
    std::string result = mode ? modeText(*mode) : "-";
    result += "/";
    result += language.value_or("-");
    return result;
}

nlohmann::json TranslationOverride::toJSON() const {
    nlohmann::json object = nlohmann::json::object();
    if (mode) object["mode"] = modeText(*mode);
    if (language) object["language"] = *language;
    object["updated"] = updated.timeIntervalSinceReferenceDate();
    return object;
}

std::optional<TranslationOverride> TranslationOverride::fromJSON(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    auto updated = json.find("updated");
    // The time is required because TranslationOverrides drops the oldest entries by it.
    if (updated == json.end() || !updated->is_number()) return std::nullopt;

    TranslationOverride result;
    result.updated = Date::fromTimeIntervalSinceReferenceDate(updated->get<double>());
    if (auto mode = json.find("mode"); mode != json.end() && !mode->is_null()) {
        if (!mode->is_string()) return std::nullopt;
        result.mode = modeFromText(mode->get<std::string>());
        // An unknown word must not read as "no mode". The rejection makes decodeEntries refuse the
        // whole file, so words already stored must stay known to modeFromText.
        if (!result.mode) return std::nullopt;
    }
    if (auto language = json.find("language"); language != json.end() && !language->is_null()) {
        if (!language->is_string()) return std::nullopt;
        result.language = language->get<std::string>();
    }
    return result;
}

}  // namespace tolvane
