#pragma once

#include <functional>
#include <string>
#include <vector>

// Marks a key for the catalogue tools where no lookup call names it (a table of keys, a key chosen
// at run time). The tools read the source text, so outside Qt code the mark is the key itself.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace tolvane {

// A catalogue of user-visible texts, keyed by their English text, with "%@" and "%lld" where a
// value goes in. The words shown come from the program's translations, asked each time a text is
// shown so that a change of locale shows at once; a key that has no translation, or a program
// that installed none, shows the key itself.
class TextCatalogue {
  public:
    // The translation of `key` in `context`, or an empty string when there is none.
    using Lookup = std::function<std::string(const char* context, const std::string& key)>;

    // `context` names the catalogue in the translation files.
    explicit TextCatalogue(const char* context) : context_(context) {}

    const char* context() const { return context_; }

    // The text of `key`: its translation, else the key itself.
    std::string localized(const std::string& key) const;
    // localized(key) with its placeholders filled from `values` (see fill).
    std::string format(const std::string& key, const std::vector<std::string>& values) const;

    // Installed by each program's start and the plug-in's entry; an empty one clears it.
    static void setLookup(Lookup lookup);

    // `pattern` with "%@" and "%lld" replaced by `values` in order, "%1$@" / "%2$lld" by the value
    // at that position (later plain placeholders continue after it), and "%%" by "%". A
    // placeholder without a value leaves nothing; any other "%" stays as written.
    static std::string fill(const std::string& pattern, const std::vector<std::string>& values);

  private:
    const char* context_;
};

// A screen folder's catalogue, called by its name: a folder declares
//
//     struct FolderTexts : CatalogueTexts<FolderTexts> {
//         static const TextCatalogue& catalogue();  // TextCatalogue("FolderTexts")
//     };
//
// and its code writes FolderTexts::localized("key") and FolderTexts::format("key", values), each
// under a "//:" note for translators; the catalogue tools read these calls with the struct's name
// as the context.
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
