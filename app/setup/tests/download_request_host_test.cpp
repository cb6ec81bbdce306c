/*
 * Runs a real LanguageDownloads and DownloadRequestHost against a fake presenter, installer,
 * translation engine and clock. A request made on the tracker reaches the presenter as a prompt; a
 * yes goes on to the installer, and the tracker then polls availability until the language counts
 * as installed. The steps hop over the main queue, so a test has to call settle() after each
 * action before it looks at a status or a prompt. The later tests check the texts that onboarding
 * and the ready notification show for the result.
 */
#include "app/setup/download_request_host.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

#include "app/setup/download_status_line.h"
#include "app/setup/ready_notifications.h"
#include "platform/foundation/main_queue.h"
#include "platform/packages/language_packs.h"
#include "platform/translation/apertium_translation_service.h"
#include "platform/translation/testing/fake_translation_service.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace {

using DownloadStatus = LanguageDownloads::Status;

void ensureApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps a reference to argc and uses argv for its whole life, so these must
    // outlive the function. The platform variable is set before the constructor, which is where Qt
    // reads it.
    static int argc = 1;
    static char name[] = "tolvane_app_setup_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// One pass is not enough: a block run by drain() may post Qt events or queue another block, and an
// event may do the same. Five rounds let such a chain finish; a chain that needs more rounds would
// still be under way when the test looks.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::processEvents();
        MainQueue::drain();
    }
}

// Records the prompts and lets the test answer the shown one.
class FakePresenter final : public DownloadPromptPresenter {
  public:
    void present(const DownloadPrompt& prompt, std::function<void(bool)> answer) override {
        EXPECT_FALSE(answer_) << "a second prompt while one is shown";
        prompts.push_back(prompt);
        answer_ = std::move(answer);
    }
    void dismiss() override {
        ++dismissed;
        // The answer is dropped without being called, so the tracker can learn about a withdrawn
        // prompt only from the host, not through this callback.
        answer_ = nullptr;
    }
    bool shown() const { return static_cast<bool>(answer_); }
    void answer(bool download) {
        ASSERT_TRUE(answer_);
        // The callback leaves the member before it runs, because answering may present the next
        // prompt at once. Were it cleared afterwards, present() would see a prompt still shown and
        // the new answer would be lost. A moved-from std::function has no guaranteed state, hence
        // the explicit null.
        auto answer = std::move(answer_);
        answer_ = nullptr;
        answer(download);
    }
    std::vector<DownloadPrompt> prompts;
    int dismissed = 0;

  private:
    std::function<void(bool)> answer_;
};

class FakeInstaller final : public PackageInstaller {
  public:
    // Reports the start inside the call. The package list grows over all installs, refused ones
    // included, and refuse wins over startError when both are set.
    void install(const std::vector<std::string>& list, Started started, Ended ended) override {
        packages.insert(packages.end(), list.begin(), list.end());
        auto error = refuse
                         ? std::optional(LanguagePackError{LanguagePackError::Code::refused, "no"})
                         : startError;
        // Kept only when the install starts, since a failed start has no later end to report. It
        // is stored before started() runs, so the end is already available to whatever that
        // callback sets off.
        if (!error) this->ended = std::move(ended);
        started(error);
    }
    std::vector<std::string> packages;
    bool refuse = false;
    std::optional<LanguagePackError> startError;
    Ended ended;  // the end of the last install under way
};

class HostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureApplication();
        // Runs blocks left in the process-wide queue by an earlier test, so that they don't run in
        // the middle of this one.
        MainQueue::drain();
        LanguageDownloads::Services services;
        services.clock = clock;
        services.checkAvailability = [this](const std::string& source, const std::string&,
                                            LanguageDownloads::AvailabilityAnswer answer) {
            // The answer comes later on the queue, not inside the call. The set is read when the
            // block runs, so a code inserted before settle() is already seen. The target plays no
            // part: a code in the set is installed for every target.
            MainQueue::queue()->async([this, source, answer] {
                answer(installed.count(source) ? LanguageAvailability::Status::installed
                                               : LanguageAvailability::Status::supported);
            });
        };
        downloads = std::make_unique<LanguageDownloads>(services);
        downloads->onReady = [this](const std::string& code) { ready.push_back(code); };
        host = std::make_unique<DownloadRequestHost>(
            *downloads, std::make_shared<LanguagePackPreparation>(presenter, installer, engine));
    }
    void TearDown() override {
        // The host holds a reference to the tracker, so it goes first and can still report to it.
        // The final settle() runs queued blocks that captured this fixture while its members still
        // exist.
        host.reset();
        downloads.reset();
        settle();
    }

    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>();
    std::shared_ptr<FakePresenter> presenter = std::make_shared<FakePresenter>();
    std::shared_ptr<FakeInstaller> installer = std::make_shared<FakeInstaller>();
    // Nothing installed, so each download asks.
    std::shared_ptr<testing::FakeTranslationService> engine = [] {
        auto service = std::make_shared<testing::FakeTranslationService>();
        service->setDefaultStatus(LanguageAvailability::Status::supported);
        service->setCatalogue(std::make_shared<ApertiumTranslationService>());
        return service;
    }();
    std::set<std::string> installed;
    std::vector<std::string> ready;
    std::unique_ptr<LanguageDownloads> downloads;
    std::unique_ptr<DownloadRequestHost> host;
};

// Two languages are requested but only en is prompted; fr waits until en is answered. Saying yes
// to en installs apertium-eng-spa for the pair en to es, and saying no to fr adds no package.
TEST_F(HostTest, PromptsOneAtATimeInCodeOrderAndPollsUntilInstalled) {
    downloads->track({"fr", "en"}, "es");
    settle();
    downloads->request({"fr", "en"}, "onboarding");
    settle();
    ASSERT_EQ(presenter->prompts.size(), 1u);
    EXPECT_EQ(presenter->prompts[0].source, "en") << "sorted by code";
    presenter->answer(true);
    settle();
    EXPECT_EQ(downloads->status("en"), DownloadStatus::downloading);
    ASSERT_EQ(presenter->prompts.size(), 2u);
    EXPECT_EQ(presenter->prompts[1].source, "fr");
    EXPECT_EQ(installer->packages, std::vector<std::string>{"apertium-eng-spa"});
    presenter->answer(false);  // the user cancels fr
    settle();
    EXPECT_EQ(downloads->status("fr"), DownloadStatus::notDownloaded);

    installed.insert("en");  // the pair's mode file appeared
    // The installer's end callback is never called in this test, so ready is reached through the
    // poll alone: one interval passes, the check finds en in the set, and onReady fires once.
    clock->advance(LanguageDownloads::pollInterval);
    settle();
    EXPECT_EQ(downloads->status("en"), DownloadStatus::ready);
    EXPECT_EQ(ready, std::vector<std::string>{"en"});
    EXPECT_EQ(host->pendingCount(), 0u);
}

// The yes leads to an install that is refused at its start, which puts es back to notDownloaded
// and makes a retry possible. Nothing is ever under way at that point.
TEST_F(HostTest, RefusedInstallIsAnErrorAndRetryReplacesTheShownPrompt) {
    downloads->track({"es"}, "en");
    settle();
    installer->refuse = true;
    downloads->request({"es"}, "onboarding");
    settle();
    presenter->answer(true);
    settle();
    EXPECT_EQ(downloads->status("es"), DownloadStatus::notDownloaded)
        << "refusal counts as an error";

    downloads->retry("es", "onboarding");
    settle();
    ASSERT_TRUE(presenter->shown());
    // The old prompt is dismissed and a new one takes its place. The withdrawal of the old one
    // must not be taken as an answer to the new request, or es would fall back to notDownloaded
    // while its prompt is on screen.
    downloads->retry("es", "onboarding");  // replaces the shown prompt
    settle();
    EXPECT_EQ(presenter->dismissed, 1);
    EXPECT_EQ(downloads->status("es"), DownloadStatus::requested)
        << "the withdrawn prompt changes nothing";
    ASSERT_TRUE(presenter->shown());
    // Early enough, because the installer is asked only once the prompt is answered.
    installer->refuse = false;
    presenter->answer(true);
    settle();
    EXPECT_EQ(downloads->status("es"), DownloadStatus::downloading);
}

TEST_F(HostTest, TargetChangeWithdrawsThePrompt) {
    downloads->track({"es"}, "en");
    settle();
    downloads->request({"es"}, "onboarding");
    settle();
    ASSERT_TRUE(presenter->shown());
    // The shown prompt was for es into en. With de as the target that pair no longer applies, so
    // the prompt goes and no request is left pending.
    downloads->track({"es"}, "de");
    settle();
    EXPECT_FALSE(presenter->shown());
    EXPECT_EQ(host->pendingCount(), 0u);
}

// Onboarding ends (its view and this host go) while one prompt shows and another waits: both are
// withdrawn and reach the tracker as cancelled, so nothing stays "requested" and quitting does
// not wait for downloads that will never start.
TEST_F(HostTest, AHostThatGoesReportsItsWithdrawnPromptsAsCancelled) {
    downloads->track({"fr", "es"}, "en");
    settle();
    downloads->request({"fr", "es"}, "onboarding");
    settle();
    ASSERT_TRUE(presenter->shown());
    ASSERT_EQ(host->pendingCount(), 2u) << "one shown, one waiting";

    // The tracker outlives the host here, so the cancellations have somewhere to arrive. Taking
    // down the shown prompt must not bring up the waiting one, which is why the prompt count stays
    // at one.
    host.reset();
    settle();
    EXPECT_FALSE(presenter->shown());
    EXPECT_EQ(presenter->dismissed, 1);
    EXPECT_EQ(downloads->status("es"), DownloadStatus::notDownloaded) << "the shown prompt";
    EXPECT_EQ(downloads->status("fr"), DownloadStatus::notDownloaded) << "the waiting prompt";
    EXPECT_FALSE(LanguageDownloads::anyDownloading());
    EXPECT_EQ(presenter->prompts.size(), 1u) << "the waiting prompt never shows";
}

// Every way a download ends reaches onboarding's status strip, which says what happened: the
// prompt cancelled, the authorization refused, no package service (with what to install by hand),
// the install failing once under way (with the service's reason), or the language ready.
TEST_F(HostTest, EveryEndOfADownloadIsToldInTheStrip) {
    using Code = LanguagePackError::Code;
    struct Case {
        const char* name;
        bool download;                                // the prompt's answer
        std::optional<LanguagePackError> startError;  // the installer's start
        std::optional<LanguagePackError> end;         // after a start; none: installed
        std::string text;                             // none for "installed"
    };
    const std::vector<Case> cases = {
        {"cancelled", false, std::nullopt, std::nullopt, "The download of Spanish was cancelled."},
        {"refused", true, LanguagePackError{Code::refused, "The install was not authorized."},
         std::nullopt,
         "The download of Spanish was not authorized. Try again and enter your password when "
         "asked."},
        {"no package service", true,
         LanguagePackError{Code::serviceMissing, "The package service is not available."},
         std::nullopt,
         "Tolvane can't install languages here: the package service isn't running. To translate "
         "Spanish, install apertium-eng-spa with your package manager."},
        {"failed", true, std::nullopt, LanguagePackError{Code::failed, "No space left on device"},
         "The download of Spanish failed: No space left on device."},
        {"installed", true, std::nullopt, std::nullopt, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new tracker and host, so no status or end text carries over. The
        // installer is replaced between the two calls because SetUp() hands it to the new host.
        // The calls stay paired: this one ends the framework's or the previous case's SetUp(), and
        // the framework's own TearDown() ends the last.
        TearDown();
        installed.clear();
        installer = std::make_shared<FakeInstaller>();
        SetUp();
        installer->startError = c.startError;
        downloads->track({"es"}, "en");
        settle();
        downloads->request({"es"}, "onboarding");
        settle();
        EXPECT_EQ(downloadStatusLine(*downloads, {"es"}), "Spanish waiting for you");
        presenter->answer(c.download);
        settle();
        // Only "failed" and "installed" get this far; the other cases end at the prompt or at the
        // installer's start and never have an end callback.
        if (c.download && !c.startError) {
            EXPECT_EQ(downloadStatusLine(*downloads, {"es"}), "Spanish downloading");
            ASSERT_TRUE(installer->ended);
            // Has to come before the end is reported and the poll runs, since both may check
            // availability. In the failed case the set stays empty, so the poll can't turn es
            // ready.
            if (!c.end) installed.insert("es");
            installer->ended(c.end);
            clock->advance(LanguageDownloads::pollInterval);
            settle();
        }
        // From here on this flag hides the fixture's set of the same name. An empty text marks the
        // one case that succeeds, where the strip says ready and no end text is kept.
        const bool installed = c.text.empty();
        EXPECT_EQ(downloadStatusLine(*downloads, {"es"}),
                  installed ? "Spanish ready" : "Spanish not downloaded");
        EXPECT_EQ(downloads->endTexts({"es"}),
                  installed ? std::vector<std::string>{} : std::vector<std::string>{c.text});
        EXPECT_FALSE(LanguageDownloads::anyDownloading());
    }
}

TEST(ReadyNotificationsTest, OneIdentifierPerLanguageNamingBothLanguages) {
    // The expected identifier holds the source code es but not the target en; the target appears
    // only in the body.
    const NotificationRequest request = ReadyNotifications::request("es", "en");
    EXPECT_EQ(request.identifier, "language-ready-es");
    EXPECT_EQ(request.title, TranslationSettings::displayName("es") + " is ready");
    EXPECT_EQ(request.body, "Tolvane now translates " + TranslationSettings::displayName("es") +
                                " emails into " + TranslationSettings::displayName("en") + ".");
    EXPECT_TRUE(request.playsDefaultSound);
}

}  // namespace
}  // namespace tolvane
