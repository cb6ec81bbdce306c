#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "extension/language/detection/language_decision.h"
#include "shared/translation_override.h"
#include "shared/translation_settings.h"

namespace tolvane {

// Whether to translate one message, and from which language, or why not. Stateless rules over
// the message's decision, its resolved per-message or per-sender choice and the user's settings.
struct TranslationPolicy {
    // translate(source, serviceSource) or skip(reason); equal when the case and the texts are
    // equal.
    class Plan {
      public:
        enum class Tag { translate, skip };

        // `serviceSource` is the code the translation service takes for `source`.
        static Plan translate(std::string source, std::string serviceSource) {
            return Plan(Tag::translate, std::move(source), std::move(serviceSource));
        }
        static Plan skip(std::string reason) { return Plan(Tag::skip, std::move(reason), {}); }

        Tag tag() const { return tag_; }
        bool isTranslate() const { return tag_ == Tag::translate; }
        // The decided language and its service code (translate plans only).
        const std::string& source() const { return first_; }
        const std::string& serviceSource() const { return second_; }
        // "translate:<source>" for a translate plan, the skip reason itself otherwise.
        std::string reason() const;

        bool operator==(const Plan&) const = default;

      private:
        Plan(Tag tag, std::string first, std::string second)
            : tag_(tag), first_(std::move(first)), second_(std::move(second)) {}
        Tag tag_;
        std::string first_;
        std::string second_;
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
