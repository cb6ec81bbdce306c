/*
 * Declares the adapter that lets screens written against the flow interface work with a model
 * owned elsewhere. Calls go in through the overrides and changes come back through the inherited
 * signal, so several such adapters could share one model and show the same state.
 */
#pragma once

#include <memory>

#include "app/onboarding/language_suggestions.h"
#include "app/onboarding/onboarding_flow.h"

namespace tolvane {

// A forward declaration is enough, as only a reference is held here; the source file includes the
// full type.
class OnboardingModel;

// The onboarding screens' view of the application's one `OnboardingModel`: every read and action
// forwards to it, and each change it publishes is passed on as `changed()`.
class OnboardingModelFlow final : public OnboardingFlow {
    Q_OBJECT

  public:
    // `suggestionSystem` null: the real locale and keyboard layouts (as the model's).
    OnboardingModelFlow(OnboardingModel& model,
                        std::shared_ptr<const LanguageSuggestions::System> suggestionSystem,
                        QObject* parent = nullptr);
    ~OnboardingModelFlow() override;

    // The reference points into the model, so its content changes as the flow moves; copy it to
    // compare old with new.
    const OnboardingState& state() const override;
    LanguageDownloads& downloads() override;
    void advance(Step target) override;
    void finish(bool skipped) override;
    void backToWelcome() override;
    std::vector<std::string> suggestions(const std::string& base) const override;
    void prepare(const TranslationSettings& settings) override;
    std::vector<std::string> candidateCodes(const std::string& base) const override;
    std::vector<std::string> selected() const override;
    std::set<std::string> whenAsked() const override;
    void setWhenAsked(const std::string& code, bool whenAsked) override;
    bool notifyWhenReady() const override;
    void setNotifyWhenReady(bool notify) override;
    void toggle(const std::string& code) override;
    void addExtra(const std::string& code) override;
    std::vector<std::string> pendingDownloads() const override;
    void confirmLanguages(TranslationSettingsStore& store, std::function<void()> done) override;
    MailSetupContent::Watch mailWatch() const override;
    void startPolling() override;
    void openMail() override;
    void restartMail() override;
    bool worked() const override;
    std::optional<std::string> workedLanguage() const override;
    std::optional<Date> sampleOpenedAt() const override;
    bool sampleSlow() const override;
    std::optional<std::string> readySampleLanguage() const override;
    std::optional<std::string> pendingRequestedLanguage() const override;
    void enterProof(Date now) override;
    void openSample(const std::string& code) override;

  private:
    // Not owned: the model must live longer than this object.
    OnboardingModel& model_;
    // Used by suggestions() alone. candidateCodes() takes its suggestions from the model's system,
    // so both should be given the same one for the two lists to agree.
    std::shared_ptr<const LanguageSuggestions::System> suggestionSystem_;
};

}  // namespace tolvane
