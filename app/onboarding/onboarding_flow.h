#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/onboarding/mail_setup_content.h"
#include "app/onboarding/onboarding_state.h"
#include "platform/foundation/date.h"
#include "platform/foundation/result.h"

namespace tolvane {

class LanguageDownloads;
class TranslationSettingsStore;
struct TranslationSettings;

// Where onboarding's downloads are asked for: the "source" of their usage events.
inline constexpr const char* onboardingDownloadOrigin = "onboarding";

// What the onboarding screens read and call of the onboarding model, one call per action. The
// application's `OnboardingModel` implements it; view tests give a scripted one. `changed()` is
// emitted whenever anything here may read differently.
class OnboardingFlow : public QObject {
    Q_OBJECT

  public:
    using Step = OnboardingState::Step;

    using QObject::QObject;
    ~OnboardingFlow() override = default;

    virtual const OnboardingState& state() const = 0;
    virtual LanguageDownloads& downloads() = 0;

    // The flow.
    virtual void advance(Step target) = 0;
    virtual void finish(bool skipped) = 0;
    virtual void backToWelcome() = 0;

    // Welcome and languages.
    virtual std::vector<std::string> suggestions(const std::string& base) const = 0;
    virtual void prepare(const TranslationSettings& settings) = 0;
    virtual std::vector<std::string> candidateCodes(const std::string& base) const = 0;
    virtual std::vector<std::string> selected() const = 0;
    virtual std::set<std::string> whenAsked() const = 0;
    virtual void setWhenAsked(const std::string& code, bool whenAsked) = 0;
    virtual bool notifyWhenReady() const = 0;
    virtual void setNotifyWhenReady(bool notify) = 0;
    virtual void toggle(const std::string& code) = 0;
    virtual void addExtra(const std::string& code) = 0;
    virtual std::vector<std::string> pendingDownloads() const = 0;
    // `done` runs once the confirmation has been handled, with success after the flow moved on,
    // or with why the languages were not saved (the flow then stays on the step).
    virtual void confirmLanguages(TranslationSettingsStore& store,
                                  std::function<void(const ::tolvane::Status& saved)> done) = 0;

    // The mail watch.
    virtual MailSetupContent::Watch mailWatch() const = 0;
    virtual void startPolling() = 0;
    virtual void openMail() = 0;
    virtual void restartMail() = 0;

    // The proof.
    virtual bool worked() const = 0;
    virtual std::optional<std::string> workedLanguage() const = 0;
    virtual std::optional<Date> sampleOpenedAt() const = 0;
    virtual bool sampleSlow() const = 0;
    virtual std::optional<std::string> readySampleLanguage() const = 0;
    virtual std::optional<std::string> pendingRequestedLanguage() const = 0;
    virtual void enterProof(Date now) = 0;
    virtual void openSample(const std::string& code) = 0;

  signals:
    void changed();
};

}  // namespace tolvane
