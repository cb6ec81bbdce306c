#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tolvane {

// What the proof screen, the panel's proof content and the done screen show, as plain values
// derived from the model's proof fields.
struct ProofScreenModel {
    // The proof's state when the screen is drawn.
    struct Proof {
        bool worked = false;
        std::optional<std::string> workedLanguage{};
        std::optional<std::string> ready{};    // the first sample language whose pack is ready
        bool readyIsOnRequest = false;         // the ready language's mode, read afresh
        std::optional<std::string> pending{};  // the first requested language still downloading
        bool sampleOpened = false;
        bool sampleSlow = false;
    };

    enum class Action { none, advanceToDone, openSample, finishLater };

    struct StatusRow {
        std::string text;
        bool done = true;  // a green check; false shows a spinner
        bool operator==(const StatusRow&) const = default;
    };

    struct Screen {
        std::string title;
        std::vector<StatusRow> rows;
        std::optional<std::string> bannerLanguage;  // the display name in the banner preview
        std::string explanation;
        std::string mainButton;
        Action mainAction = Action::none;
        bool showsSkip = false;  // "Skip" advances to done
    };

    // The panel's proof content.
    struct Panel {
        bool worked = false;
        std::string headline;          // "It works" (with the seal, green) or "See it work"
        std::string text;              // the paragraph under it; empty while waiting for the sample
        bool showsOpenSample = false;  // "Open Sample Email", prominent
        bool showsWaiting = false;     // spinner and "Waiting for Mail to show the sample…"
        std::string slowHint;          // while slow, with "Open It Again"
        bool showsFinishSetup = false;  // when worked
        bool showsBackToTolvane = false;
    };

    struct Fact {
        std::string symbol;
        std::string title;
        std::string detail;
        bool operator==(const Fact&) const = default;
    };

    static Screen screen(const Proof& proof);
    static Panel panel(const Proof& proof);
    static std::vector<Fact> doneFacts();
    static std::string bannerText(const std::string& languageName);
    static std::string bannerAccessibleName(const std::string& languageName);
};

}  // namespace tolvane
