/*
 * Passes the screens' calls on to one shared model and keeps no flow state of its own. Reads
 * return what the model holds at that moment, and the model's change signal is relayed, so a
 * screen rereads after each `changed()`. Two reads do more than forward: suggestions come from the
 * language system given to this object, and the mail status is assembled from the model's separate
 * values. The model is held by reference and has to outlive the calls made here.
 */
#include "app/onboarding/onboarding_model_flow.h"

#include "app/onboarding/onboarding_model.h"
#include "app/setup/language_downloads.h"

namespace tolvane {

OnboardingModelFlow::OnboardingModelFlow(
    OnboardingModel& model, std::shared_ptr<const LanguageSuggestions::System> suggestionSystem,
    QObject* parent)
    : OnboardingFlow(parent), model_(model), suggestionSystem_(std::move(suggestionSystem)) {
    // Signal is joined to signal, so no slot is needed, and Qt drops the connection when either
    // object is destroyed. The model's isActiveChanged() is not relayed.
    connect(&model_, &OnboardingModel::changed, this, &OnboardingFlow::changed);
}

OnboardingModelFlow::~OnboardingModelFlow() = default;

const OnboardingState& OnboardingModelFlow::state() const {
    return model_.state();
}
// Hands out the model's own tracker, so whatever a screen does with it affects the shared flow.
LanguageDownloads& OnboardingModelFlow::downloads() {
    return model_.downloads();
}
// The model does more than change the step: done also stops polling and closes the panel, and
// proof enters the proof step with the current time.
void OnboardingModelFlow::advance(Step target) {
    model_.advance(target);
}
void OnboardingModelFlow::finish(bool skipped) {
    model_.finish(skipped);
}
void OnboardingModelFlow::backToWelcome() {
    model_.backToWelcome();
}
// Does not ask the model. A null system selects the overload that takes none.
std::vector<std::string> OnboardingModelFlow::suggestions(const std::string& base) const {
    return suggestionSystem_ ? LanguageSuggestions::suggest(base, *suggestionSystem_)
                             : LanguageSuggestions::suggest(base);
}
void OnboardingModelFlow::prepare(const TranslationSettings& settings) {
    model_.prepare(settings);
}
std::vector<std::string> OnboardingModelFlow::candidateCodes(const std::string& base) const {
    return model_.candidateCodes(base);
}
// Filtered by the base last prepared, so prepare() should come before this is read.
std::vector<std::string> OnboardingModelFlow::selected() const {
    return model_.selected();
}
std::set<std::string> OnboardingModelFlow::whenAsked() const {
    return model_.whenAsked();
}
void OnboardingModelFlow::setWhenAsked(const std::string& code, bool whenAsked) {
    model_.setWhenAsked(code, whenAsked);
}
bool OnboardingModelFlow::notifyWhenReady() const {
    return model_.notifyWhenReady();
}
void OnboardingModelFlow::setNotifyWhenReady(bool notify) {
    model_.setNotifyWhenReady(notify);
}
void OnboardingModelFlow::toggle(const std::string& code) {
    model_.toggle(code);
}
void OnboardingModelFlow::addExtra(const std::string& code) {
    model_.addExtra(code);
}
std::vector<std::string> OnboardingModelFlow::pendingDownloads() const {
    return model_.pendingDownloads();
}
void OnboardingModelFlow::confirmLanguages(TranslationSettingsStore& store,
                                           std::function<void()> done) {
    // The model confirms at once; only the permission question may answer later.
    model_.confirmLanguages(store);
    if (done) done();
}
// A snapshot of the values from the model's last refresh; it does not ask anew whether the mail
// client is running. A screen has to fetch it again after a change.
MailSetupContent::Watch OnboardingModelFlow::mailWatch() const {
    MailSetupContent::Watch watch;
    watch.mailIsRunning = model_.mailIsRunning();
    watch.connected = model_.connected();
    switch (model_.mailHint()) {
        case OnboardingModel::MailHint::none:
            watch.hint = MailSetupContent::Hint::none;
            break;
        case OnboardingModel::MailHint::clickEmail:
            watch.hint = MailSetupContent::Hint::clickEmail;
            break;
        case OnboardingModel::MailHint::restartMail:
            watch.hint = MailSetupContent::Hint::restartMail;
            break;
    }
    watch.restartingMail = model_.restartingMail();
    watch.restartNeedsUser = model_.restartNeedsUser();
    return watch;
}
void OnboardingModelFlow::startPolling() {
    model_.startPolling();
}
// Also starts the model's polling, so a screen need not call startPolling() after it.
void OnboardingModelFlow::openMail() {
    model_.openMail();
}
void OnboardingModelFlow::restartMail() {
    model_.restartMail();
}
bool OnboardingModelFlow::worked() const {
    return model_.worked();
}
std::optional<std::string> OnboardingModelFlow::workedLanguage() const {
    return model_.workedLanguage();
}
std::optional<Date> OnboardingModelFlow::sampleOpenedAt() const {
    return model_.sampleOpenedAt();
}
bool OnboardingModelFlow::sampleSlow() const {
    return model_.sampleSlow();
}
std::optional<std::string> OnboardingModelFlow::readySampleLanguage() const {
    return model_.readySampleLanguage();
}
std::optional<std::string> OnboardingModelFlow::pendingRequestedLanguage() const {
    return model_.pendingRequestedLanguage();
}
// The caller supplies the date here, whereas the model's advance() to proof uses its own clock.
void OnboardingModelFlow::enterProof(Date now) {
    model_.enterProof(now);
}
void OnboardingModelFlow::openSample(const std::string& code) {
    model_.openSample(code);
}

}  // namespace tolvane
