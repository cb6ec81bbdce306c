/*
 * Stands in for the onboarding model when screens are tested. Screens read plain public values
 * through the flow interface, and their requests are appended to a list of texts that the test
 * checks. A few setters also change the values and announce it, so a screen can react to its own
 * click; the other requests are only recorded. The language downloads are a real object with an
 * availability check that does not answer.
 */
#pragma once

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/onboarding/onboarding_flow.h"
#include "app/settings/language_downloads.h"
#include "platform/foundation/clock.h"

namespace tolvane::test_support {

// An onboarding flow whose values the test sets and whose calls it reads, so the screens can be
// checked without the mail client, the shared suite or the model's timers. Call `publish()` after
// changing values, as the model does.
class ScriptedFlow final : public OnboardingFlow {
  public:
    // The check drops its answer callback, so no pack status arrives unless a test brings one
    // about through downloads().
    explicit ScriptedFlow(std::shared_ptr<Clock> clock) {
        LanguageDownloads::Services services;
        services.clock = std::move(clock);
        services.checkAvailability = [](const std::string&, const std::string&,
                                        LanguageDownloads::AvailabilityAnswer) {};
        downloads_ = std::make_unique<LanguageDownloads>(std::move(services));
    }

    // Values.
    OnboardingState stateValue;
    std::vector<std::string> suggested;
    std::vector<std::string> candidates;
    std::vector<std::string> selectedValue;
    std::set<std::string> whenAskedValue;
    bool notify = true;
    MailSetupContent::Watch watch;
    bool workedValue = false;
    std::optional<std::string> workedLanguageValue;
    std::optional<Date> sampleOpenedAtValue;
    bool sampleSlowValue = false;
    std::optional<std::string> ready;
    std::optional<std::string> pending;

    // Calls, in order, as text ("advance languages", "toggle fr", ...).
    std::vector<std::string> calls;
    // Held so that the test decides when the confirmation ends and with what status. It is empty
    // until confirmLanguages() runs, and a second confirmation replaces it.
    std::function<void(const ::tolvane::Status&)>
        pendingConfirmation;  // the last confirmation's completion

    void publish() { emit changed(); }

    const OnboardingState& state() const override { return stateValue; }
    LanguageDownloads& downloads() override { return *downloads_; }
    // Records the target but leaves stateValue alone; a test that wants the next step sets it
    // itself.
    void advance(Step target) override {
        calls.push_back(std::string("advance ") + OnboardingState::rawValue(target));
    }
    void finish(bool skipped) override {
        // The text for false is "finish later", so that is what a test has to look for.
        calls.push_back(skipped ? "finish skipped" : "finish later");
    }
    void backToWelcome() override { calls.push_back("back"); }
    std::vector<std::string> suggestions(const std::string&) const override { return suggested; }
    void prepare(const TranslationSettings&) override { calls.push_back("prepare"); }
    std::vector<std::string> candidateCodes(const std::string&) const override {
        return candidates;
    }
    std::vector<std::string> selected() const override { return selectedValue; }
    std::set<std::string> whenAsked() const override { return whenAskedValue; }
    void setWhenAsked(const std::string& code, bool on) override {
        // Switching the mode off is recorded as "always", for example "always fr", not as a
        // negated "whenAsked".
        calls.push_back((on ? "whenAsked " : "always ") + code);
        if (on) {
            whenAskedValue.insert(code);
        } else {
            whenAskedValue.erase(code);
        }
        publish();
    }
    bool notifyWhenReady() const override { return notify; }
    void setNotifyWhenReady(bool on) override {
        calls.push_back(on ? "notify on" : "notify off");
        notify = on;
        publish();
    }
    // Keeps the order of picking: with es and fr selected, toggling es leaves fr, and toggling it
    // again gives fr, es.
    void toggle(const std::string& code) override {
        calls.push_back("toggle " + code);
        auto it = std::find(selectedValue.begin(), selectedValue.end(), code);
        if (it != selectedValue.end()) {
            selectedValue.erase(it);
        } else {
            selectedValue.push_back(code);
        }
        publish();
    }
    void addExtra(const std::string& code) override { calls.push_back("addExtra " + code); }
    // Worked out from the selection and the real download statuses, not set by the test: a
    // selected language counts until its status is ready, so with no answers given the whole
    // selection is normally pending.
    std::vector<std::string> pendingDownloads() const override {
        std::vector<std::string> result;
        for (const auto& code : selectedValue) {
            if (downloads_->status(code) != LanguageDownloads::Status::ready) {
                result.push_back(code);
            }
        }
        return result;
    }
    void confirmLanguages(TranslationSettingsStore&,
                          std::function<void(const ::tolvane::Status&)> done) override {
        calls.push_back("confirm");
        // Nothing is saved and done is not called here; a screen stays in its waiting state until
        // the test calls pendingConfirmation.
        pendingConfirmation = std::move(done);
    }
    MailSetupContent::Watch mailWatch() const override { return watch; }
    void startPolling() override { calls.push_back("startPolling"); }
    void openMail() override { calls.push_back("openMail"); }
    void restartMail() override { calls.push_back("restartMail"); }
    bool worked() const override { return workedValue; }
    std::optional<std::string> workedLanguage() const override { return workedLanguageValue; }
    std::optional<Date> sampleOpenedAt() const override { return sampleOpenedAtValue; }
    bool sampleSlow() const override { return sampleSlowValue; }
    std::optional<std::string> readySampleLanguage() const override { return ready; }
    std::optional<std::string> pendingRequestedLanguage() const override { return pending; }
    void enterProof(Date) override { calls.push_back("enterProof"); }
    void openSample(const std::string& code) override { calls.push_back("openSample " + code); }

    // Compares whole entries, so "toggle fr" matches but "toggle" alone does not. For order or
    // repeats, read calls itself.
    bool called(const std::string& call) const {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

  private:
    // Made in the constructor body, once its services are filled in. downloads() hands out a
    // reference to it, valid as long as this flow lives.
    std::unique_ptr<LanguageDownloads> downloads_;
};

}  // namespace tolvane::test_support
