#include "extension/options/translation_options_model.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <utility>

#include <QString>

#include <nlohmann/json.hpp>

#include "extension/options/options_log.h"
#include "extension/options/options_texts.h"
#include "extension/options/settings_file_refusal_note.h"
#include "extension/presentation/message_details_view_controller.h"
#include "platform/foundation/enum_table.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/required.h"

namespace tolvane {

namespace {

using Mode = TranslationOverride::Mode;

}  // namespace

TranslationOptionsModel::TranslationOptionsModel(OptionsServices services)
    : services_(std::move(services)),
      summary_(std::make_unique<nlohmann::json>(nlohmann::json::object())) {
    required(services_.clock, "OptionsServices::clock");
}

TranslationOptionsModel::~TranslationOptionsModel() = default;

std::shared_ptr<TranslationOptionsModel> TranslationOptionsModel::make(const std::string& context,
                                                                       OptionsServices services) {
    std::shared_ptr<TranslationOptionsModel> model(
        new TranslationOptionsModel(std::move(services)));
    model->load(context);
    // The settings file is checked for as long as the popup is open: one that stops reading, or
    // reads again, or that refused a choice and takes it again, is told within one check.
    model->watchSettingsFile();
    return model;
}

// --- Choice --------------------------------------------------------------------------------

namespace {

constexpr auto choices = makeEnumTable<TranslationOptionsModel::Choice>({
    {TranslationOptionsModel::Choice::automatic, "automatic"},
    {TranslationOptionsModel::Choice::always, "always"},
    {TranslationOptionsModel::Choice::never, "never"},
});

}  // namespace

const char* TranslationOptionsModel::rawValue(Choice choice) {
    return choices.textOr(choice, "automatic");
}

std::optional<TranslationOptionsModel::Choice> TranslationOptionsModel::choiceFromRawValue(
    const std::string& raw) {
    return choices.value(raw);
}

std::optional<Mode> TranslationOptionsModel::modeOf(Choice choice) {
    switch (choice) {
        case Choice::always:
            return Mode::always;
        case Choice::never:
            return Mode::never;
        case Choice::automatic:
            break;
    }
    return std::nullopt;
}

TranslationOptionsModel::Choice TranslationOptionsModel::choiceOf(const std::optional<Mode>& mode) {
    if (!mode) return Choice::automatic;
    return *mode == Mode::always ? Choice::always : Choice::never;
}

std::string TranslationOptionsModel::title(Choice choice) {
    switch (choice) {
        case Choice::automatic:
            //: Options popup: choice that follows the automatic rules.
            return OptionsTexts::localized("Automatic");
        case Choice::always:
            //: Options popup: choice that always translates.
            return OptionsTexts::localized("Always translate");
        case Choice::never:
            //: Options popup: choice that never translates.
            return OptionsTexts::localized("Don't translate");
    }
    return {};
}

// --- Creation --------------------------------------------------------------------------------

void TranslationOptionsModel::load(const std::string& context) {
    nlohmann::json record = nlohmann::json::parse(context, nullptr, /*allow_exceptions=*/false);
    *summary_ = nlohmann::json::object();
    if (record.is_object() && record.contains("message") && record["message"].is_object()) {
        *summary_ = record["message"];
    }
    messageKey_ = summaryText("key");
    detailsText_ = MessageDetailsViewController::report(context);
    settings_ = loadSettings();
    if (services_.defaults) settingsProblem_ = SettingsFileProblem::of(*services_.defaults);
    recordFromDefaults_ = settingsProblem_.has_value();
    sender_ = summaryText("sender");

    std::optional<TranslationOverride> entry;
    if (messageKey_ && services_.emails) entry = services_.emails->lookup(*messageKey_);
    choice_ = entry ? choiceOf(entry->mode) : Choice::automatic;
    language_ = entry && entry->language ? *entry->language : std::string();

    std::optional<TranslationOverride> rule;
    if (sender_ && services_.senders) rule = services_.senders->lookup(*sender_);
    senderChoice_ = rule ? choiceOf(rule->mode) : Choice::automatic;

    languageChoice_ = storedLanguageMode();

    savedChoice_ = choice_;
    savedLanguage_ = language_;
    savedSenderChoice_ = senderChoice_;
    savedLanguageChoice_ = languageChoice_;

    // Asked once, as the popup opens: the sentences and the offer read it on every drawing.
    const std::optional<PlanReason> plan = planReason();
    planRouteInstalled_ = plan && plan->is(Kind::translate) && plan->language &&
                          !plan->language->empty() && routeInstalledNow(*plan->language);
}

void TranslationOptionsModel::followReload(const std::string& context) {
    if (!messageKey_) return;
    nlohmann::json record = nlohmann::json::parse(context, nullptr, /*allow_exceptions=*/false);
    if (!record.is_object() || !record.contains("message") || !record["message"].is_object())
        return;
    const auto key = record["message"].find("key");
    if (key == record["message"].end() || !key->is_string() ||
        key->get<std::string>() != *messageKey_)
        return;
    // The record now tells what the saved choices did, and the choices are read back from the
    // stores the decode read: what it shows is what happened, nothing left to foresee.
    const std::optional<SettingsFileProblem> before = settingsProblem_;
    load(context);
    // A file that reads says nothing of a write it refused: the reason stays while a write would
    // still be refused (the reload a refused choice asks for ends a moment later).
    if (!settingsProblem_ && before && before->readable() && services_.defaults) {
        settingsProblem_ =
            SettingsFileProblem::of(*services_.defaults, services_.defaults->writeStatus());
    }
    changedHere_ = false;
    downloadNeeded_.reset();
    changed();
}

TranslationSettings TranslationOptionsModel::loadSettings() const {
    // What the defaults give while the file cannot be read is no one's choice: settingsProblem
    // says so, read in the same load.
    if (!services_.defaults) return TranslationSettings::defaultValue();
    return TranslationSettings::load(*services_.defaults);
}

// --- Record ----------------------------------------------------------------------------------

const nlohmann::json& TranslationOptionsModel::summary() const {
    return *summary_;
}

std::optional<std::string> TranslationOptionsModel::summaryText(const char* key) const {
    auto it = summary_->find(key);
    if (it == summary_->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

bool TranslationOptionsModel::summaryBool(const char* key) const {
    auto it = summary_->find(key);
    return it != summary_->end() && it->is_boolean() && it->get<bool>();
}

std::optional<PlanReason> TranslationOptionsModel::planReason() const {
    const std::optional<std::string> written = summaryText("plan");
    if (!written) return std::nullopt;
    return PlanReason::parse(*written);
}

// --- Derived ---------------------------------------------------------------------------------

std::optional<std::string> TranslationOptionsModel::effectiveLanguageFor(
    const std::string& language) const {
    const std::optional<PlanReason> plan = planReason();
    const std::optional<std::string> detail = plan ? plan->language : std::nullopt;
    std::optional<std::string> candidate;
    if (!language.empty()) {
        candidate = language;
    } else if (detail) {
        candidate = detail;
    } else {
        candidate = summaryText("language");
    }
    if (!candidate) return std::nullopt;
    // A language nothing brings into the base has no translation to offer, however well the
    // engine knows it.
    if (!TranslationSettings::translatableInto(*candidate, settings_.baseLanguage))
        return std::nullopt;
    if (*candidate == TranslationSettings::normalizedLanguage(settings_.baseLanguage)) {
        return std::nullopt;
    }
    if (language.empty() && plan &&
        (plan->is(Kind::baseLanguage) || plan->is(Kind::unsupported) ||
         plan->is(Kind::noLanguage) || plan->is(Kind::translationOff))) {
        return std::nullopt;
    }
    return candidate;
}

std::optional<std::string> TranslationOptionsModel::effectiveLanguage() const {
    return effectiveLanguageFor(language_);
}

OptionsOutcome TranslationOptionsModel::outcome() const {
    OptionsOutcome outcome;
    outcome.plan = planReason();
    outcome.emailMode = modeOf(savedChoice_);
    outcome.senderMode = modeOf(savedSenderChoice_);
    if (effectiveLanguage()) outcome.languageMode = savedLanguageChoice_;
    outcome.sourceLanguage = summaryText("language");
    if (!savedLanguage_.empty()) outcome.correctedLanguage = savedLanguage_;
    outcome.baseLanguage = TranslationSettings::normalizedLanguage(settings_.baseLanguage);
    outcome.lowConfidence = summaryBool("lowConfidence");
    return outcome;
}

bool TranslationOptionsModel::wasTranslated() const {
    return summaryBool("translated");
}

bool TranslationOptionsModel::showsTranslated() const {
    if (!changedHere_) return wasTranslated();
    auto result = outcome().expectedResult();
    switch (result.kind) {
        case OptionsOutcome::Result::Kind::translated:
            // Asked for, but its language pack is missing: the message stays as written.
            return !downloadNeeded_;
        case OptionsOutcome::Result::Kind::original:
            return false;
        case OptionsOutcome::Result::Kind::unchanged:
            break;
    }
    return wasTranslated();
}

bool TranslationOptionsModel::offersShowOriginal() const {
    return messageKey_ && showsTranslated();
}

bool TranslationOptionsModel::offersTranslate() const {
    return messageKey_ && !showsTranslated() && effectiveLanguage();
}

std::optional<std::string> TranslationOptionsModel::downloadLanguage() const {
    if (downloadNeeded_) return downloadNeeded_;
    const std::optional<PlanReason> plan = planReason();
    if (!plan || !plan->is(Kind::translate)) return std::nullopt;
    if (wasTranslated()) return std::nullopt;
    if (changedHere_ &&
        outcome().expectedResult().kind != OptionsOutcome::Result::Kind::translated) {
        return std::nullopt;
    }
    // Packs installed since the decode, or never missing (the engine ran and the text still
    // came back unchanged): no download would help.
    if (planRouteInstalled_) return std::nullopt;
    // A route through another language may miss only the pack of its second leg.
    if (auto missing = missingLanguage()) return missing;
    return plan->language;
}

bool TranslationOptionsModel::routeInstalledNow(const std::string& code) const {
    if (!services_.installedNow) return false;
    const auto service = TranslationSettings::translatableInto(code, settings_.baseLanguage);
    return service && services_.installedNow(*service, TranslationSettings::normalizedLanguage(
                                                           settings_.baseLanguage));
}

std::optional<std::string> TranslationOptionsModel::missingLanguage() const {
    const std::optional<PlanReason> plan = planReason();
    if (!plan || !plan->is(Kind::translate) || wasTranslated()) return std::nullopt;
    auto code = summaryText("missingLanguage");
    if (code && code->empty()) return std::nullopt;
    return code;
}

bool TranslationOptionsModel::asksWhyNotTranslated() const {
    const std::optional<PlanReason> plan = planReason();
    return messageKey_ && !wasTranslated() && !changedHere_ && plan &&
           !plan->is(Kind::baseLanguage) && !plan->is(Kind::translationOff) &&
           !plan->is(Kind::translating);
}

std::vector<std::string> TranslationOptionsModel::languageOptions() const {
    // Every language the user listed, those that cannot reach the base too: correcting the
    // detection is the user's to make, and such a message then says it can't be translated.
    std::vector<std::pair<QString, std::string>> named;
    for (const auto& code : settings_.detectLanguages) {
        named.emplace_back(
            QString::fromStdString(TranslationSettings::displayName(code)).toCaseFolded(), code);
    }
    std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a.first, b.first) < 0;
    });
    std::vector<std::string> codes;
    for (auto& [name, code] : named) codes.push_back(std::move(code));
    return codes;
}

std::string TranslationOptionsModel::baseLanguageName() const {
    return TranslationSettings::displayName(settings_.baseLanguage);
}

std::optional<std::string> TranslationOptionsModel::detectedLanguageName() const {
    auto code = summaryText("language");
    if (!code) return std::nullopt;
    return TranslationSettings::displayName(*code);
}

bool TranslationOptionsModel::bannerOfferedTranslate() const {
    if (!messageKey_) return false;
    if (wasTranslated()) return false;
    bool hasOverride = false;
    if (services_.emails && services_.senders) {
        hasOverride = TranslationOverrides::resolve(*messageKey_, sender_, *services_.emails,
                                                    *services_.senders)
                          .has_value();
    }
    return bannerShowsTranslateButton(planReason(), hasOverride);
}

TranslationOptionsModel::PrimaryAction TranslationOptionsModel::primaryAction() const {
    if (downloadLanguage()) return PrimaryAction::download;
    if (offersShowOriginal()) return PrimaryAction::showOriginal;
    if (offersTranslate()) return PrimaryAction::translate;
    return PrimaryAction::none;
}

// --- Texts -----------------------------------------------------------------------------------

// The one sentence for each reason a message is left as written or not yet shown translated;
// the headline explains the message's own plan with it and the preview a choice's result. `n`
// is the message's language, `b` the language translated into; `translatable` is false only for
// a language the translation engine cannot take at all. None for `translate`, whose sentence
// depends on whether the translation came back.
std::optional<std::string> TranslationOptionsModel::reasonSentence(Kind kind, const std::string& n,
                                                                   const std::string& b,
                                                                   bool translatable) {
    switch (kind) {
        case Kind::translate:
        case Kind::ambiguousDelimiters:
            return std::nullopt;
        case Kind::tooLong:
            //: Options popup headline; %@ is the email's language.
            return OptionsTexts::format(
                "This %@ email is too long to translate automatically. Choose Always "
                "translate to translate it in the background.",
                {n});
        case Kind::translating:
            //: Options popup headline; %@ is the email's language.
            return OptionsTexts::format(
                "Translating from %@ in the background. The email updates when it's done.", {n});
        case Kind::baseLanguage:
            //: Options popup headline; %@ is the language emails are translated into.
            return OptionsTexts::format("Already in %@.", {b});
        case Kind::notSwitchedOn:
            //: Options popup headline; %@ is the email's language, set to When I ask.
            return OptionsTexts::format("%@ emails are translated when you ask.", {n});
        case Kind::neverLanguage:
            //: Options popup headline; %@ is the email's language, set to Never translate.
            return OptionsTexts::format("%@ is set to Never translate, so it's left as written.",
                                        {n});
        case Kind::lowConfidence:
            //: Options popup headline; %@ is the guessed language.
            return OptionsTexts::format(
                "Not sure about the language (looks like %@), so it wasn't translated.", {n});
        case Kind::otherLanguage:
            if (!translatable) {
                //: Options popup headline; %@ is the email's language, which the translation
                //: engine does not offer.
                return OptionsTexts::format(
                    "Looks like %@. Apple's translation can't translate it yet.", {n});
            }
            //: Options popup headline; %@ is the email's language.
            return OptionsTexts::format("Looks like %@, which isn't in your languages in Tolvane.",
                                        {n});
        case Kind::unsupported:
            //: Options popup headline; the first %@ is the email's language, the second the
            //: language emails are translated into.
            return OptionsTexts::format("Apple can't translate %@ into %@.", {n, b});
        case Kind::userNever:
            //: Options popup headline after the user chose not to translate this email.
            return OptionsTexts::localized("You chose not to translate this email.");
        case Kind::translationOff:
            //: Options popup headline when translation is off in the settings.
            return OptionsTexts::localized("Translation is switched off in Tolvane settings.");
        case Kind::noLanguage:
            //: Options popup headline when the language could not be detected.
            return OptionsTexts::localized("Couldn't detect the language.");
    }
    return std::nullopt;
}

std::string TranslationOptionsModel::nameOf(const std::optional<std::string>& code) const {
    //: Options popup: stands for the language's name when it is not known.
    if (!code) return OptionsTexts::localized("this language");
    return TranslationSettings::displayName(*code);
}

std::string TranslationOptionsModel::headline() const {
    if (changedHere_) {
        if (auto sentence = outcomeSentence()) return *sentence;
    }
    const std::optional<PlanReason> plan = planReason();
    const std::optional<std::string> detail = plan ? plan->language : std::nullopt;
    const std::string n =
        detail ? TranslationSettings::displayName(*detail)
               : detectedLanguageName().value_or(OptionsTexts::localized("this language"));
    const std::string b = baseLanguageName();
    if (plan && plan->is(Kind::translate)) {
        //: Options popup headline; the first %@ is the email's language, the second the language it
        //: was translated into.
        if (wasTranslated()) return OptionsTexts::format("Translated from %@ into %@.", {n, b});
        // With every pack of the way installed, a download would change nothing: the sentence
        // does not blame one.
        if (!downloadLanguage()) {
            //: Options popup headline when the translation failed although its language packs
            //: are installed; %@ is the email's language.
            return OptionsTexts::format("Couldn't translate from %@.", {n});
        }
        return couldNotTranslateSentence(n);
    }
    if (plan) {
        if (auto sentence = defaultsSentence(plan->kind)) return *sentence;
    }
    if (plan) {
        const bool translatable =
            !detail || TranslationSettings::translatableInto(*detail, settings_.baseLanguage);
        if (auto sentence = reasonSentence(plan->kind, n, b, translatable)) return *sentence;
    }
    //: Options popup headline with nothing more to say.
    if (messageKey_) return OptionsTexts::localized("Not translated.");
    //: Options popup headline when nothing is known about the email.
    return OptionsTexts::localized("No information about this email.");
}

std::optional<std::string> TranslationOptionsModel::outcomeSentence() const {
    auto code = effectiveLanguage();
    // A language that cannot be translated has no effective language, yet the sentence that
    // says so names it: the one set here, else the message's own.
    if (!code && !language_.empty()) code = language_;
    if (!code) {
        const std::optional<PlanReason> plan = planReason();
        code = plan && plan->language ? plan->language : summaryText("language");
    }
    const std::string n = nameOf(code);
    const std::string b = baseLanguageName();
    auto result = outcome().expectedResult();
    switch (result.kind) {
        case OptionsOutcome::Result::Kind::unchanged:
            return std::nullopt;
        case OptionsOutcome::Result::Kind::translated:
            // What will happen, not what was asked for: without its pack nothing is translated.
            if (downloadNeeded_) return couldNotTranslateSentence(n);
            if (savedChoice_ == Choice::automatic && savedSenderChoice_ == Choice::always) {
                return senderSentence(Choice::always);
            }
            return OptionsTexts::format("Translated from %@ into %@.", {n, b});
        case OptionsOutcome::Result::Kind::original:
            break;
    }
    if (savedChoice_ == Choice::automatic && savedSenderChoice_ == Choice::never) {
        return senderSentence(Choice::never);
    }
    // What the saved choices give is the defaults' only while the file still cannot be used.
    if (settingsProblem_) {
        if (auto sentence = defaultsSentence(result.reason.value_or(Kind::userNever)))
            return *sentence;
    }
    return reasonSentence(result.reason.value_or(Kind::userNever), n, b, true)
        .value_or(reasonSentence(Kind::userNever, n, b, true).value());
}

std::optional<std::string> TranslationOptionsModel::defaultsSentence(Kind kind) const {
    // A reason that names a setting is not the user's choice when the decode followed the
    // defaults.
    if (!recordFromDefaults_) return std::nullopt;
    if (kind != Kind::notSwitchedOn && kind != Kind::neverLanguage && kind != Kind::translationOff)
        return std::nullopt;
    //: Options popup headline when the email was left as written by the default settings, the
    //: settings file being unreadable.
    return OptionsTexts::localized(
        "Not translated: Tolvane's settings can't be read, so the defaults were used.");
}

bool TranslationOptionsModel::settingsGiveRecordReason() const {
    const std::optional<PlanReason> plan = planReason();
    if (!plan) return true;
    const auto modeIs = [&](LanguageMode mode) {
        return settings_.enabled && plan->language && settings_.mode(*plan->language) == mode;
    };
    switch (plan->kind) {
        case Kind::translationOff:
            return !settings_.enabled;
        case Kind::notSwitchedOn:
            return modeIs(LanguageMode::onRequest);
        case Kind::neverLanguage:
            return modeIs(LanguageMode::never);
        default:
            return true;
    }
}

std::string TranslationOptionsModel::couldNotTranslateSentence(const std::string& n) {
    //: Options popup headline; %@ is the email's language.
    return OptionsTexts::format(
        "Couldn't translate from %@. Its language pack may not be downloaded yet.", {n});
}

std::string TranslationOptionsModel::senderSentence(Choice rule) const {
    const std::string address = sender_.value_or(std::string());
    if (rule == Choice::always) {
        //: Options popup: saved note after a sender choice; %@ is the sender's address.
        return OptionsTexts::format("Emails from %@ will always be translated.", {address});
    }
    //: Options popup: saved note after a sender choice; %@ is the sender's address.
    return OptionsTexts::format("Emails from %@ won't be translated.", {address});
}

std::optional<std::string> TranslationOptionsModel::detailLine() const {
    auto download = downloadNeeded_;
    if (!download && !changedHere_ && downloadLanguage()) download = missingLanguage();
    if (download) {
        //: Options popup: %@ is a language that must be downloaded before translating.
        return OptionsTexts::format("%@ needs a one-time download first.",
                                    {TranslationSettings::displayName(*download)});
    }
    return detectedLine();
}

std::optional<std::string> TranslationOptionsModel::detectedLine() const {
    auto code = summaryText("language");
    auto score = summary_->find("score");
    if (!code || score == summary_->end() || !score->is_number()) return std::nullopt;
    if (!language_.empty()) {
        //: Options popup details: %@ is the language the user picked.
        return OptionsTexts::format("Language set by you: %@",
                                    {TranslationSettings::displayName(language_)});
    }
    const double percent = std::round(score->get<double>() * 100.0);
    // A score no decode writes (not finite, or beyond a 64-bit percentage) gets no line.
    if (!std::isfinite(percent) || std::fabs(percent) >= 9.2e18) return std::nullopt;
    //: Options popup details: %@ is the detected language, %lld how sure detection is in percent
    //: (followed by a percent sign).
    return OptionsTexts::format(
        "Detected: %@, %lld% sure",
        {TranslationSettings::displayName(*code), std::to_string(static_cast<long long>(percent))});
}

std::optional<std::string> TranslationOptionsModel::settingsNote() const {
    if (!settingsProblem_) return std::nullopt;
    if (settingsProblem_->readable()) {
        // The settings window learns of it only at a change of its own: the note gives the
        // reason and the remedy itself.
        const SettingsFileProblem& file = *settingsProblem_;
        if (auto note = settingsFileRefusalNote(file)) return note;
        if (file.outOfSpace()) {
            //: Options popup: note after a language choice could not be written to the settings
            //: file; the first %@ is the file's path, the second the system's reason (for
            //: example "No space left on device").
            return OptionsTexts::format(
                "Tolvane couldn't save this choice: %@ can't be written (%@). The file is kept "
                "as it is. Free some space on its disk, then choose again.",
                {file.file, file.reason});
        }
        //: Options popup: note after a language choice could not be written to the settings
        //: file; the first %@ is the file's path, the second the system's reason (for example
        //: "Permission denied").
        return OptionsTexts::format(
            "Tolvane couldn't save this choice: %@ can't be written (%@). The file is kept as "
            "it is. Give your user account write rights to the file and its folder, then "
            "choose again.",
            {file.file, file.reason});
    }
    //: Options popup: note under the header while the settings file can't be read; names the
    //: footer's "Tolvane Settings…" link.
    return OptionsTexts::localized(
        "Tolvane can't read its settings, so a choice for a language can't be saved. Tolvane "
        "Settings\u2026 says why.");
}

// --- Changes ---------------------------------------------------------------------------------

TranslationOptionsModel::ObserverId TranslationOptionsModel::observe(
    std::function<void()> observer) {
    const ObserverId id = nextObserver_++;
    observers_.emplace_back(id, std::move(observer));
    return id;
}

void TranslationOptionsModel::unobserve(ObserverId id) {
    std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

void TranslationOptionsModel::changed() {
    // A copy: an observer may stop observing (or another may start) while it is called.
    const auto observers = observers_;
    for (const auto& [id, observer] : observers) {
        if (observer) observer();
    }
}

void TranslationOptionsModel::setChoice(Choice value) {
    if (value == choice_) return;
    choice_ = value;
    changed();
    apply("Saved");
}

void TranslationOptionsModel::setSenderChoice(Choice value) {
    if (value == senderChoice_) return;
    senderChoice_ = value;
    changed();
    apply("Saved");
}

void TranslationOptionsModel::setLanguageChoice(LanguageMode value) {
    // While the stored mode is not known, a click on the mode the defaults give is a choice too.
    const bool asked = !languageChoiceKnown() && !batching_;
    if (value == languageChoice_ && !asked) return;
    languageChoice_ = value;
    languageAsked_ = asked;
    changed();
    apply("Saved");
}

void TranslationOptionsModel::setLanguage(const std::string& value) {
    if (value == language_) return;
    language_ = value;
    changed();
    const bool wasBatching = batching_;
    batching_ = true;
    auto code = effectiveLanguage();
    auto mode = code ? loadSettings().mode(*code) : LanguageMode::onRequest;
    setLanguageChoice(mode);
    savedLanguageChoice_ = mode;
    batching_ = wasBatching;
    apply("Saved");
}

void TranslationOptionsModel::apply(const std::string& note) {
    if (batching_ || !messageKey_) return;
    // A saved copy follows its field only once the write reached the file, so the prediction
    // shows what the message will really show and the next save tries the lost write again.
    bool reached = true;

    bool savedLanguageMode = false;
    auto code = effectiveLanguage();
    const bool asked = std::exchange(languageAsked_, false);
    if ((languageChoice_ != savedLanguageChoice_ || asked) && code) {
        // The mode is set on the record stored at the moment of the write, under the suite's
        // lock, so a change the application saved meanwhile is kept.
        std::optional<TranslationSettings> stored;
        Status written;
        if (services_.defaults) {
            const auto mode = languageChoice_;
            Result<TranslationSettings> result = TranslationSettings::update(
                *services_.defaults,
                [&](TranslationSettings& record) { record.setMode(mode, *code); },
                services_.postNotification ? services_.postNotification : Notify::post);
            if (result) {
                stored = std::move(*result);
            } else {
                written = result.status();
            }
        }
        if (stored) {
            savedLanguageChoice_ = languageChoice_;
            downloadNeeded_.reset();
            savedLanguageMode = true;
            settingsProblem_.reset();  // it reads and saves again
        } else {
            reached = false;
            if (services_.defaults)
                settingsProblem_ = SettingsFileProblem::of(*services_.defaults, written);
            // A file that cannot be read leaves the mode stored unknown: the row goes back to
            // showing none as made. One that reads keeps its mode, and the next save tries the
            // lost one again.
            if (settingsProblem_ && !settingsProblem_->readable())
                languageChoice_ = savedLanguageChoice_;
            if (settingsProblem_) {
                optionsPopupLogger().error(
                    "Could not save the language mode of %{public}s: %{public}s",
                    {*code, settingsProblem_->sentence()});
            } else {
                optionsPopupLogger().error("Could not save the language mode of %{public}s",
                                           {*code});
            }
        }
    }

    const Date now = services_.clock->now();
    if (senderChoice_ != savedSenderChoice_ && sender_ && services_.senders) {
        std::optional<TranslationOverride> rule;
        if (auto mode = modeOf(senderChoice_)) rule = TranslationOverride{mode, std::nullopt, now};
        if (services_.senders->set(rule, *sender_)) {
            savedSenderChoice_ = senderChoice_;
        } else {
            reached = false;
            optionsPopupLogger().error("Could not save the sender rule");
        }
    }

    if ((choice_ != savedChoice_ || language_ != savedLanguage_) && services_.emails) {
        TranslationOverride entry{
            modeOf(choice_),
            language_.empty() ? std::nullopt : std::optional<std::string>(language_), now};
        if (services_.emails->set(entry, *messageKey_)) {
            savedChoice_ = choice_;
            savedLanguage_ = language_;
        } else {
            reached = false;
            optionsPopupLogger().error("Could not save the choice for this email");
        }
    }

    changedHere_ = true;
    lastSaveReachedStore_ = reached;
    foreseePackCheck();

    if (services_.removeCacheEntry && services_.emails && services_.senders) {
        auto resolved = TranslationOverrides::resolve(*messageKey_, sender_, *services_.emails,
                                                      *services_.senders);
        auto fresh = loadSettings();
        std::string signature =
            services_.cacheSignature ? services_.cacheSignature(fresh, resolved) : std::string();
        services_.removeCacheEntry(summaryText("cacheKey").value_or(*messageKey_), signature);
    }
    if (services_.requestReload) services_.requestReload("options");

    // A choice that did not reach its file is not "Saved"; a translation that cannot happen yet
    // (its pack is missing) is not "Translated".
    std::string shown = reached ? note : std::string(couldNotSaveNote);
    if (reached && shown == "Translated" && !showsTranslated()) shown = "Saved";
    showSavedNote(shown);

    if (savedLanguageMode && languageChoice_ == LanguageMode::automatic) {
        if (auto language = effectiveLanguage()) {
            auto self = shared_from_this();
            MainQueue::queue()->async(
                [self, language = *language] { self->checkLanguageDownload(language); });
        }
    }
    changed();
}

void TranslationOptionsModel::toggleTranslation(const std::optional<std::string>& note) {
    const bool shown = showsTranslated();
    auto newChoice = choiceOf(outcome().emailModeFor(!shown));
    const std::optional<PlanReason> plan = planReason();
    batching_ = true;
    if (!shown && plan && plan->is(Kind::otherLanguage) && plan->language && language_.empty())
        setLanguage(*plan->language);
    setChoice(newChoice);
    batching_ = false;
    apply(note.value_or("Saved"));
}

void TranslationOptionsModel::showSavedNote(const std::string& text) {
    const int64_t token = ++noteToken_;
    savedNote_ = OptionsTexts::localized(text);
    changed();
    std::weak_ptr<TranslationOptionsModel> weak = weak_from_this();
    auto queue = MainQueue::queue();
    services_.clock->schedule(services_.clock->monotonicNow() + secondsToMonotonic(noteSeconds),
                              [weak, token, queue] {
                                  queue->async([weak, token] {
                                      auto model = weak.lock();
                                      if (!model || model->noteToken_ != token) return;
                                      model->savedNote_.reset();
                                      model->changed();
                                  });
                              });
}

TranslationOptionsModel::LanguageMode TranslationOptionsModel::storedLanguageMode() const {
    const auto code = effectiveLanguageFor(language_);
    return code ? settings_.mode(*code) : LanguageMode::onRequest;
}

void TranslationOptionsModel::watchSettingsFile() {
    if (watchingSettingsFile_ || !services_.defaults) return;
    watchingSettingsFile_ = true;
    const int64_t token = ++settingsWatchToken_;
    std::weak_ptr<TranslationOptionsModel> weak = weak_from_this();
    auto queue = MainQueue::queue();
    services_.clock->schedule(
        services_.clock->monotonicNow() + secondsToMonotonic(settingsCheckSeconds),
        [weak, token, queue] {
            queue->async([weak, token] {
                if (auto model = weak.lock()) model->checkSettingsFile(token);
            });
        });
}

void TranslationOptionsModel::checkSettingsFile(int64_t token) {
    if (token != settingsWatchToken_) return;
    watchingSettingsFile_ = false;
    watchSettingsFile();  // the next check, whatever this one finds
    const UserDefaults& defaults = *services_.defaults;
    const Status read = defaults.readStatus();
    if (!settingsProblem_) {
        // A file that read may stop reading while the popup is open (its rights taken away): the
        // modes are then no longer known, and the popup says so, as the settings window does
        // within its sync. The message itself was decoded while it read: its headline stays.
        if (read.ok()) return;
        settingsProblem_ = SettingsFileProblem::of(read, defaults.path().string());
        changed();
        return;
    }
    if (!settingsProblem_->readable()) {
        // A file that could not be read tells nothing of the modes until it reads again: then
        // they are the file's, and a choice can be saved once more.
        if (!read.ok()) {
            settingsProblem_ = SettingsFileProblem::of(read, defaults.path().string());
            return;
        }
        settings_ = loadSettings();
        settingsProblem_.reset();
        // The message on screen is still the one decoded under the defaults: its reason stands
        // where the file gives the same, and is otherwise told as the defaults' until the decode
        // under the file's settings (which the extension asks for) comes in, so the headline never
        // contradicts the mode now shown.
        recordFromDefaults_ = recordFromDefaults_ && !settingsGiveRecordReason();
        languageChoice_ = storedLanguageMode();
        savedLanguageChoice_ = languageChoice_;
        changed();
        return;
    }
    // A file that can no longer be read is told as such; the mode stored is then not known.
    std::optional<SettingsFileProblem> now =
        read.ok() ? SettingsFileProblem::of(defaults, defaults.writeStatus())
                  : SettingsFileProblem::of(read, defaults.path().string());
    if (now && now->readable() && now->reason == settingsProblem_->reason) return;
    // The row shows the mode stored, never the refused one, once the reason for it goes; the
    // remedy asks the user to choose again.
    languageChoice_ = savedLanguageChoice_;
    settingsProblem_ = std::move(now);
    changed();
}

void TranslationOptionsModel::foreseePackCheck() {
    // Whether the result the saved choices ask for can happen now: a translation whose language
    // pack is missing ends as "Couldn't translate", and the popup says so at once, with the
    // download that makes it possible, instead of promising a translation.
    if (!services_.installedNow) return;
    const auto language = effectiveLanguage();
    const bool wantsTranslation =
        outcome().expectedResult().kind == OptionsOutcome::Result::Kind::translated;
    if (!language || !wantsTranslation) {
        downloadNeeded_.reset();
        return;
    }
    if (!TranslationSettings::translatableInto(*language, settings_.baseLanguage)) return;
    if (routeInstalledNow(*language)) {
        downloadNeeded_.reset();
    } else {
        downloadNeeded_ = *language;
    }
}

void TranslationOptionsModel::checkLanguageDownload(const std::string& code) {
    auto translatable = TranslationSettings::translatableCode(code);
    if (!translatable || !services_.checkInstalled) return;
    auto self = shared_from_this();
    services_.checkInstalled(*translatable,
                             TranslationSettings::normalizedLanguage(settings_.baseLanguage),
                             [self, code](bool installed) {
                                 if (installed) return;
                                 if (self->languageChoice_ != LanguageMode::automatic) return;
                                 self->downloadNeeded_ = code;
                                 self->changed();
                             });
}

bool TranslationOptionsModel::copyDiagnostics() {
    return services_.copyText && services_.copyText(detailsText_);
}

}  // namespace tolvane
