#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "extension/options/options_outcome.h"
#include "extension/options/options_services.h"
#include "shared/settings_file_problem.h"
#include "shared/text_catalogue.h"
#include "shared/translation_override.h"
#include "shared/translation_settings.h"

namespace tolvane {

// The state of the options popup for one decoded message: what its context record says, the
// settings as they were when the popup opened, the current and the last saved per-message,
// per-sender and per-language choices. Every change of a choice is saved at once. Lives on the
// main queue; its observers are called after every change a view should redraw for.
class TranslationOptionsModel : public std::enable_shared_from_this<TranslationOptionsModel> {
  public:
    enum class Choice { automatic, always, never };
    // What the header's one button does.
    enum class PrimaryAction { none, download, showOriginal, translate };
    using LanguageMode = TranslationSettings::LanguageMode;

    static constexpr double noteSeconds = 3.0;
    // The popup checks the settings file as often as the settings window's sync: whether it
    // still reads, and while it cannot be read or refused a language choice, whether that still
    // holds.
    static constexpr double settingsCheckSeconds = 2.0;
    // The footer's note when a choice could not be written to its file.
    //: Options popup: note in the footer when a choice could not be saved.
    static constexpr const char* couldNotSaveNote =
        QT_TRANSLATE_NOOP("OptionsTexts", "Couldn't save this change.");

    // Never fails: unreadable bytes give a model without a message key.
    static std::shared_ptr<TranslationOptionsModel> make(const std::string& context,
                                                         OptionsServices services);
    ~TranslationOptionsModel();

    // Fixed at creation.
    const std::optional<std::string>& messageKey() const { return messageKey_; }
    const nlohmann::json& summary() const;
    const std::string& detailsText() const { return detailsText_; }
    const TranslationSettings& settings() const { return settings_; }
    const std::optional<std::string>& sender() const { return sender_; }

    // Published.
    Choice choice() const { return choice_; }
    const std::string& language() const { return language_; }
    Choice senderChoice() const { return senderChoice_; }
    LanguageMode languageChoice() const { return languageChoice_; }
    const std::optional<std::string>& savedNote() const { return savedNote_; }
    const std::optional<std::string>& downloadNeeded() const { return downloadNeeded_; }
    bool changedHere() const { return changedHere_; }
    Choice savedChoice() const { return savedChoice_; }
    Choice savedSenderChoice() const { return savedSenderChoice_; }
    LanguageMode savedLanguageChoice() const { return savedLanguageChoice_; }
    const std::string& savedLanguage() const { return savedLanguage_; }
    // False once a choice could not be written to its file; the footer then says so.
    bool lastSaveReachedStore() const { return lastSaveReachedStore_; }
    // Why the shared settings file could not be read as the popup opened (or at a language
    // choice's save or a check since): the language's mode is then not known, so no mode is
    // shown as made and the popup says so; or why a language choice could not be written to a file
    // that reads (the mode stored is known), kept until a choice is saved or the file can be
    // written again. None while it reads and the last choice was saved.
    const std::optional<SettingsFileProblem>& settingsProblem() const { return settingsProblem_; }
    bool languageChoiceKnown() const { return !settingsProblem_ || settingsProblem_->readable(); }

    // The view's changes: each saves at once when the value differs from the previous one.
    void setChoice(Choice value);
    void setSenderChoice(Choice value);
    void setLanguageChoice(LanguageMode value);
    void setLanguage(const std::string& value);

    // Operations.
    void apply(const std::string& note);
    void toggleTranslation(const std::optional<std::string>& note = std::nullopt);
    void showSavedNote(const std::string& text);
    void checkLanguageDownload(const std::string& code);
    // The record of the message's latest decode, handed over when Mail's reload ends: the popup
    // reports what happened from then on instead of what its saves foresaw. A record of another
    // message changes nothing.
    void followReload(const std::string& context);
    // True when the clipboard took the text ("Copied" is shown only then).
    bool copyDiagnostics();

    // Derived, computed at every read.
    std::optional<std::string> effectiveLanguage() const;
    OptionsOutcome outcome() const;
    bool wasTranslated() const;
    bool showsTranslated() const;
    bool offersShowOriginal() const;
    bool offersTranslate() const;
    std::optional<std::string> downloadLanguage() const;
    bool asksWhyNotTranslated() const;
    std::vector<std::string> languageOptions() const;
    std::string baseLanguageName() const;
    std::optional<std::string> detectedLanguageName() const;
    bool bannerOfferedTranslate() const;
    // The download offer first, then "Show Original", then "Translate This Email"; none when none
    // of them is offered.
    PrimaryAction primaryAction() const;

    // Texts.
    std::string headline() const;
    std::optional<std::string> outcomeSentence() const;
    std::string senderSentence(Choice rule) const;
    std::optional<std::string> detailLine() const;
    std::optional<std::string> detectedLine() const;
    // "Tolvane can't read its settings…" while settingsProblem() is set; for a choice that was
    // not written, "Tolvane couldn't save this choice…" with the reason and the remedy.
    std::optional<std::string> settingsNote() const;
    static std::string title(Choice choice);
    static const char* rawValue(Choice choice);
    static std::optional<Choice> choiceFromRawValue(const std::string& raw);
    static std::optional<TranslationOverride::Mode> modeOf(Choice choice);
    static Choice choiceOf(const std::optional<TranslationOverride::Mode>& mode);

    // Called after every change a view should redraw for; a view stops observing when it goes.
    using ObserverId = int;
    ObserverId observe(std::function<void()> observer);
    void unobserve(ObserverId id);

  private:
    TranslationOptionsModel(OptionsServices services);
    void load(const std::string& context);
    void changed();
    // The plan the context record names; none when it names none this build knows.
    std::optional<PlanReason> planReason() const;
    // The language whose pack the failed translation was missing, as the decode recorded it.
    std::optional<std::string> missingLanguage() const;
    std::optional<std::string> summaryText(const char* key) const;
    bool summaryBool(const char* key) const;
    std::optional<std::string> effectiveLanguageFor(const std::string& language) const;
    // The mode the settings read give the message's effective language.
    LanguageMode storedLanguageMode() const;
    TranslationSettings loadSettings() const;
    std::string nameOf(const std::optional<std::string>& code) const;
    using Kind = PlanReason::Kind;
    static std::string couldNotTranslateSentence(const std::string& n);
    // The headline for a reason that names a setting while the record's reason came from the
    // defaults.
    std::optional<std::string> defaultsSentence(Kind kind) const;
    // Whether the settings read give the record's reason, for one that names a setting (a
    // language's mode, translation switched off); true for every other reason.
    bool settingsGiveRecordReason() const;
    // After a save: sets or clears `downloadNeeded` by whether the translation the saved choices
    // ask for can happen with the packs installed now.
    void foreseePackCheck();
    // Every settingsCheckSeconds while the popup is open: whether a file that read can no longer
    // be read (its modes are then not known), whether one that refused a choice can be written
    // again (the reason then goes) or can no longer be read, and whether one that could not be
    // read reads again (its modes are then shown and can be chosen).
    void watchSettingsFile();
    void checkSettingsFile(int64_t token);
    // Whether every pack of the way from code into the base is installed now (false when the
    // services cannot tell).
    bool routeInstalledNow(const std::string& code) const;
    static std::optional<std::string> reasonSentence(Kind kind, const std::string& n,
                                                     const std::string& b, bool translatable);

    OptionsServices services_;
    std::optional<std::string> messageKey_;
    // Behind a pointer so that the JSON library stays out of every view that includes this.
    std::unique_ptr<nlohmann::json> summary_;
    std::string detailsText_;
    TranslationSettings settings_;
    std::optional<std::string> sender_;
    Choice choice_ = Choice::automatic;
    std::string language_;
    Choice senderChoice_ = Choice::automatic;
    LanguageMode languageChoice_ = LanguageMode::onRequest;
    std::optional<std::string> savedNote_;
    std::optional<std::string> downloadNeeded_;
    // Whether every pack of the way the recorded plan names was installed as the popup opened.
    bool planRouteInstalled_ = false;
    Choice savedChoice_ = Choice::automatic;
    std::string savedLanguage_;
    Choice savedSenderChoice_ = Choice::automatic;
    LanguageMode savedLanguageChoice_ = LanguageMode::onRequest;
    bool changedHere_ = false;
    bool batching_ = false;
    int64_t noteToken_ = 0;
    int64_t settingsWatchToken_ = 0;
    bool watchingSettingsFile_ = false;
    bool lastSaveReachedStore_ = true;
    std::optional<SettingsFileProblem> settingsProblem_;
    // The record's reason came from the defaults: the settings file could not be read as the
    // popup opened, and the settings read since (if any) do not give that reason.
    bool recordFromDefaults_ = false;
    // A language mode chosen while the stored one is not known, to be tried at the next apply.
    bool languageAsked_ = false;
    std::vector<std::pair<ObserverId, std::function<void()>>> observers_;
    ObserverId nextObserver_ = 1;
};

}  // namespace tolvane
