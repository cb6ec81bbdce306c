#pragma once

#include <initializer_list>
#include <string>
#include <unordered_map>
#include <vector>

namespace tolvane {

// A catalogue of user-visible texts, keyed by their English text. It holds only the English
// entries that differ from their keys (where a key names another platform's vendor, computer, keys
// or settings, the entry tells a Linux user the truth); every other key is its own text.
class TextCatalogue {
  public:
    // Key → English text, for the keys whose text differs from them.
    using Entries = std::unordered_map<std::string, std::string>;

    explicit TextCatalogue(std::initializer_list<Entries::value_type> english)
        : english_(english) {}

    // The text of `key`: its entry, else the key itself.
    std::string localized(const std::string& key) const;
    // localized(key) with its placeholders filled from `values` (see fill).
    std::string format(const std::string& key, const std::vector<std::string>& values) const;

    // `pattern` with "%@" and "%lld" replaced by `values` in order, "%1$@" / "%2$lld" by the value
    // at that position (later plain placeholders continue after it), and "%%" by "%". A
    // placeholder without a value leaves nothing; any other "%" stays as written.
    static std::string fill(const std::string& pattern, const std::vector<std::string>& values);

  private:
    Entries english_;
};

// A screen folder's catalogue, called by its name: a folder declares
//
//     struct FolderTexts : CatalogueTexts<FolderTexts> {
//         static const TextCatalogue& catalogue();  // the folder's table
//     };
//
// and its code writes FolderTexts::localized(key) and FolderTexts::format(key, values).
template <class Texts>
struct CatalogueTexts {
    static std::string localized(const std::string& key) {
        return Texts::catalogue().localized(key);
    }
    static std::string format(const std::string& key, const std::vector<std::string>& values) {
        return Texts::catalogue().format(key, values);
    }
};

}  // namespace tolvane
