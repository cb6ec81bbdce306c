/*
 * Looks up one fixed message, a notice of a parents' meeting, by language code. The code is
 * normalised first, then searched in a map that is built once per process, and English is the
 * fallback. Both functions return references into that static map, so nothing is copied and the
 * texts stay valid until the process ends.
 */
#include "app/onboarding/sample_text.h"

#include "shared/translation_settings.h"

namespace tolvane {

const std::map<std::string, SampleText::Email>& SampleText::table() {
    // Filled on the first call and constant afterwards. Each key has to be spelled the way
    // TranslationSettings::normalizedLanguage returns it, or the lookup in email() passes its
    // entry by.
    static const std::map<std::string, Email> entries = {
        {"en",
         {"Parents' meeting on Thursday",
          "A reminder that the parents' meeting is on Thursday at six in the evening in the main "
          "hall."}},
        {"es",
         {"Reunión de padres el jueves",
          "Les recordamos que la reunión de padres será el jueves a las seis de la tarde en el "
          "salón principal."}},
        {"fr",
         {"Réunion des parents jeudi",
          "Nous vous rappelons que la réunion des parents aura lieu jeudi à dix-huit heures dans "
          "la grande salle."}},
        {"de",
         {"Elternabend am Donnerstag",
          "Wir erinnern Sie daran, dass der Elternabend am Donnerstag um 18 Uhr in der Aula "
          "stattfindet."}},
        {"it",
         {"Riunione dei genitori giovedì",
          "Vi ricordiamo che la riunione dei genitori si terrà giovedì alle diciotto nella sala "
          "principale."}},
        {"pt",
         {"Reunião de pais na quinta-feira",
          "Lembramos que a reunião de pais será na quinta-feira, às dezoito horas, no salão "
          "principal."}},
        {"nl",
         {"Ouderavond op donderdag",
          "We herinneren u eraan dat de ouderavond op donderdag om zes uur 's avonds in de grote "
          "zaal plaatsvindt."}},
        {"ru",
         {"Родительское собрание в четверг",
          "Напоминаем, что родительское собрание состоится в четверг в шесть часов вечера в "
          "актовом зале."}},
        {"ja", {"木曜日の保護者会", "保護者会は木曜日の午後6時から講堂で行われます。"}},
        {"zh", {"周四家长会", "提醒您，家长会将于周四晚上六点在学校礼堂举行。"}},
    };
    return entries;
}

const SampleText::Email& SampleText::email(const std::string& code) {
    const auto& entries = table();
    auto it = entries.find(TranslationSettings::normalizedLanguage(code));
    // A code that normalises to "sv" has no entry and gets the English message. The "en" entry
    // must therefore stay in the table: `at` throws std::out_of_range without it.
    return it == entries.end() ? entries.at("en") : it->second;
}

}  // namespace tolvane
