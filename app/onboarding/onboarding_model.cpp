/*
 * Drives the first-run steps from saved progress and the shared status record, and turns user
 * actions and a one-second poll into published values and reported events. State changes are made
 * on a copy and then published, so observers are told once the new value is in place. The download
 * tracker also holds the base language being set up, which makes prepare() the call that lets
 * selected() and pendingDownloads() answer for the right base. While polling runs, each tick
 * rereads the status record, works out whether the mail client is connected and picks a hint.
 * Everything that may come back later passes through the main queue and a liveness check.
 */
#include "app/onboarding/onboarding_model.h"

#include <algorithm>

#include "app/settings/translation_settings_store.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/required.h"
#include "shared/translation_availability.h"

namespace tolvane {

namespace {

PropertyValue::Array stringArray(const std::vector<std::string>& codes) {
    PropertyValue::Array array;
    for (const auto& code : codes) array.emplace_back(code);
    return array;
}

bool contains(const std::vector<std::string>& codes, const std::string& code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
}

}  // namespace

// The order here matters: the default stores are filled in before anything is loaded from them,
// and the tracker exists before the saved languages are handed to it. When the flow is not active,
// neither the saved downloads nor the step is reported or followed.
OnboardingModel::OnboardingModel(Services services, QObject* parent)
    : OnboardingFlow(parent),
      services_(std::move(services)),
      clock_(required(services_.clock, "OnboardingModel::Services::clock")) {
    if (!services_.defaults) services_.defaults = UserDefaults::standard();
    if (!services_.shared) services_.shared = TranslationSettings::sharedDefaults();
    if (!services_.checkAvailability) {
        // Stands in for the availability check when none was handed in, passing the main queue
        // along with the question.
        services_.checkAvailability = [](const std::string& source, const std::string& target,
                                         LanguageDownloads::AvailabilityAnswer answer) {
            TranslationAvailability::status(source, target, {},
                                            TranslationAvailability::defaultStatusProvider(),
                                            MainQueue::queue(), std::move(answer));
        };
    }

    extensionStatus_ = loadStatus();
    downloads_ = std::make_unique<LanguageDownloads>(
        LanguageDownloads::Services{clock_, services_.checkAvailability, services_.track});

    state_ = OnboardingState::load(*services_.defaults);
    isActive_ = OnboardingState::shouldShow(state_, loadStatus(), loadSettings(),
                                            *services_.defaults, clock_->now());

    // Set before track() below, so the handler is in place when the first language is reported
    // ready. The notification switch is read when a language becomes ready, so turning it off
    // later still counts.
    downloads_->onReady = liveness_.guard([this](const std::string& code) {
        if (notifyWhenReady_ && services_.notifyReady)
            services_.notifyReady(code, downloads_->targetLanguage());
    });

    if (isActive_ && !state_.requestedLanguages.empty())
        downloads_->track(state_.requestedLanguages, loadSettings().baseLanguage);
    if (isActive_) {
        // "resumed" is true when the loaded state already had a start date, which tells a
        // continued flow from a first showing.
        track("onboarding_step", {{"step", OnboardingState::rawValue(state_.step)},
                                  {"resumed", state_.startedAt.has_value()}});
    }
}

// Liveness ends first, so work already waiting on the main queue finds the model gone; then the
// timer and the activation registration are ended.
OnboardingModel::~OnboardingModel() {
    liveness_.end();
    stopPolling();
}

// MARK: Services and publishing

void OnboardingModel::track(const std::string& event,
                            const PropertyValue::Dictionary& properties) const {
    if (services_.track) services_.track(event, properties);
}

TranslationSettings OnboardingModel::loadSettings() const {
    return TranslationSettings::load(*services_.shared);
}

ExtensionStatus OnboardingModel::loadStatus() const {
    return ExtensionStatus::load(*services_.shared);
}

const LanguageSuggestions::System& OnboardingModel::suggestionSystem() const {
    if (services_.suggestionSystem) return *services_.suggestionSystem;
    return LanguageSuggestions::systemDefault();
}

// The value is stored before either signal, so a listener reading isActive() sees the new one.
// Setting the same value again emits nothing.
void OnboardingModel::setActive(bool active) {
    if (active == isActive_) return;
    isActive_ = active;
    emit changed();
    emit isActiveChanged(active);
}

void OnboardingModel::setState(OnboardingState state) {
    publish(state_, std::move(state));
}

void OnboardingModel::saveState() {
    state_.save(*services_.defaults);
}

void OnboardingModel::setWhenAsked(const std::string& code, bool whenAsked) {
    std::set<std::string> next = whenAsked_;
    if (whenAsked) {
        next.insert(code);
    } else {
        next.erase(code);
    }
    publish(whenAsked_, std::move(next));
}

void OnboardingModel::setNotifyWhenReady(bool notify) {
    publish(notifyWhenReady_, notify);
}

// MARK: Flow

void OnboardingModel::advance(Step target) {
    // Read before the state moves, because reaching done may itself complete it. This way a flow
    // that was already completed does not report its completion twice.
    const bool wasCompleted = state_.isCompleted();
    OnboardingState next = state_;
    // The state is given the store here, unlike the methods that assign `step` directly and then
    // call saveState().
    next.advance(target, clock_->now(), *services_.defaults);
    setState(std::move(next));
    track("onboarding_step", {{"step", OnboardingState::rawValue(target)}});
    if (target == Step::done && !wasCompleted) {
        track("onboarding_completed", {{"proof_worked", worked_}, {"mail_connected", connected_}});
    }
    if (target == Step::done) {
        stopPolling();
        closePanelIfShown();
    } else if (target == Step::proof) {
        enterProof(clock_->now());
    }
}

// Ends the flow from whichever step it is at. The event is sent before the state moves, so it
// names the step the user left, not done. A completed flow standing at done sends no event; a
// completed one standing at another step does, but its state is then left as it is.
void OnboardingModel::finish(bool skipped) {
    if (!(state_.isCompleted() && state_.step == Step::done)) {
        track(skipped ? "onboarding_skipped" : "onboarding_finished_later",
              {{"step", OnboardingState::rawValue(state_.step)},
               {"mail_connected", connected_},
               {"proof_worked", worked_}});
    }
    if (!state_.isCompleted()) {
        OnboardingState next = state_;
        next.advance(Step::done, clock_->now(), *services_.defaults);
        setState(std::move(next));
    }
    stopPolling();
    closePanelIfShown();
    setActive(false);
}

// Assigns the step directly instead of advancing, then shows the flow again. `connected_` is
// cleared so the next refresh judges the connection anew: a sighting within the last 600 seconds
// sets it again at once. It becomes active last, so listeners of isActiveChanged() already find
// the mail step.
void OnboardingModel::reopenMailStep() {
    OnboardingState next = state_;
    next.step = Step::mail;
    setState(std::move(next));
    saveState();
    track("onboarding_step", {{"step", "mail"}, {"reopened", true}});
    publish(connected_, false);
    setActive(true);
}

void OnboardingModel::backToWelcome() {
    OnboardingState next = state_;
    next.step = Step::welcome;
    setState(std::move(next));
    saveState();
    track("onboarding_step", {{"step", "welcome"}, {"back", true}});
}

// MARK: Languages step

std::vector<std::string> OnboardingModel::suggestions(const std::string& base) const {
    return LanguageSuggestions::suggest(base, suggestionSystem());
}

std::vector<std::string> OnboardingModel::selected() const {
    // The base comes from the tracker, not from the stored settings, so the answer follows the
    // base last given to prepare(). With de and fr ticked and fr as the base, only de is returned,
    // provided it is offered; fr stays in `selected_`.
    const std::string base = downloads_->targetLanguage();
    const std::string normalizedBase = TranslationSettings::normalizedLanguage(base);
    const std::vector<std::string> offered = TranslationSettings::offeredLanguages(base);
    std::vector<std::string> result;
    for (const auto& code : selected_) {
        if (code != normalizedBase && contains(offered, code)) result.push_back(code);
    }
    return result;
}

void OnboardingModel::prepare(const TranslationSettings& settings) {
    // Compared before track() below hands the tracker the new base; afterwards the two would no
    // longer differ.
    const bool baseChanged = downloads_->targetLanguage() != settings.baseLanguage;
    // Existing ticks survive a change of base. Only an empty list is filled, from the active
    // languages or, when there are none, from the suggestions, and the on-request marks are
    // replaced along with it.
    if (selected_.empty()) {
        std::vector<std::string> active = settings.activeLanguages();
        publish(selected_, active.empty() ? LanguageSuggestions::suggest(settings.baseLanguage,
                                                                         suggestionSystem())
                                          : std::move(active));
        const auto& onRequest = settings.onRequestLanguages;
        publish(whenAsked_, onRequest ? std::set<std::string>(onRequest->begin(), onRequest->end())
                                      : std::set<std::string>{});
    }
    downloads_->track(candidateCodes(settings.baseLanguage), settings.baseLanguage);
    // What selected() gives follows the base.
    if (baseChanged) emit changed();
}

// Builds the list in order of priority: ticked, suggested, default and then added languages. The
// first occurrence keeps its place, so with fr ticked and fr, de suggested the list starts fr, de,
// if both are offered and neither is the base.
std::vector<std::string> OnboardingModel::candidateCodes(const std::string& base) const {
    const std::string normalizedBase = TranslationSettings::normalizedLanguage(base);
    // Only what reaches the base is offered: the rest could never be downloaded.
    const std::vector<std::string> offered = TranslationSettings::offeredLanguages(base);
    std::vector<std::string> result;
    auto take = [&](const std::vector<std::string>& codes) {
        for (const auto& code : codes) {
            if (code == normalizedBase || contains(result, code)) continue;
            if (!contains(offered, code)) continue;
            result.push_back(code);
        }
    };
    take(selected_);
    take(LanguageSuggestions::suggest(base, suggestionSystem()));
    take(TranslationSettings::defaultDetectLanguages());
    take(extraChoices_);
    return result;
}

// Ticking again puts the language at the end, so order reflects the latest tick. Its on-request
// mark in `whenAsked_` is not touched.
void OnboardingModel::toggle(const std::string& code) {
    std::vector<std::string> next = selected_;
    auto it = std::find(next.begin(), next.end(), code);
    if (it != next.end()) {
        next.erase(it);
    } else {
        next.push_back(code);
    }
    publish(selected_, std::move(next));
}

// The language is remembered apart from its tick, so candidateCodes() can still list it after it
// is unticked. Adding it twice leaves one entry in each list but asks the tracker again.
void OnboardingModel::addExtra(const std::string& code) {
    if (!contains(extraChoices_, code)) {
        std::vector<std::string> next = extraChoices_;
        next.push_back(code);
        publish(extraChoices_, std::move(next));
    }
    if (!contains(selected_, code)) {
        std::vector<std::string> next = selected_;
        next.push_back(code);
        publish(selected_, std::move(next));
    }
    downloads_->track({code}, downloads_->targetLanguage());
}

std::vector<std::string> OnboardingModel::pendingDownloads() const {
    std::vector<std::string> pending;
    for (const auto& code : selected()) {
        // A language the tracker has no status for yet counts as pending, just like one that is
        // not ready.
        auto status = downloads_->status(code);
        if (!status || *status != LanguageDownloads::Status::ready) pending.push_back(code);
    }
    return pending;
}

::tolvane::Status OnboardingModel::confirmLanguages(TranslationSettingsStore& store) {
    // Both choices are copied up front, so the save, the record and the event all describe the
    // same selection.
    const std::vector<std::string> codes = selected();
    const std::set<std::string> asked = whenAsked_;
    ::tolvane::Status saved = store.update(
        [&](TranslationSettings& settings) {
            for (const auto& code : codes) {
                settings.setMode(asked.contains(code)
                                     ? TranslationSettings::LanguageMode::onRequest
                                     : TranslationSettings::LanguageMode::automatic,
                                 code);
            }
        },
        /*track=*/false);
    if (!saved.ok()) {
        // Nothing is asked for or recorded as chosen: the languages were not kept (the store
        // logged why).
        return saved;
    }

    OnboardingState next = state_;
    // The constructor reads this list to follow the same downloads again after a relaunch.
    next.requestedLanguages = codes;
    setState(std::move(next));
    saveState();

    // Counted before the request below, so "to_download" tells what was still lacking when the
    // user confirmed.
    const std::vector<std::string> pending = pendingDownloads();
    const std::string target = store.settings().baseLanguage;
    // Counts marks only among the confirmed languages: with de, fr, it chosen and it, es marked,
    // the result is 1, since es is not chosen.
    const int64_t whenAskedCount =
        std::count_if(codes.begin(), codes.end(), [&](const auto& c) { return asked.contains(c); });
    track("onboarding_languages_chosen", {{"languages", stringArray(codes)},
                                          {"count", static_cast<int64_t>(codes.size())},
                                          {"when_asked", whenAskedCount},
                                          {"to_download", static_cast<int64_t>(pending.size())},
                                          {"target", target},
                                          {"notify", notifyWhenReady_}});

    // The question is asked only if there is a download to wait for. A refusal turns the
    // notification switch off, possibly after the flow has moved on to the mail step.
    if (notifyWhenReady_ && !pending.empty() && services_.requestNotificationAuthorization) {
        services_.requestNotificationAuthorization([this, alive = liveness_.token()](bool granted) {
            MainQueue::queue()->async([this, alive, granted] {
                if (alive) setNotifyWhenReady(granted);
            });
        });
    }

    downloads_->track(codes, target);
    downloads_->request(codes, onboardingDownloadOrigin);
    advance(Step::mail);
    return {};
}

// `done` runs before this returns, on success and on a refused save alike, and may be null.
void OnboardingModel::confirmLanguages(TranslationSettingsStore& store,
                                       std::function<void(const ::tolvane::Status& saved)> done) {
    const ::tolvane::Status saved = confirmLanguages(store);
    if (done) done(saved);
}

// MARK: Mail connection

bool OnboardingModel::isMailRunning() const {
    return services_.isMailRunning && services_.isMailRunning();
}

QWidget* OnboardingModel::mainWindow() const {
    return services_.mainWindow ? services_.mainWindow() : nullptr;
}

// Translates the model's values into the screen's own type. The switch has no default, so a
// compiler can warn when a new hint is not mapped.
MailSetupContent::Watch OnboardingModel::mailWatch() const {
    MailSetupContent::Watch watch;
    watch.mailIsRunning = mailIsRunning_;
    watch.connected = connected_;
    switch (mailHint_) {
        case MailHint::none:
            watch.hint = MailSetupContent::Hint::none;
            break;
        case MailHint::clickEmail:
            watch.hint = MailSetupContent::Hint::clickEmail;
            break;
        case MailHint::restartMail:
            watch.hint = MailSetupContent::Hint::restartMail;
            break;
    }
    watch.restartingMail = restartingMail_;
    watch.restartNeedsUser = restartNeedsUser_;
    return watch;
}

// Refreshes at once instead of waiting a second for the first tick. Repeated calls add neither a
// second timer nor a second registration.
void OnboardingModel::startPolling() {
    refreshMailStatus(clock_->now());
    if (!statusTimer_) scheduleTick();
    if (!activationObserver_ && services_.observeMailActivation) {
        auto show = liveness_.guard([this] { showPanelIfWaiting(); });
        activationObserver_ =
            services_.observeMailActivation([show] { MainQueue::queue()->async(show); });
        // An empty answer is replaced by a function that does nothing, so the next call sees a
        // registration and does not ask again.
        if (!activationObserver_) activationObserver_ = [] {};
    }
}

void OnboardingModel::scheduleTick() {
    // Cancelling the timer cannot recall a tick already waiting on the main queue; this number
    // can. If it was 4 when scheduled and stopPolling() has made it 5, the tick returns without
    // doing anything.
    const uint64_t generation = pollGeneration_;
    auto tick = liveness_.guard([this, generation] {
        // Stopped meanwhile (and perhaps started again, with a timer of its own).
        if (generation != pollGeneration_) return;
        // The next tick is scheduled before the refresh, because observers of the refresh may stop
        // the polling. Done the other way round, a new timer would start after the stop.
        scheduleTick();
        refreshMailStatus(clock_->now());
    });
    statusTimer_ = clock_->schedule(clock_->monotonicNow() + secondsToMonotonic(refreshInterval),
                                    [tick] { MainQueue::queue()->async(tick); });
}

// Runs when the mail client comes to the front. It brings the panel back only during an active,
// unconnected mail step, and does not show it twice.
void OnboardingModel::showPanelIfWaiting() {
    if (!isActive_ || state_.step != Step::mail || connected_) return;
    if (!services_.panel.show) return;
    if (services_.panel.isShown && services_.panel.isShown()) return;
    services_.panel.show(mainWindow());
}

void OnboardingModel::closePanelIfShown() {
    if (services_.panel.isShown && services_.panel.isShown() && services_.panel.close)
        services_.panel.close();
}

// The order counts: the connection is settled first, then the proof is checked, then the hint is
// chosen from the result.
void OnboardingModel::refreshMailStatus(Date now) {
    ExtensionStatus status = loadStatus();
    if (status != extensionStatus_) publish(extensionStatus_, status);

    const bool running = isMailRunning();
    publish(mailIsRunning_, running);

    // Once set, `connected_` stays set even if the extension falls silent; reopenMailStep() clears
    // it.
    if (!connected_ && status.wasSeen(connectionWindow, now)) {
        publish(connected_, true);
        // `mailHint_` still holds the previous refresh's hint here, so the event tells which hint
        // was showing when the connection came.
        track("onboarding_mail_connected", {{"step", OnboardingState::rawValue(state_.step)},
                                            {"waited_hint", hintKey(mailHint_)}});
    }

    if (state_.step == Step::proof) checkProof(status, now);

    MailHint hint = MailHint::none;
    if (connected_ || !running || restartingMail_) {
        // Waiting counts only while the mail client runs unconnected and is not being restarted.
        // If it quits after 60 seconds and returns, the count begins again at zero.
        waitingSince_.reset();
    } else {
        const Date start = waitingSince_.value_or(now);
        waitingSince_ = start;
        const double waited = now.timeIntervalSince(start);
        // The longer limit is tested first, since 80 seconds also passes the shorter one. A wait
        // of 10 seconds gives no hint, 20 gives clickEmail and 80 gives restartMail.
        if (waited >= restartHintAfter) {
            hint = MailHint::restartMail;
        } else if (waited >= clickHintAfter) {
            hint = MailHint::clickEmail;
        }
    }
    publish(mailHint_, hint);
}

// May be called when nothing is running. Resetting the timer id also lets startPolling() schedule
// again.
void OnboardingModel::stopPolling() {
    ++pollGeneration_;
    if (statusTimer_) clock_->cancel(*statusTimer_);
    statusTimer_.reset();
    if (activationObserver_) {
        // The member is cleared before the function is called, so a nested stop cannot end the
        // registration twice.
        auto end = std::move(activationObserver_);
        activationObserver_ = nullptr;
        end();
    }
}

void OnboardingModel::openMail() {
    QWidget* window = mainWindow();
    if (services_.openMailApplication) services_.openMailApplication();
    startPolling();
    // Tested after startPolling(), whose immediate refresh may already have found the connection
    // and made the panel needless.
    if (!connected_ && services_.panel.show) services_.panel.show(window);
}

// With no mail client running there is nothing to restart, so it is opened instead. Otherwise
// `restartingMail_` holds the hints back until the answer comes.
void OnboardingModel::restartMail() {
    if (!isMailRunning()) {
        openMail();
        return;
    }
    publish(restartingMail_, true);
    auto finished = [this, alive = liveness_.token()](bool restarted) {
        MainQueue::queue()->async([this, alive, restarted] {
            if (!alive) return;
            track("restart_mail",
                  {{"source", "onboarding"}, {"result", restarted ? "restarted" : "needs_user"}});
            // Cleared before the refresh below, which would otherwise still treat the restart as
            // under way and leave the hint at none.
            publish(restartingMail_, false);
            if (restarted) {
                waitingSince_.reset();
            } else {
                publish(restartNeedsUser_, true);
            }
            refreshMailStatus(clock_->now());
        });
    };
    if (services_.restartMail) {
        services_.restartMail(std::move(finished));
    } else {
        // Without a restart service the outcome is the same as a failed one: the user has to do
        // it.
        finished(false);
    }
}

// These strings go into the "waited_hint" property of the connection event, so changing one
// changes the reported data.
const char* OnboardingModel::hintKey(MailHint hint) {
    switch (hint) {
        case MailHint::none:
            return "none";
        case MailHint::clickEmail:
            return "click_email";
        case MailHint::restartMail:
            return "restart_mail";
    }
    return "none";
}

}  // namespace tolvane
