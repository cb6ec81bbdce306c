#include "app/settings/home_header_model.h"

#include "app/settings/download_end_text.h"
#include "app/settings/settings_texts.h"
#include "platform/foundation/formatters.h"

namespace tolvane {

using PairStatus = TranslationSettingsStore::PairStatus;

StatusTileModel mailTile(const HomeValues& values, Date now) {
    if (!values.settings.enabled) {
        return {"pause.circle.fill", Tint::secondary, SettingsTexts::localized("Paused"),
                SettingsTexts::localized("Translation is switched off")};
    }
    if (values.mailNeedsRestart) {
        return {"exclamationmark.circle.fill", Tint::orange,
                SettingsTexts::localized("Restart Mail"),
                SettingsTexts::localized("Tolvane was updated")};
    }
    const auto& lastSeen = values.extensionStatus.lastSeen;
    if (!lastSeen) {
        return {"exclamationmark.circle.fill", Tint::orange,
                SettingsTexts::localized("Not in Mail yet"),
                SettingsTexts::localized("Turn it on in Mail's settings")};
    }
    const std::string caption =
        SettingsTexts::format("Last used %@", {lastUsedText(*lastSeen, now)});
    if (now.timeIntervalSince(*lastSeen) > mailQuietInterval) {
        return {"exclamationmark.circle.fill", Tint::orange,
                SettingsTexts::localized("Active in Mail"), caption};
    }
    return {"checkmark.circle.fill", Tint::green, SettingsTexts::localized("Active in Mail"),
            caption};
}

StatusTileModel languagesTile(const HomeValues& values) {
    const auto languages = languagesNeedingAttention(values);
    if (languages.empty()) {
        return {"globe", Tint::secondary, SettingsTexts::localized("None"),
                SettingsTexts::localized("No language chosen")};
    }
    int64_t ready = 0;
    for (const auto& code : languages) {
        auto found = values.statuses.find(code);
        if (found != values.statuses.end() && found->second == PairStatus::installed) ++ready;
    }
    const auto total = static_cast<int64_t>(languages.size());
    return {"globe", ready == total ? Tint::green : Tint::orange,
            SettingsTexts::format("%lld of %lld",
                                  {Formatters::integer(ready), Formatters::integer(total)}),
            SettingsTexts::localized("languages ready")};
}

StatusTileModel monthTile(const HomeValues& values, Date now) {
    const auto count = values.extensionStatus.translationsInMonth(now);
    return {"envelope.badge", Tint::accent, Formatters::integer(count),
            SettingsTexts::plural("emails translated this month", count)};
}

FixItCardModel fixItCard(const HomeProblem& problem, bool restartingMail, bool restartNeedsUser,
                         const std::optional<TranslationSettingsStore::DownloadEnd>& downloadEnd) {
    using Case = HomeProblem::Case;
    const auto name = [&] { return TranslationSettings::displayName(problem.code); };
    switch (problem.kind) {
        case Case::mailQuiet:
            return {SettingsTexts::format(
                        "Mail hasn't used Tolvane since %@",
                        {Formatters::abbreviatedDate(problem.lastSeen.value_or(Date()))}),
                    SettingsTexts::localized(
                        "If you've read email in Mail since then, check that Tolvane is still "
                        "ticked in Mail → Settings → Extensions."),
                    SettingsTexts::localized("Show Me How"),
                    {}};
        case Case::notDownloaded:
            return {SettingsTexts::format("%@ isn't downloaded", {name()}),
                    downloadEnd && downloadEnd->code == problem.code
                        ? downloadEndText(problem.code, downloadEnd->error)
                        : SettingsTexts::format("%@ emails stay untranslated until it is. The "
                                                "download takes a few minutes.",
                                                {name()}),
                    SettingsTexts::localized("Download"),
                    {}};
        case Case::translationOff:
            return {SettingsTexts::localized("Translation is switched off"),
                    SettingsTexts::localized("Emails arrive in their original language."),
                    SettingsTexts::localized("Turn On"),
                    {}};
        case Case::notInMail:
            return {SettingsTexts::localized("Tolvane isn't on in Mail yet"),
                    SettingsTexts::localized("Mail runs Tolvane only after it's ticked in Mail → "
                                             "Settings → Extensions."),
                    SettingsTexts::localized("Show Me How"),
                    {}};
        case Case::mailNeedsRestart: {
            FixItCardModel card{
                SettingsTexts::localized("Restart Mail to keep translating"),
                restartNeedsUser
                    ? SettingsTexts::localized("Quit Mail with ⌘Q, then open it again.")
                    : SettingsTexts::localized("Tolvane was updated while Mail was open. Mail "
                                               "uses the new version only after a restart."),
                SettingsTexts::localized("Quit and Reopen Mail"),
                {}};
            if (restartingMail) {
                card.button.clear();
                card.progress = SettingsTexts::localized("Restarting Mail…");
            }
            return card;
        }
    }
    return {};
}

}  // namespace tolvane
