/*
 * Runs language-pack preparation end to end against a fake PackageKit on a test bus. A request
 * goes in through prepare, the presenter plays the user, and the outcome is checked together with
 * the bus calls the fake recorded. Routes and package names come from the real Apertium service,
 * while each test scripts which legs count as installed. Prompts and bus replies arrive through
 * the event loop, so the tests wait with waitFor before they read them. Checks made right after an
 * answer or a cancel, with no wait, pin down what completes inside that call.
 */
#include "platform/packages/language_pack_preparation.h"

#include <gtest/gtest.h>

#include "bus_fixture.h"
#include "fake_packagekit.h"
#include "platform/foundation/locale.h"
#include "platform/packages/packagekit_installer.h"
#include "platform/translation/apertium_translation_service.h"
#include "platform/translation/testing/fake_translation_service.h"

namespace tolvane {
namespace {

using test_support::FakePackageKit;
using Code = LanguagePackError::Code;
using Status = LanguageAvailability::Status;

// Records the prompts and lets the test answer them.
class FakePresenter final : public DownloadPromptPresenter {
  public:
    // The stored callback doubles as the record that a prompt is on screen, so a second present
    // before an answer or a dismiss fails the test.
    void present(const DownloadPrompt& prompt, std::function<void(bool)> answer) override {
        EXPECT_FALSE(answer_) << "a second prompt while one is shown";
        prompts.push_back(prompt);
        answer_ = std::move(answer);
    }
    // Drops the callback without calling it. A dismissed prompt therefore never answers, and the
    // cancelled outcome has to come from the preparation itself.
    void dismiss() override {
        ++dismissed;
        answer_ = nullptr;
    }
    bool shown() const { return static_cast<bool>(answer_); }
    void answer(bool download) {
        ASSERT_TRUE(answer_);
        // The callback is taken out and the member cleared before the call, because answering may
        // lead to the next present, which expects no prompt to be held. The explicit null is
        // needed since a moved-from std::function has no specified state.
        auto answer = std::move(answer_);
        answer_ = nullptr;
        answer(download);
    }

    std::vector<DownloadPrompt> prompts;
    int dismissed = 0;

  private:
    std::function<void(bool)> answer_;
};

// Each request's outcome, once it came.
struct Outcome {
    bool done = false;
    // Empty both before completion and after success, so a test has to look at done before it
    // reads an empty code as success.
    std::optional<LanguagePackError> error;
    std::optional<Code> code() const { return error ? std::optional(error->code) : std::nullopt; }
};

class LanguagePackPreparationTest : public test_support::PrivateBusTest {
  protected:
    void SetUp() override {
        PrivateBusTest::SetUp();
        // The prompts are checked for "Spanish", "English" and "French", names that depend on the
        // display language, so the locale is fixed.
        Locale::setCurrentForTesting("en-US");
        // Built but not started: each test calls start when it wants the service present, which
        // lets one test begin without any.
        fake = std::make_unique<FakePackageKit>(*service);
        presenter = std::make_shared<FakePresenter>();
        // Nothing installed: every leg of every route is missing.
        engine->setDefaultStatus(Status::supported);
        preparation = std::make_unique<LanguagePackPreparation>(
            presenter, std::make_shared<PackageKitInstaller>(TranslationService::shared(), *client),
            engine);
    }
    void TearDown() override {
        // Released first, while the fake, the bus connection and the presenter it works with still
        // exist.
        preparation.reset();
        fake.reset();
        Locale::setCurrentForTesting("");
        PrivateBusTest::TearDown();
    }

    LanguagePackPreparation::Ticket prepare(const std::string& source, const std::string& target,
                                            Outcome& outcome) {
        // The outcome is captured by reference, so it has to outlive the request. The callback
        // also fails the test if a request completes twice.
        return preparation->prepareTranslation(source, target,
                                               [&outcome](std::optional<LanguagePackError> error) {
                                                   EXPECT_FALSE(outcome.done) << "completed twice";
                                                   outcome.done = true;
                                                   outcome.error = std::move(error);
                                               });
    }

    std::unique_ptr<FakePackageKit> fake;
    // The engine's own routes and packs, with the availability the test scripts.
    std::shared_ptr<testing::FakeTranslationService> engine = [] {
        // Googletest builds a new fixture for each test, so statuses scripted in one test do not
        // reach the next.
        auto service = std::make_shared<testing::FakeTranslationService>();
        service->setCatalogue(std::make_shared<ApertiumTranslationService>());
        return service;
    }();
    std::shared_ptr<FakePresenter> presenter;
    std::unique_ptr<LanguagePackPreparation> preparation;
};

TEST_F(LanguagePackPreparationTest, DownloadInstallsThePairsPackage) {
    ASSERT_TRUE(fake->start());
    Outcome outcome;
    prepare("es", "en", outcome);
    EXPECT_FALSE(outcome.done);  // never before the call returns
    ASSERT_TRUE(waitFor([&] { return presenter->shown(); }));
    ASSERT_EQ(presenter->prompts.size(), 1u);
    EXPECT_EQ(presenter->prompts[0].sourceName, "Spanish");
    EXPECT_EQ(presenter->prompts[0].targetName, "English");
    EXPECT_NE(presenter->prompts[0].message().find("Spanish"), std::string::npos);
    EXPECT_NE(presenter->prompts[0].message().find("English"), std::string::npos);
    presenter->answer(true);
    ASSERT_TRUE(waitFor([&] { return outcome.done; }));
    EXPECT_EQ(outcome.code(), std::nullopt);
    // The id joins name, version, architecture and origin with semicolons. The install must send
    // this resolved id, not the bare package name.
    EXPECT_TRUE(fake->calls.contains(
        QStringLiteral("InstallPackages 2 apertium-eng-spa;0.8.2-1;all;debian")));
}

TEST_F(LanguagePackPreparationTest, CancelAtThePromptCallsNothing) {
    ASSERT_TRUE(fake->start());
    Outcome outcome;
    prepare("es", "en", outcome);
    ASSERT_TRUE(waitFor([&] { return presenter->shown(); }));
    presenter->answer(false);
    // No wait here: declining completes the request before answer returns.
    ASSERT_TRUE(outcome.done);
    EXPECT_EQ(outcome.code(), Code::cancelled);
    // Runs the event loop once more, so that a bus call sent by mistake after the answer can still
    // show up in the record.
    QTest::qWait(0);
    EXPECT_TRUE(fake->calls.isEmpty());
}

TEST_F(LanguagePackPreparationTest, RefusalAndMissingServiceReachTheCaller) {
    // The fake is not started yet, so nothing on the bus owns the service name. The prompt still
    // comes first, and the absence is found only after the user agrees.
    Outcome missing;
    prepare("es", "en", missing);
    ASSERT_TRUE(waitFor([&] { return presenter->shown(); }));
    presenter->answer(true);
    ASSERT_TRUE(waitFor([&] { return missing.done; }));
    EXPECT_EQ(missing.code(), Code::serviceMissing);
    // What a user would install by hand.
    EXPECT_EQ(missing.error->packages, std::vector<std::string>{"apertium-eng-spa"});

    // The same preparation object is used again, so a failed request must not block later ones.
    // English to Spanish needs the same package as the opposite direction.
    fake->install = FakePackageKit::Install::refused;
    ASSERT_TRUE(fake->start());
    Outcome refused;
    prepare("en", "es", refused);
    ASSERT_TRUE(waitFor([&] { return presenter->shown(); }));
    presenter->answer(true);
    ASSERT_TRUE(waitFor([&] { return refused.done; }));
    EXPECT_EQ(refused.code(), Code::refused);
}

TEST_F(LanguagePackPreparationTest, OnePromptAtATimeInTheOrderAsked) {
    ASSERT_TRUE(fake->start());
    Outcome first, second, third;
    prepare("es", "en", first);
    prepare("fr", "es", second);
    prepare("de", "en", third);  // no route: no prompt
    ASSERT_TRUE(waitFor([&] { return presenter->shown(); }));
    EXPECT_EQ(presenter->prompts.size(), 1u);
    // The count covers the request whose prompt is shown, the one waiting behind it and the one
    // without a route, which is not settled ahead of its turn: 1 + 1 + 1 = 3.
    EXPECT_EQ(preparation->pendingCount(), 3u);
    presenter->answer(true);
    // The next prompt waits until the first install has started.
    ASSERT_TRUE(waitFor([&] { return first.done; }));
    ASSERT_TRUE(waitFor([&] { return presenter->shown(); }));
    ASSERT_EQ(presenter->prompts.size(), 2u);
    EXPECT_EQ(presenter->prompts[1].source, "fr");
    presenter->answer(true);
    ASSERT_TRUE(waitFor([&] { return third.done; }));
    // Read without its own wait: requests finish in the order asked, so once the third is done the
    // second must be too.
    EXPECT_TRUE(second.done);
    EXPECT_EQ(second.code(), std::nullopt);
    EXPECT_EQ(third.code(), Code::unavailable);
    EXPECT_EQ(presenter->prompts.size(), 2u);
    // The filter leaves out the resolve and transaction calls. What remains must be one install
    // for each accepted prompt, in prompt order.
    EXPECT_EQ(fake->calls.filter(QStringLiteral("InstallPackages")),
              (QStringList{"InstallPackages 2 apertium-eng-spa;0.8.2-1;all;debian",
                           "InstallPackages 2 apertium-fr-es;0.9.2-1;all;debian"}));
    EXPECT_EQ(preparation->pendingCount(), 0u);
}

TEST_F(LanguagePackPreparationTest, WithdrawnRequestsCompleteAsCancelled) {
    ASSERT_TRUE(fake->start());
    Outcome shown, waiting, next;
    auto shownTicket = prepare("es", "en", shown);
    auto waitingTicket = prepare("fr", "es", waiting);
    prepare("es", "pt", next);
    ASSERT_TRUE(waitFor([&] { return presenter->shown(); }));

    // A request still in the queue completes inside cancel and leaves the visible prompt alone:
    // the dismiss count reaches 1 only with the next cancel.
    preparation->cancel(waitingTicket);
    EXPECT_TRUE(waiting.done);
    EXPECT_EQ(waiting.code(), Code::cancelled);

    preparation->cancel(shownTicket);
    EXPECT_EQ(shown.code(), Code::cancelled);
    EXPECT_EQ(presenter->dismissed, 1);
    preparation->cancel(shownTicket);  // again: nothing
    EXPECT_EQ(presenter->dismissed, 1);

    ASSERT_TRUE(waitFor([&] { return presenter->shown(); }));
    // Two prompts for three requests: es-en is the first and es-pt the second, because fr-es was
    // withdrawn before its turn.
    ASSERT_EQ(presenter->prompts.size(), 2u);
    EXPECT_EQ(presenter->prompts[1].target, "pt");
    presenter->answer(false);
    EXPECT_EQ(next.code(), Code::cancelled);
    EXPECT_TRUE(fake->calls.isEmpty());
}

// French reaches English through Spanish (fr-es, then es-en). Whatever the route still lacks is
// asked for once and installed in one go; what is already there is not asked for again.
TEST_F(LanguagePackPreparationTest, ARouteAsksOnceForEveryMissingPackage) {
    struct Case {
        const char* name;
        Status frenchToSpanish;
        Status spanishToEnglish;
        // Packages in the order of the route's legs; the prompt, the resolve and the install must
        // all keep that order.
        std::vector<std::string> packages;
        QString resolve;
        QString install;
    };
    const std::vector<Case> cases = {
        {"both legs missing",
         Status::supported,
         Status::supported,
         {"apertium-fr-es", "apertium-eng-spa"},
         "Resolve 65544 apertium-fr-es,apertium-eng-spa",
         "InstallPackages 2 apertium-fr-es;0.9.2-1;all;debian,apertium-eng-spa;0.8.2-1;all;debian"},
        {"first leg missing",
         Status::supported,
         Status::installed,
         {"apertium-fr-es"},
         "Resolve 65544 apertium-fr-es",
         "InstallPackages 2 apertium-fr-es;0.9.2-1;all;debian"},
        {"second leg missing",
         Status::installed,
         Status::supported,
         {"apertium-eng-spa"},
         "Resolve 65544 apertium-eng-spa",
         "InstallPackages 2 apertium-eng-spa;0.8.2-1;all;debian"},
    };
    ASSERT_TRUE(fake->start());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake and the presenter serve every case. Without clearing, the second case would
        // find two prompts where it expects one, and the calls of the first case as well.
        fake->calls.clear();
        presenter->prompts.clear();
        // A status set for one leg takes precedence over the default, so each case decides exactly
        // which legs are missing.
        engine->setStatus("fr", "es", c.frenchToSpanish);
        engine->setStatus("es", "en", c.spanishToEnglish);
        Outcome outcome;
        prepare("fr", "en", outcome);
        ASSERT_TRUE(waitFor([&] { return presenter->shown(); }));
        ASSERT_EQ(presenter->prompts.size(), 1u);
        EXPECT_EQ(presenter->prompts[0].sourceName, "French");
        EXPECT_EQ(presenter->prompts[0].targetName, "English");
        EXPECT_EQ(presenter->prompts[0].packages, c.packages);
        presenter->answer(true);
        ASSERT_TRUE(waitFor([&] { return outcome.done; }));
        EXPECT_EQ(outcome.code(), std::nullopt);
        EXPECT_EQ(presenter->prompts.size(), 1u) << "one confirmation for the whole route";
        // Comparing the whole filtered list also proves that there was a single resolve, with the
        // names joined by a comma, and not one for each leg.
        EXPECT_EQ(fake->calls.filter(QStringLiteral("Resolve")), QStringList{c.resolve});
        EXPECT_EQ(fake->calls.filter(QStringLiteral("InstallPackages")), QStringList{c.install});
    }
}

// A route that is there already needs no prompt; one whose package the service cannot give is
// not half installed.
TEST_F(LanguagePackPreparationTest, NothingMissingAndNothingInstallable) {
    ASSERT_TRUE(fake->start());
    // Makes both legs, fr-es and es-en, count as installed, so the request finishes through the
    // event loop without asking anyone.
    engine->setDefaultStatus(Status::installed);
    Outcome ready;
    prepare("fr", "en", ready);
    ASSERT_TRUE(waitFor([&] { return ready.done; }));
    EXPECT_EQ(ready.code(), std::nullopt);
    EXPECT_TRUE(presenter->prompts.empty());

    engine->setDefaultStatus(Status::supported);
    // Both legs are missing again but only the first can be had. The user is still asked, the
    // resolve then comes back one package short, and the request ends before any install call.
    fake->available = {QStringLiteral("apertium-fr-es;0.9.2-1;all;debian")};  // no eng-spa
    Outcome half;
    prepare("fr", "en", half);
    ASSERT_TRUE(waitFor([&] { return presenter->shown(); }));
    presenter->answer(true);
    ASSERT_TRUE(waitFor([&] { return half.done; }));
    EXPECT_EQ(half.code(), Code::unavailable);
    EXPECT_TRUE(fake->calls.filter(QStringLiteral("InstallPackages")).isEmpty());
}

}  // namespace
}  // namespace tolvane
