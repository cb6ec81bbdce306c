#include "app/settings/settings_texts.h"

#include <unordered_map>

namespace tolvane {

// The translation engine here is Apertium, the computer is not the other platform's, its quit key
// is Ctrl+Q, and the packs' progress shows in the desktop's software updates.
const TextCatalogue& SettingsTexts::catalogue() {
    static const TextCatalogue table({
        {"Apple can't translate it into %@", "Apertium can't translate it into %@"},
        {"Apple translates %lld languages on this Mac. Not yet: %@ and others.",
         "Apertium translates %lld languages on this computer. Not yet: %@ and others."},
        {"Quit Mail with ⌘Q, then open it again.", "Quit Mail with Ctrl+Q, then open it again."},
        {"Always translate: emails are translated as they arrive. When I ask: emails stay as "
         "written, with a Translate button on Tolvane's banner. Never translate: no banner; you "
         "can still translate one from Tolvane's icon in Mail. Only languages Apple can translate "
         "are listed.",
         "Always translate: emails are translated as they arrive. When I ask: emails stay as "
         "written, with a Translate button on Tolvane's banner. Never translate: no banner; you "
         "can still translate one from Tolvane's icon in Mail. Only languages Apertium can "
         "translate are listed."},
        {"Translation runs on this Mac and needs each language downloaded. A download can take "
         "several minutes; System Settings shows its progress.",
         "Translation runs on this computer and needs each language downloaded. A download can "
         "take several minutes; your desktop's software manager shows its progress."},
        {"Open Translation Languages in System Settings", "Open Installed Translation Languages"},
    });
    return table;
}

std::string SettingsTexts::plural(const std::string& key, long long count) {
    // Keys are the plural forms; their singular forms, in English.
    static const std::unordered_map<std::string, std::string> singular = {
        {"emails translated this month", "email translated this month"},
    };
    if (count == 1) {
        if (auto found = singular.find(key); found != singular.end()) return found->second;
    }
    return localized(key);
}

}  // namespace tolvane
