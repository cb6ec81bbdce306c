#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include <unicode/utext.h>

U_NAMESPACE_BEGIN
class RegexMatcher;
class RegexPattern;
U_NAMESPACE_END

namespace tolvane {

// An ICU regular expression compiled once and matched directly on UTF-8 text, reporting byte
// offsets. The compiled pattern is immutable and shared; every search makes its own matcher,
// because matchers are not thread-safe.
class Utf8Regex {
  public:
    // flags are ICU URegexpFlag bits. A pattern that does not compile is a programming error.
    Utf8Regex(std::string_view pattern, std::uint32_t flags);
    ~Utf8Regex();
    Utf8Regex(const Utf8Regex&) = delete;
    Utf8Regex& operator=(const Utf8Regex&) = delete;

    // One search over one text at a time; reusable for further texts with reset.
    class Matcher {
      public:
        explicit Matcher(const Utf8Regex& regex);
        ~Matcher();
        Matcher(const Matcher&) = delete;
        Matcher& operator=(const Matcher&) = delete;

        // Starts over on text, which must outlive the searches.
        void reset(std::string_view text);
        // The next match after the previous one; false when there is none.
        bool find();
        // Whether the pattern matches at the start of the text.
        bool lookingAt();
        std::size_t start() const;
        std::size_t end() const;
        // Whether group n took part in the last match, and its bounds when it did.
        bool groupMatched(int group) const;
        std::size_t groupStart(int group) const;
        std::size_t groupEnd(int group) const;

      private:
        std::unique_ptr<icu::RegexMatcher> matcher_;
        UText* text_ = nullptr;
    };

    bool search(std::string_view text) const;

  private:
    std::unique_ptr<icu::RegexPattern> pattern_;
};

}  // namespace tolvane
