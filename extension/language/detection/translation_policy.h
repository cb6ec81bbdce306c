#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "extension/language/detection/language_decision.h"
#include "extension/language/detection/plan_reason.h"
#include "shared/translation_override.h"
#include "shared/translation_settings.h"

namespace tolvane {

// Whether to translate one message, and from which language, or why not. Stateless rules over
// the message's decision, its resolved per-message or per-sender choice and the user's settings.
struct TranslationPolicy {
    // translate(source, serviceSource) or skip(reason); equal when the case, the reason and the
    // service code are equal.
    class Plan {
      public:
        enum class Tag { translate, skip };
        using Kind = PlanReason::Kind;

        // `serviceSource` is the code the translation service takes for `source`.
        static Plan translate(std::string source, std::string serviceSource) {
            return Plan(Tag::translate, PlanReason{Kind::translate, std::move(source)},
                        std::move(serviceSource));
        }
        static Plan skip(PlanReason reason) { return Plan(Tag::skip, std::move(reason), {}); }
        static Plan skip(Kind kind, std::optional<std::string> language = std::nullopt) {
            return skip(PlanReason{kind, std::move(language)});
        }

        Tag tag() const { return tag_; }
        bool isTranslate() const { return tag_ == Tag::translate; }
        // The decided language and its service code (translate plans only).
        const std::string& source() const {
            static const std::string none;
            return reason_.language ? *reason_.language : none;
        }
        const std::string& serviceSource() const { return serviceSource_; }
        // `translate` with the source for a translate plan, why not otherwise.
        const PlanReason& reason() const { return reason_; }

        bool operator==(const Plan&) const = default;

      private:
        Plan(Tag tag, PlanReason reason, std::string serviceSource)
            : tag_(tag), reason_(std::move(reason)), serviceSource_(std::move(serviceSource)) {}
        Tag tag_;
        PlanReason reason_;
        std::string serviceSource_;
    };

    static constexpr int maxCharacters = TranslationSettings::maxCharacters;

    static Plan plan(const std::optional<LanguageDecision>& decision,
                     const std::optional<TranslationOverride>& override,
                     const TranslationSettings& settings);

    // The longest text to translate, in characters; none (no limit) for an `always` choice.
    static std::optional<int> characterLimit(const std::optional<TranslationOverride>& override);

    // Bytes of a part's text allowed per character of the limit. Markup, styles and quoted lines
    // never outweigh the words a reader sees by more than this in real mail, so a part beyond it
    // is too long without looking inside: counting its characters (let alone marking and
    // segmenting it) would take longer than the mail client waits and memory in proportion.
    static constexpr std::size_t bytesPerCharacter = 64;
    // The bytes of text a part under the usual limit can have.
    static constexpr std::size_t maxTextBytes = std::size_t(maxCharacters) * bytesPerCharacter;

    // Whether a part's text of `textBytes` bytes is too long for `characterLimit` by its size
    // alone; never without a limit.
    static bool tooLongBySize(std::size_t textBytes, std::optional<int> characterLimit);

    // Whether the message's language needs detecting at all.
    static bool shouldDetectLanguage(const std::optional<TranslationOverride>& override,
                                     const TranslationSettings& settings);
};

}  // namespace tolvane
