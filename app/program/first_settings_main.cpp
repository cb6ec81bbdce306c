// tolvane-first-settings: stores the settings record that onboarding would leave (the default
// settings with Spanish and French translated automatically) when none exists yet. A stored
// record, whatever it holds, is left alone. Used by scripts/run before the first start.
#include <cstdio>

#include "shared/translation_settings.h"

int main() {
    using tolvane::TranslationSettings;
    std::shared_ptr<tolvane::UserDefaults> defaults = TranslationSettings::sharedDefaults();
    if (!defaults) {
        std::fprintf(stderr, "tolvane-first-settings: no settings store\n");
        return 1;
    }
    if (defaults->object(TranslationSettings::defaultsKey)) return 0;
    TranslationSettings settings = TranslationSettings::defaultValue();
    settings.translateLanguages = {"es", "fr"};
    TranslationSettings::save(settings, *defaults);
    std::printf("settings saved: Spanish and French are translated automatically\n");
    return 0;
}
