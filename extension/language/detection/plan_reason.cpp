/*
 * Converts a PlanReason to its stored words and back through one table that both directions share.
 * text() writes the kind's word and, if a language is set, a colon and the language. parse()
 * splits at the first colon and gives nothing when the word before it is not in the table.
 */
#include "extension/language/detection/plan_reason.h"

#include "platform/foundation/enum_table.h"

namespace tolvane {

namespace {

using Kind = PlanReason::Kind;

// Stored records hold these words, so a changed word makes parse() return nothing for texts
// already written.
constexpr auto kinds = makeEnumTable<Kind>({
    {Kind::translate, "translate"},
    {Kind::translating, "translating"},
    {Kind::translationOff, "translation_off"},
    {Kind::userNever, "user_never"},
    {Kind::noLanguage, "no_language"},
    {Kind::otherLanguage, "other_language"},
    {Kind::baseLanguage, "base_language"},
    {Kind::unsupported, "unsupported"},
    {Kind::neverLanguage, "never_language"},
    {Kind::lowConfidence, "low_confidence"},
    {Kind::notSwitchedOn, "not_switched_on"},
    {Kind::tooLong, "too_long"},
    {Kind::ambiguousDelimiters, "ambiguous_delimiters"},
});

}  // namespace

std::string_view PlanReason::kindText(Kind kind) {
    return kinds.text(kind);
}

std::optional<PlanReason::Kind> PlanReason::kindFromText(std::string_view text) {
    return kinds.value(text);
}

std::string PlanReason::text() const {
    std::string written(kindText(kind));
    if (language) written += ":" + *language;
    return written;
}

std::optional<PlanReason> PlanReason::parse(std::string_view text) {
    const std::size_t colon = text.find(':');
    const std::optional<Kind> kind = kindFromText(text.substr(0, colon));
    if (!kind) return std::nullopt;
    PlanReason reason{*kind, std::nullopt};
    // A colon with nothing after it gives an empty language, not an absent one, so "translate:"
    // and "translate" parse to unequal values.
    if (colon != std::string_view::npos) reason.language = std::string(text.substr(colon + 1));
    return reason;
}

}  // namespace tolvane
