/*
 * Builds the data behind the add-language sheet: the filtered, sorted codes that can still be
 * added, and two sentences on what translation covers. Candidates start as the codes offered into
 * the base, lose those already present and those the query does not match, and are then sorted by
 * display name while each code travels with its name. Matching and sorting share one locale, read
 * afresh on each call, so nothing is kept between calls.
 */
#include "app/settings/add_language_model.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <algorithm>

#include "app/settings/settings_texts.h"
#include "platform/foundation/formatters.h"
#include "platform/foundation/locale.h"
#include "shared/translation_settings.h"

namespace tolvane {

namespace {

QLocale currentLocale() {
    // Underscores replace hyphens before parsing, so "en-US" is read as "en_US"; QLocale falls
    // back to the "C" locale for a name it cannot parse.
    return QLocale(QString::fromStdString(Locale::currentIdentifier()).replace('-', '_'));
}

}  // namespace

std::vector<std::string> addLanguageCandidates(const std::string& base,
                                               const std::set<std::string>& existing,
                                               const std::string& query) {
    const QLocale locale = currentLocale();
    const QString needle = QString::fromStdString(query);
    const std::string codePrefix = locale.toLower(needle).toStdString();
    struct Candidate {
        std::string code;
        QString name;
    };
    std::vector<Candidate> candidates;
    for (const auto& code : TranslationSettings::offeredLanguages(base)) {
        if (existing.count(code)) continue;
        QString name = QString::fromStdString(TranslationSettings::displayName(code));
        // Either match is enough: "erma" keeps German by its name, and "DE" is lowered to "de" and
        // keeps a code beginning with "de". An empty query skips the test and keeps everything.
        if (!needle.isEmpty() && !name.contains(needle, Qt::CaseInsensitive) &&
            code.rfind(codePrefix, 0) != 0)
            continue;
        candidates.push_back({code, std::move(name)});
    }
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Names that collate as equal, such as two differing only in case, stay in the order in which
    // they were offered.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const Candidate& a, const Candidate& b) {
                         return collator.compare(a.name, b.name) < 0;
                     });
    std::vector<std::string> codes;
    for (auto& candidate : candidates) codes.push_back(std::move(candidate.code));
    return codes;
}

TranslationLimits translationLimitsText(const std::string& base) {
    const auto notYet = TranslationSettings::notYetTranslatableLanguages(base);
    // The sentence itself ends the list with "and others", so the names are only comma-separated.
    std::string names;
    // At most three names are listed, fewer when the list is shorter; the separator goes in only
    // once something precedes it, giving "A, B, C".
    for (size_t i = 0; i < notYet.size() && i < 3; ++i) {
        if (!names.empty()) names += ", ";
        names += TranslationSettings::displayName(notYet[i]);
    }
    return {
        //: Add-language sheet footer; %lld is how many languages the translation engine offers, %@
        //: a few languages it does not.
        SettingsTexts::format(
            "Apple translates %lld languages on this Mac. Not yet: %@ and others.",
            {std::to_string(TranslationSettings::translatableLanguageCount(base)), names}),
        //: Languages tab footer; %lld is the character limit.
        SettingsTexts::format("Very long emails (over %lld characters, like big newsletters) "
                              "aren't translated automatically. Translate This Email in Mail's "
                              "Options still does it.",
                              {Formatters::integer(TranslationSettings::maxCharacters)}),
    };
}

}  // namespace tolvane
