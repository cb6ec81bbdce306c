// tolvane-first-settings: stores the settings record that onboarding would leave (the default
// settings with Spanish and French translated automatically, those of them that reach the base
// language) when none exists yet. A stored
// record, whatever it holds, is left alone. Used by scripts/run before the first start.
// Exit status 0 when the record was stored or one was there already, 1 when nothing could be
// stored; standard error then says which: the settings file could not be read (a folder, a FIFO,
// no rights, or it holds no settings: it is kept as it is) or could not be written.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/foundation/notify.h"
#include "platform/foundation/process_end.h"
#include "platform/translation/apertium_translation_service.h"
#include "shared/settings_file_problem.h"
#include "shared/translation_settings.h"

static int runProgram() {
    // Under a limit on file sizes (ulimit -f) a write past it would end the program without a
    // word; ignored, the write fails with EFBIG and the program says why and what mends it.
    std::signal(SIGXFSZ, SIG_IGN);
    using tolvane::PropertyValue;
    using tolvane::TranslationSettings;
    tolvane::TranslationService::setShared(std::make_shared<tolvane::ApertiumTranslationService>());
    std::shared_ptr<tolvane::UserDefaults> defaults = TranslationSettings::sharedDefaults();
    if (!defaults) {
        std::fprintf(stderr, "tolvane-first-settings: no settings store\n");
        return 1;
    }
    TranslationSettings settings = TranslationSettings::defaultValue();
    // Only what can reach the base is said to be translated.
    const auto translatable = TranslationSettings::translatableLanguages(settings.baseLanguage);
    for (const std::string code : {"es", "fr"}) {
        const bool own = code == TranslationSettings::normalizedLanguage(settings.baseLanguage);
        if (!own && std::find(translatable.begin(), translatable.end(), code) != translatable.end())
            settings.translateLanguages.push_back(code);
    }
    settings = settings.normalized();
    settings.version += 1;  // as saving the default record leaves it
    const auto json = settings.toJSON();
    bool present = false;
    // Looked at and written under the file's lock, so a record another process stores meanwhile
    // is never replaced.
    const tolvane::Status written =
        json
            ? defaults->tryUpdate(
                  TranslationSettings::defaultsKey,
                  [&](const std::optional<PropertyValue>& current) -> std::optional<PropertyValue> {
                      present = current.has_value();
                      if (present) return std::nullopt;
                      return PropertyValue(tolvane::Data(json->begin(), json->end()));
                  })
            : tolvane::Status::error(EINVAL, "the settings have no JSON form");
    if (!written.ok()) {
        // What was read comes first; else the write's own reason, never a guess.
        const auto problem = tolvane::SettingsFileProblem::of(*defaults, written);
        std::fprintf(stderr, "tolvane-first-settings: settings not saved: %s\n",
                     problem->sentence().c_str());
        return 1;
    }
    if (present) return 0;
    tolvane::Notify::post(TranslationSettings::changedNotification);
    std::vector<std::string> names;
    for (const auto& code : settings.translateLanguages)
        names.push_back(code == "es" ? "Spanish" : "French");
    if (names.empty()) {
        std::printf("settings saved: no language is translated automatically\n");
    } else {
        std::string list = names[0];
        if (names.size() == 2) list += " and " + names[1];
        std::printf("settings saved: %s %s translated automatically\n", list.c_str(),
                    names.size() == 2 ? "are" : "is");
    }
    return 0;
}

int main() {
    tolvane::ProcessEnd::finish(runProgram());
}
