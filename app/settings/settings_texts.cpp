#include "app/settings/settings_texts.h"

#include <unordered_map>

namespace tolvane {

const TextCatalogue& SettingsTexts::catalogue() {
    static const TextCatalogue texts("SettingsTexts");
    return texts;
}

std::string SettingsTexts::plural(const std::string& key, long long count) {
    // Keys are the plural forms; their singular forms are keys of their own.
    static const std::unordered_map<std::string, std::string> singular = {
        {"emails translated this month",
         //: Follows the number 1 in the Languages tab's usage line ("1 email translated this
         //: month").
         QT_TRANSLATE_NOOP("SettingsTexts", "email translated this month")},
    };
    if (count == 1) {
        if (auto found = singular.find(key); found != singular.end())
            return localized(found->second);
    }
    return localized(key);
}

}  // namespace tolvane
