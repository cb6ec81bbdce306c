#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tolvane {

// Why a message is translated or left as written, with the language the decision concerns. It
// is carried as this value through the decode path and becomes the words "translate:es" or
// "base_language" only where it is written: the stored records, the context record and the log.
struct PlanReason {
    enum class Kind {
        translate,
        translating,  // handed to a background run; its answer replaces the message later
        translationOff,
        userNever,
        noLanguage,
        otherLanguage,
        baseLanguage,
        unsupported,
        neverLanguage,
        lowConfidence,
        notSwitchedOn,
        tooLong,
        ambiguousDelimiters,  // left as it arrived: stricter mail readers see other parts
    };

    Kind kind = Kind::noLanguage;
    std::optional<std::string> language;

    // "<kind>" or "<kind>:<language>".
    std::string text() const;
    // The reason a stored or logged text names; none for a kind this build does not know.
    static std::optional<PlanReason> parse(std::string_view text);

    static std::string_view kindText(Kind kind);
    static std::optional<Kind> kindFromText(std::string_view text);

    bool is(Kind other) const { return kind == other; }
    bool operator==(const PlanReason&) const = default;
};

}  // namespace tolvane
