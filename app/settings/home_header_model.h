#pragma once

#include <optional>
#include <string>

#include "app/settings/home_problem.h"

namespace tolvane {

// The colours the settings window names; the views map them to the palette.
enum class Tint { secondary, orange, green, blue, accent };

// One status tile of the Home header.
struct StatusTileModel {
    std::string symbol;
    Tint color = Tint::secondary;
    std::string value;
    std::string caption;
    bool operator==(const StatusTileModel&) const = default;
};

// The extension's state in Mail, at `now`.
StatusTileModel mailTile(const HomeValues& values, Date now);
// How many of the languages needing attention are ready.
StatusTileModel languagesTile(const HomeValues& values);
// How many e-mails were translated in the month of `now`.
StatusTileModel monthTile(const HomeValues& values, Date now);

// The texts of the problem card; `button` is empty while the restart runs (a progress row with
// `progress` stands in its place).
struct FixItCardModel {
    std::string title;
    std::string body;
    std::string button;
    std::string progress;
    bool operator==(const FixItCardModel&) const = default;
};

// A missing language's card says how its last download ended, when the window asked for one.
FixItCardModel fixItCard(
    const HomeProblem& problem, bool restartingMail, bool restartNeedsUser,
    const std::optional<TranslationSettingsStore::DownloadEnd>& downloadEnd = std::nullopt);

}  // namespace tolvane
