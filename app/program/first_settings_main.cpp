// tolvane-first-settings: stores the settings record that onboarding would leave (the default
// settings with Spanish and French translated automatically) when none exists yet. A stored
// record, whatever it holds, is left alone. Used by scripts/run before the first start.
// Exit status 0 when the record was stored or one was there already, 1 when nothing could be
// written (the settings file could not be read or replaced: a folder, a FIFO, no rights...).
#include <cstdio>

#include "platform/foundation/notify.h"
#include "shared/translation_settings.h"

int main() {
    using tolvane::PropertyValue;
    using tolvane::TranslationSettings;
    std::shared_ptr<tolvane::UserDefaults> defaults = TranslationSettings::sharedDefaults();
    if (!defaults) {
        std::fprintf(stderr, "tolvane-first-settings: no settings store\n");
        return 1;
    }
    TranslationSettings settings = TranslationSettings::defaultValue();
    settings.translateLanguages = {"es", "fr"};
    settings = settings.normalized();
    settings.version += 1;  // as saving the default record leaves it
    const auto json = settings.toJSON();
    bool present = false;
    // Looked at and written under the file's lock, so a record another process stores meanwhile
    // is never replaced.
    const bool reached =
        json &&
        defaults->update(
            TranslationSettings::defaultsKey,
            [&](const std::optional<PropertyValue>& current) -> std::optional<PropertyValue> {
                present = current.has_value();
                if (present) return std::nullopt;
                return PropertyValue(tolvane::Data(json->begin(), json->end()));
            });
    if (!reached) {
        std::fprintf(stderr,
                     "tolvane-first-settings: settings not saved: %s could not be written\n",
                     defaults->path().c_str());
        return 1;
    }
    if (present) return 0;
    tolvane::Notify::post(TranslationSettings::changedNotification);
    std::printf("settings saved: Spanish and French are translated automatically\n");
    return 0;
}
