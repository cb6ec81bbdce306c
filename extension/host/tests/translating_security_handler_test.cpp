#include "extension/host/translating_security_handler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <stdexcept>
#include <utility>
#include <vector>

#include <string>

#include "extension/host/my_mail_extension.h"
#include "extension/host/tests/decode_runtime_test_support.h"
#include "extension/pipeline/decoded_message_context.h"
#include "extension/pipeline/message_key.h"
#include "extension/pipeline/tests/pipeline_test_support.h"
#include "extension/presentation/in_email_banner.h"
#include "extension/results/background_pipeline.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/foundation/logger.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/testing/temp_home.h"
#include "platform/translation/testing/fake_translation_service.h"

namespace tolvane {
namespace {

using decode_testing::InlineQueue;
using decode_testing::ManualQueue;
using decode_testing::SteppingClock;

// A runtime of fakes: a stepping clock, inline status writes, a memory-only cache, background
// runs held on a queue the test runs, and a scripted translation service.
class HandlerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        service_->setDefaultStatus(LanguageAvailability::Status::installed);
        auto runtime = std::make_shared<ExtensionRuntime>();
        runtime->clock = clock_;
        runtime->sharedState = std::make_shared<SharedState>(
            clock_, [this] { return settings_; }, [](const std::string&, bool) {},
            std::make_shared<InlineQueue>());
        runtime->trace = std::make_shared<DecodeTrace>(clock_, stallQueue_);
        runtime->gate =
            std::make_shared<DecodeGate>(clock_, DecodeGate::Config{}, [](const std::string&) {});
        runtime->cache = std::make_shared<TranslationCache>(std::nullopt, clock_);
        MimeBridge::Services services;
        services.detector = &detector_;
        services.clock = clock_;
        services.translationService = service_;
        runtime->pipelineServices = services;
        runtime->background = BackgroundTranslations::create(
            *runtime->cache, BackgroundPipeline::processWith(services), [this] { ++reloads_; },
            backgroundQueue_, clock_);
        runtime->defaults = UserDefaults::atPath(home_.root() / "suite.json");
        runtime->emails = &emails_;
        runtime->senders = &senders_;
        runtime->useInEmailBanner = [] { return false; };
        runtime_ = runtime;
        handler_ = std::make_shared<TranslatingSecurityHandler>(runtime_);
    }

    bool modelInstalled() const { return pipeline_test::realModelInstalled(); }

    test_support::TemporaryHome home_;
    FastTextLanguageDetector detector_;
    std::shared_ptr<SteppingClock> clock_ = std::make_shared<SteppingClock>();
    std::shared_ptr<tolvane::testing::FakeTranslationService> service_ =
        std::make_shared<tolvane::testing::FakeTranslationService>(clock_);
    std::shared_ptr<ManualQueue> backgroundQueue_ = std::make_shared<ManualQueue>();
    std::shared_ptr<ManualQueue> stallQueue_ = std::make_shared<ManualQueue>();
    TranslationOverrides emails_{std::nullopt};
    TranslationOverrides senders_{std::nullopt};
    TranslationSettings settings_ = pipeline_test::spanishToEnglish();
    std::atomic<int> reloads_{0};
    std::shared_ptr<const ExtensionRuntime> runtime_;
    std::shared_ptr<TranslatingSecurityHandler> handler_;
};

std::string bannerTitle(const std::optional<mailkit::DecodedMessage>& answer) {
    return answer && answer->banner() ? answer->banner()->title : std::string();
}

// The "message" object of the answer's context record.
nlohmann::json summaryOf(const std::optional<mailkit::DecodedMessage>& answer) {
    if (!answer || !answer->context()) return {};
    const auto& bytes = *answer->context();
    auto record = DecodedMessageContext::parse(std::string(bytes.begin(), bytes.end()));
    return record && record->contains("message") ? (*record)["message"] : nlohmann::json();
}

std::string bytesOf(const mailkit::DecodedMessage& answer) {
    return std::string(answer.rawData().begin(), answer.rawData().end());
}

TEST_F(HandlerTest, TranslationSwitchedOffAnswersNothingWithoutALogLine) {
    settings_.enabled = false;
    LogCapture capture;
    EXPECT_FALSE(handler_->decode(pipeline_test::fixture("newsletter_es.eml"), settings_));
    EXPECT_TRUE(capture.matching("MessageSecurityHandler").empty());
    for (const auto& record : capture.records())
        EXPECT_EQ(record.message.find("Decod"), std::string::npos);
}

TEST_F(HandlerTest, ASlowTranslationFinishesInTheBackgroundAndTheNextDecodeIsTranslated) {
    if (!modelInstalled()) GTEST_SKIP() << "language model missing";
    const std::string input = pipeline_test::fixture("newsletter_es.eml");
    service_->setHold(true);
    auto first = std::async(std::launch::async, [&] { return handler_->decode(input, settings_); });
    // The translator waits 3.0 s on the clock for the batch held in the engine.
    ASSERT_TRUE(service_->waitForBatches(1));
    ASSERT_TRUE(clock_->waitUntil([&] { return clock_->pendingTimers() > 0; }));
    clock_->advance(MimeBridge::defaultTimeout);
    auto answer = first.get();
    ASSERT_TRUE(answer);
    EXPECT_EQ(bytesOf(*answer), input);
    EXPECT_EQ(summaryOf(answer).value("plan", ""), "translating:es");
    EXPECT_EQ(summaryOf(answer).value("translated", true), false);
    // The held batch ends with its cancellation.
    ASSERT_TRUE(service_->waitForFinishedBatches(1));
    const size_t batches = service_->batches().size();

    // Opened again while the background run waits: the same answer, no pipeline run.
    auto again = handler_->decode(input, settings_);
    ASSERT_TRUE(again);
    EXPECT_EQ(summaryOf(again).value("plan", ""), "translating:es");
    EXPECT_EQ(bannerTitle(again), bannerTitle(answer));
    EXPECT_EQ(service_->batches().size(), batches);
    EXPECT_EQ(reloads_.load(), 0);

    service_->setHold(false);
    EXPECT_EQ(backgroundQueue_->runAll(), 1u);
    EXPECT_EQ(reloads_.load(), 1);

    LogCapture capture;
    auto translated = handler_->decode(input, settings_);
    ASSERT_TRUE(translated);
    EXPECT_NE(bytesOf(*translated), input);
    EXPECT_EQ(summaryOf(translated).value("plan", ""), "translate:es");
    EXPECT_EQ(summaryOf(translated).value("cached", false), true);
    EXPECT_EQ(capture.matching("Decode cache hit").size(), 1u);
}

// The foreground attempt gives up at its deadline, but its engine may still be busy where it does
// not look at the cancellation. The background run of the same message then waits for that work
// to end instead of translating the same text beside it, and finishes the message after it.
TEST_F(HandlerTest, TheBackgroundRunNeverTranslatesBesideTheForegroundAttemptItTakesOver) {
    if (!modelInstalled()) GTEST_SKIP() << "language model missing";
    const std::string input = pipeline_test::fixture("newsletter_es.eml");
    service_->setHold(true);
    service_->setIgnoresCancellation(true);
    auto first = std::async(std::launch::async, [&] { return handler_->decode(input, settings_); });
    ASSERT_TRUE(service_->waitForBatches(1));
    ASSERT_TRUE(clock_->waitUntil([&] { return clock_->pendingTimers() > 0; }));
    clock_->advance(MimeBridge::defaultTimeout);
    auto answer = first.get();
    ASSERT_TRUE(answer);
    EXPECT_EQ(summaryOf(answer).value("plan", ""), "translating:es");

    auto background = std::async(std::launch::async, [&] { return backgroundQueue_->runAll(); });
    EXPECT_TRUE(service_->batchesInFlight().waitForWaiting(1, std::chrono::seconds(10)));
    EXPECT_EQ(service_->batches().size(), 1u);
    EXPECT_EQ(service_->finishedBatches(), 0u);

    service_->release();
    EXPECT_EQ(background.get(), 1u);
    const auto batches = service_->batches();
    ASSERT_GE(batches.size(), 2u);
    ASSERT_EQ(batches[1].requests.size(), batches[0].requests.size());
    for (size_t i = 0; i < batches[0].requests.size(); ++i)
        EXPECT_EQ(batches[1].requests[i].sourceText, batches[0].requests[i].sourceText);
    EXPECT_EQ(reloads_.load(), 1);
    auto translated = handler_->decode(input, settings_);
    ASSERT_TRUE(translated);
    EXPECT_NE(bytesOf(*translated), input);
    EXPECT_EQ(summaryOf(translated).value("cached", false), true);
}

// A message shown as it arrived gets the in-email banner in its HTML part (written into the
// protection check's parse of the bytes), and every byte outside that part's body stays.
TEST_F(HandlerTest, AnUntranslatedMessageCarriesTheInEmailBannerInItsHtmlPart) {
    const std::string input = pipeline_test::fixture("newsletter_es.eml");
    TranslationOverride never;
    never.mode = TranslationOverride::Mode::never;
    never.language = "es";
    ASSERT_TRUE(emails_.set(never, MessageKey::key(input)));
    auto runtime = std::make_shared<ExtensionRuntime>(*runtime_);
    runtime->useInEmailBanner = [] { return true; };
    TranslatingSecurityHandler handler(runtime);
    for (int decode = 0; decode < 2; ++decode) {  // a fresh result, then a cache hit
        const auto answer = handler.decode(input, settings_);
        ASSERT_TRUE(answer) << decode;
        EXPECT_FALSE(answer->banner()) << decode;
        EXPECT_EQ(summaryOf(answer).value("plan", ""), "user_never") << decode;
        const std::string output = bytesOf(*answer);
        EXPECT_EQ(output, *InEmailBanner::apply("Not translated (your choice)", input)) << decode;
    }
}

TEST_F(HandlerTest, AFailedTranslationIsAnsweredAndNotCached) {
    if (!modelInstalled()) GTEST_SKIP() << "language model missing";
    const std::string input = pipeline_test::fixture("newsletter_es.eml");
    service_->setError("engine failure");
    LogCapture capture;
    handler_->decode(input, settings_);
    handler_->decode(input, settings_);
    EXPECT_EQ(capture.matching("failed=true").size(), 2u);
    EXPECT_TRUE(capture.matching("Decode cache hit").empty());
}

// A plain part translated while the reading of its closing lines ran out of time is shown, but
// never cached: the next decode translates the message again, with the reading, and that one is.
TEST_F(HandlerTest, ATranslationWhoseReadingRanOutOfTimeIsShownButNotCached) {
    if (!modelInstalled()) GTEST_SKIP() << "language model missing";
    const std::string input =
        "From: Carlos <carlos@example.es>\r\nSubject: Proyecto\r\nMessage-ID: <c1@example.es>\r\n"
        "Content-Type: text/plain; charset=utf-8\r\n\r\n"
        "Te escribo para contarte que la reunion del proyecto se ha movido al jueves por la "
        "tarde. He revisado el presupuesto con el equipo y creemos que podemos terminar antes de "
        "final de mes.\r\n\r\nSaludos\r\nMar\r\n";
    using WordClass = WordReading::WordClass;
    service_->setDictionary({{"Saludos", {{WordClass::noun, true}}},
                             {"Mar", {{WordClass::noun, false}, {WordClass::properNoun, false}}}});
    service_->setAnalysisDelay(5.0);
    LogCapture capture;
    auto first = std::async(std::launch::async, [&] { return handler_->decode(input, settings_); });
    // The reading may take a quarter of the decode's time.
    ASSERT_TRUE(clock_->waitForDelay(MimeBridge::defaultTimeout / 4));
    clock_->advance(MimeBridge::defaultTimeout / 4);
    auto provisional = first.get();
    ASSERT_TRUE(provisional);
    EXPECT_NE(bytesOf(*provisional).find("\r\n\r\nSaludos\r\nMar"), std::string::npos);
    EXPECT_EQ(summaryOf(provisional).value("translated", false), true);

    service_->setAnalysisDelay(0);
    auto again = handler_->decode(input, settings_);
    ASSERT_TRUE(again);
    EXPECT_NE(bytesOf(*again).find("\r\n\r\nSALUDOS\r\nMar"), std::string::npos);
    EXPECT_TRUE(capture.matching("Decode cache hit").empty());
    auto cached = handler_->decode(input, settings_);
    ASSERT_TRUE(cached);
    EXPECT_EQ(bytesOf(*cached), bytesOf(*again));
    EXPECT_EQ(capture.matching("Decode cache hit").size(), 1u);
}

TEST_F(HandlerTest, TheGateAnswersEmptyAndHugeMessagesWithoutATranslation) {
    const std::string huge =
        "From: a@example.com\r\nContent-Type: text/plain\r\n\r\n" + std::string(50u << 20, 'x');
    for (const std::string& input : {std::string(), huge}) {
        mailkit::Data data(input.begin(), input.end());
        EXPECT_FALSE(handler_->decodedMessageForMessageData(data));
    }
}

// Holds the decode's worker inside one step until the test lets it go; only while armed.
class StepHold {
  public:
    void arm() { armed_ = true; }
    // Called by the step: blocks there while armed.
    void reached() {
        if (!armed_.exchange(false)) return;
        {
            std::lock_guard lock(mutex_);
            entered_ = true;
        }
        changed_.notify_all();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return released_; });
    }
    bool waitEntered() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, decode_testing::kGenerousWait, [&] { return entered_; });
    }
    void release() {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
    }

  private:
    std::atomic<bool> armed_{false};
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false;
    bool released_ = false;
};

// A memory cache whose stores pass through a hold.
class HoldingCache final : public TranslationCache {
  public:
    HoldingCache(std::shared_ptr<Clock> clock, std::shared_ptr<StepHold> hold)
        : TranslationCache(std::nullopt, std::move(clock)), hold_(std::move(hold)) {}
    void store(const Entry& entry, const std::string& key, const std::string& signature,
               bool persist) override {
        if (hold_) hold_->reached();
        TranslationCache::store(entry, key, signature, persist);
    }

  private:
    std::shared_ptr<StepHold> hold_;
};

// The Spanish newsletter with a per-message language, so the run needs no language model.
std::string spanishByChoice(TranslationOverrides& emails) {
    const std::string input = pipeline_test::fixture("newsletter_es.eml");
    TranslationOverride choice;
    choice.language = "es";
    EXPECT_TRUE(emails.set(choice, MessageKey::key(input)));
    return input;
}

// At the 1.0 s mark a decode whose result exists and is being answered (presented, stored, or
// presented from the cache) is given the longer budget like one still processing, not thrown away.
TEST_F(HandlerTest, AResultBeingAnsweredAtTheFirstMarkIsWaitedFor) {
    const std::string input = spanishByChoice(emails_);
    const mailkit::Data data(input.begin(), input.end());
    for (const std::string where : {"present", "cacheStore", "cacheHitPresent"}) {
        SCOPED_TRACE(where);
        auto hold = std::make_shared<StepHold>();
        auto runtime = std::make_shared<ExtensionRuntime>(*runtime_);
        runtime->cache =
            std::make_shared<HoldingCache>(clock_, where == "cacheStore" ? hold : nullptr);
        runtime->useInEmailBanner = [hold, holds = where != "cacheStore"] {
            if (holds) hold->reached();
            return false;
        };
        TranslatingSecurityHandler handler(runtime);
        if (where == "cacheHitPresent") {
            ASSERT_TRUE(handler.decode(input, settings_));
        }
        hold->arm();
        LogCapture capture;
        const size_t timers = clock_->pendingTimers();
        auto answer = std::async(std::launch::async,
                                 [&] { return handler.decodedMessageForMessageData(data); });
        EXPECT_TRUE(hold->waitEntered());
        // The trace's five stall timers and the caller's first wait.
        EXPECT_TRUE(clock_->waitUntil([&] { return clock_->pendingTimers() == timers + 6; }));
        clock_->advance(1.022);
        // The caller either waits again or has given up.
        clock_->waitUntil([&] {
            return clock_->pendingTimers() == timers + 6 ||
                   answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
        hold->release();
        const auto decoded = answer.get();
        EXPECT_TRUE(decoded);
        EXPECT_TRUE(bannerTitle(decoded).starts_with("Translated from Spanish"));
        EXPECT_TRUE(capture.matching("gave Mail the original").empty());
        clock_->advance(200);  // every stall check of this decode comes and goes
        stallQueue_->runAll();
    }
}

// Starts each work item on a thread of its own, then holds the caller until the test lets it go:
// the work can run ahead of the gate's first wait.
class CallerHoldingQueue final : public DispatchQueue {
  public:
    explicit CallerHoldingQueue(std::shared_ptr<StepHold> hold) : hold_(std::move(hold)) {}
    const std::string& label() const override { return label_; }
    QoS qos() const override { return QoS::userInitiated; }
    void async(Work work) override {
        DispatchQueue::global(QoS::userInitiated)->async(std::move(work));
        hold_->reached();
    }
    void sync(Work work) override { work(); }

  private:
    std::string label_ = "app.tolvane.test.caller-holding";
    std::shared_ptr<StepHold> hold_;
};

// The clock passes the translation's 3.0 s in one step, and the work gets there before the caller
// looks: the translation gives the message up to the background, the work answers "Translating…"
// and ends its trace, and only then does the caller's first wait end, still within the longer
// budget. That answer is on its way; the caller waits for it instead of showing the original.
TEST_F(HandlerTest,
       ATranslationGivenUpToTheBackgroundIsAnsweredWhenItsWorkEndsBeforeTheCallerLooks) {
    const std::string input = spanishByChoice(emails_);
    service_->setHold(true);
    auto callerHold = std::make_shared<StepHold>();
    auto endHold = std::make_shared<StepHold>();
    auto runtime = std::make_shared<ExtensionRuntime>(*runtime_);
    DecodeTrace::System system;
    system.sampleThread = [endHold](pid_t thread) {
        endHold->reached();
        return ThreadFacts::sample(thread);
    };
    runtime->trace = std::make_shared<DecodeTrace>(clock_, stallQueue_, system);
    auto queue = std::make_shared<CallerHoldingQueue>(callerHold);
    runtime->gate = std::make_shared<DecodeGate>(
        clock_, DecodeGate::Config{}, [](const std::string&) {}, [queue](QoS) { return queue; });
    // Armed while the answer is presented: the trace's next thread sample is in its end.
    runtime->useInEmailBanner = [endHold] {
        endHold->arm();
        return false;
    };
    TranslatingSecurityHandler handler(runtime);
    const mailkit::Data data(input.begin(), input.end());
    LogCapture capture;
    callerHold->arm();
    std::atomic<bool> returned{false};
    auto answer = std::async(std::launch::async, [&] {
        auto decoded = handler.decodedMessageForMessageData(data);
        returned = true;
        clock_->wakeWaiters();
        return decoded;
    });
    ASSERT_TRUE(callerHold->waitEntered());
    ASSERT_TRUE(service_->waitForBatches(1));
    ASSERT_TRUE(clock_->waitForDelay(MimeBridge::defaultTimeout));
    clock_->advance(MimeBridge::defaultTimeout);
    ASSERT_TRUE(endHold->waitEntered());
    const size_t timers = clock_->pendingTimers();
    callerHold->release();
    // The caller either waits for the rest of its longer budget or has given up.
    ASSERT_TRUE(
        clock_->waitUntil([&] { return returned.load() || clock_->pendingTimers() > timers; }));
    endHold->release();
    const auto decoded = answer.get();
    ASSERT_TRUE(decoded);
    EXPECT_EQ(bytesOf(*decoded), input);
    EXPECT_EQ(bannerTitle(decoded), "Translating from Spanish…");
    EXPECT_TRUE(capture.matching("gave Mail the original").empty());
    EXPECT_TRUE(capture.matching("Late decode finished").empty());

    // The background run finishes the message and asks for one reload.
    service_->setHold(false);
    EXPECT_EQ(backgroundQueue_->runAll(), 1u);
    EXPECT_EQ(reloads_.load(), 1);
    stallQueue_->runAll();
}

TEST_F(HandlerTest, ADecodeWhoseWorkThrowsEndsItsTrace) {
    const std::string input = spanishByChoice(emails_);
    auto runtime = std::make_shared<ExtensionRuntime>(*runtime_);
    runtime->useInEmailBanner = []() -> bool { throw std::runtime_error("settings unreadable"); };
    TranslatingSecurityHandler handler(runtime);
    LogCapture capture;
    EXPECT_FALSE(handler.decodedMessageForMessageData(mailkit::Data(input.begin(), input.end())));
    EXPECT_EQ(capture.matching("Decode work threw: settings unreadable").size(), 1u);
    EXPECT_EQ(capture.matching("Decode #1 end result=original").size(), 1u);
    EXPECT_FALSE(runtime->trace->currentStep(1));
    clock_->advance(121);
    stallQueue_->runAll();
    EXPECT_TRUE(capture.matching("STALLED").empty());
    // The next decode counts no phantom in flight.
    runtime_->trace->begin(1);
    EXPECT_EQ(capture.matching("Decode #2 begin bytes=1 inFlight=1").size(), 1u);
}

TEST_F(HandlerTest, OutgoingMailIsNeitherSignedNorEncrypted) {
    mailkit::Message message;
    message.subject = "secret";
    bool statusCalled = false;
    handler_->getEncodingStatusForMessage(message, {},
                                          [&](mailkit::OutgoingMessageEncodingStatus s) {
                                              statusCalled = true;
                                              EXPECT_FALSE(s.canSign);
                                              EXPECT_FALSE(s.canEncrypt);
                                              EXPECT_FALSE(s.securityError);
                                              EXPECT_TRUE(s.addressesFailingEncryption.empty());
                                          });
    bool encodeCalled = false;
    handler_->encodeMessage(message, {}, [&](mailkit::MessageEncodingResult result) {
        encodeCalled = true;
        EXPECT_FALSE(result.encodedMessage);
        EXPECT_FALSE(result.signingError);
        EXPECT_FALSE(result.encryptionError);
    });
    EXPECT_TRUE(statusCalled);
    EXPECT_TRUE(encodeCalled);
}

TEST_F(HandlerTest, TwoPrincipalObjectsBootstrapTheProcessOnceAndHandOutDistinctHandlers) {
    int made = 0;
    auto make = [&] {
        ++made;
        return runtime_;
    };
    LogCapture capture;
    MyMailExtension first(make);
    MyMailExtension second(make);
    EXPECT_EQ(made, 1);
    EXPECT_EQ(first.runtime(), second.runtime());
    EXPECT_NE(first.handlerForMessageSecurity(), first.handlerForMessageSecurity());
}

// The views are widgets: the test runs in an offscreen application, so it needs no display.
TEST_F(HandlerTest, TheContextViewAndTheBannersActionAreTheRuntimesViewForTheRecord) {
    test_support::ensureOffscreenApplication();
    std::vector<std::pair<std::string, bool>> made;
    std::vector<const mailkit::ExtensionViewController*> views;
    auto runtime = std::make_shared<ExtensionRuntime>(*runtime_);
    runtime->optionsView = [&made, &views](const std::string& context, bool fromBannerButton) {
        made.emplace_back(context, fromBannerButton);
        auto view = std::make_unique<mailkit::ExtensionViewController>();
        views.push_back(view.get());
        return view;
    };
    TranslatingSecurityHandler handler(runtime);
    const std::string record = R"({"message":{"plan":"translate:es"}})";
    const mailkit::Data context(record.begin(), record.end());
    LogCapture capture;

    auto fromIcon = handler.extensionViewControllerForMessageContext(context);
    ASSERT_TRUE(fromIcon);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(fromIcon.get(), views[0]);
    EXPECT_EQ(made[0].first, record);
    EXPECT_FALSE(made[0].second);
    EXPECT_EQ(capture.matching("Extension view controller requested for message context").size(),
              1u);

    // The click returns at once; the view is made on the main queue and handed over there.
    std::unique_ptr<mailkit::ExtensionViewController> fromButton;
    bool onMain = false;
    handler.primaryActionClickedForMessageContext(
        context, [&](std::unique_ptr<mailkit::ExtensionViewController> view) {
            onMain = MainQueue::isMainThread();
            fromButton = std::move(view);
        });
    EXPECT_EQ(made.size(), 1u);
    EXPECT_FALSE(fromButton);
    EXPECT_EQ(capture
                  .matching("Banner primary action clicked (context " +
                            std::to_string(record.size()) + " bytes)")
                  .size(),
              1u);
    MainQueue::drain();
    ASSERT_TRUE(fromButton);
    EXPECT_TRUE(onMain);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(fromButton.get(), views[1]);
    EXPECT_EQ(made[1].first, record);
    EXPECT_TRUE(made[1].second);
    EXPECT_EQ(capture.matching("Returning translation options for banner action").size(), 1u);

    // A runtime without a factory still gives the mail client a view, never nothing.
    EXPECT_TRUE(handler_->extensionViewControllerForMessageContext(context));
    std::unique_ptr<mailkit::ExtensionViewController> empty;
    handler_->primaryActionClickedForMessageContext(
        {},
        [&](std::unique_ptr<mailkit::ExtensionViewController> view) { empty = std::move(view); });
    MainQueue::drain();
    EXPECT_TRUE(empty);
}

}  // namespace
}  // namespace tolvane
