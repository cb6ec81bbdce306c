#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tolvane {

// The XKB layout registry (`evdev.xml`): the languages of each layout and variant, as two-letter
// codes where one exists ("eng" -> "en"), else the registry's three-letter code.
class XkbRegistry {
  public:
    static std::filesystem::path systemPath() { return "/usr/share/X11/xkb/rules/evdev.xml"; }

    // Reads the registry; none when it is missing, unreadable, larger than 16 MiB or not a
    // well-formed registry.
    static std::optional<XkbRegistry> load(const std::filesystem::path& path = systemPath());
    static std::optional<XkbRegistry> parse(const std::string& xml);

    // The languages of a layout ("us") or of a variant ("ru", "phonetic"); a variant without its
    // own list has its layout's. Empty for a layout the registry does not know.
    std::vector<std::string> languages(const std::string& layout,
                                       const std::string& variant = {}) const;

  private:
    std::map<std::string, std::vector<std::string>> layouts_;
    std::map<std::pair<std::string, std::string>, std::vector<std::string>> variants_;
};

// "eng" -> "en", "deu" -> "de", "ger" -> "de", "chr" -> "chr"; none for a text that is not a
// language code.
std::optional<std::string> twoLetterLanguageCode(const std::string& code);

}  // namespace tolvane
