// The service over real processes, with mode files of a test folder whose stages are ordinary
// system programs (sed, tail, false) standing in for Apertium's.
#include "platform/translation/apertium_translation_service.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/foundation/testing/temp_home.h"
#include "platform/translation/translation_session.h"

namespace tolvane {
namespace {

using Status = LanguageAvailability::Status;
using Request = TranslationSession::Request;

// Child processes of this test process (running or not yet reaped).
size_t childProcessCount() {
    // Children are found by scanning /proc, so a finished child that nobody has waited for still
    // counts: its entry stays there until it is reaped. A result of 0 therefore means stopped and
    // reaped, not merely exited.
    size_t count = 0;
    const std::string self = std::to_string(::getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        // Process folders have numeric names; the rest of /proc (self, meminfo and so on) is
        // skipped.
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        // A process may disappear between the listing and this read; it is then passed over, not
        // treated as an error.
        if (!std::getline(stat, line)) continue;
        // The second field of stat is the program name in parentheses, and that name may itself
        // hold spaces or a ")". Searching for the last ")" is what keeps the following fields
        // aligned.
        auto close = line.rfind(')');
        if (close == std::string::npos) continue;
        // Skipping two characters passes the ")" and the space after it. From "812 (sed) S 800
        // ..." the rest is "S 800 ...", so state reads "S" and ppid reads "800", which is compared
        // as text with this process's own id.
        std::istringstream rest(line.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid == self) ++count;
    }
    return count;
}

// Gives each test an empty modes folder under a temporary home. A test describes its engine by
// writing mode files there, then builds the service from configuration(), adjusting the copy first
// where it needs other limits.
class ApertiumServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        modes_ = home_.root() / "modes";
        std::filesystem::create_directories(modes_);
    }

    // An existing mode of the same name is overwritten, which lets a test change an engine halfway
    // through. The temporary stream closes at the end of the statement, so the file is complete
    // when the method returns.
    void writeMode(const std::string& name, const std::string& text) {
        std::ofstream(modes_ / (name + ".mode")) << text << "\n";
    }

    // The ownership check is off because the temporary folder belongs to whoever runs the tests.
    // The ten-second stall limit bounds a test whose pipeline hangs; tests about stalling set
    // their own.
    ApertiumTranslationService::Configuration configuration() {
        ApertiumTranslationService::Configuration c;
        c.modesDirectory = modes_;
        c.requireSystemOwned = false;
        c.stallSeconds = 10;
        return c;
    }

    // Each request's client identifier is its index in the batch ("0", "1", ...), so a test can
    // check that an answer carries the identifier of its own text.
    static std::vector<Request> requests(const std::vector<std::string>& texts) {
        std::vector<Request> out;
        for (size_t i = 0; i < texts.size(); ++i) out.push_back({texts[i], std::to_string(i)});
        return out;
    }

    static std::vector<std::string> targets(const TranslationSession::Result& result) {
        std::vector<std::string> out;
        for (const auto& response : result.responses) out.push_back(response.targetText);
        return out;
    }

    test_support::TemporaryHome home_;
    std::filesystem::path modes_;
};

// Three outcomes are told apart: installed needs a usable mode file, supported means the direction
// is known but its file is absent, and unsupported covers both unknown directions and files that
// are present but cannot be used.
TEST_F(ApertiumServiceTest, AvailabilityFollowsTheTableAndTheModesFolder) {
    writeMode("spa-eng", "sed -u s/Hola/Hello/");
    writeMode("es-fr", "sed x; rm -rf /");             // in the table, but not a safe pipeline
    writeMode("ita-spa", "no-such-program-anywhere");  // in the table, program missing
    writeMode("de-en", "sed -u s/a/b/");               // a file for a direction outside the table
    // The link leads to a valid mode file, yet pt to es is expected to be unsupported below: a
    // mode reached through a symbolic link is not accepted.
    std::filesystem::create_symlink(modes_ / "spa-eng.mode", modes_ / "pt-es.mode");
    ApertiumTranslationService service(configuration());

    struct Case {
        std::string source, target;
        Status expected;
    };
    // Region subtags do not matter to the lookup, so es-MX to en-US finds the same spa-eng file as
    // es to en. Each direction stands alone: spa-eng being present leaves en to es merely
    // supported.
    const std::vector<Case> cases = {
        {"es", "en", Status::installed},
        {"es-MX", "en-US", Status::installed},
        {"en", "es", Status::supported},
        {"es", "pt", Status::supported},
        {"es", "fr", Status::unsupported},
        {"it", "es", Status::unsupported},
        {"de", "en", Status::unsupported},
        {"pt", "es", Status::unsupported},
        {"en", "de", Status::unsupported},
        {"zh-Hant", "en", Status::unsupported},
        {"../modes/spa", "eng", Status::unsupported},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(service.status(c.source, c.target, std::nullopt), c.expected)
            << c.source << "->" << c.target;
    }
    // The strategy changes nothing for this engine.
    EXPECT_EQ(service.status("es", "en", TranslationSession::Strategy::lowLatency),
              Status::installed);
}

TEST_F(ApertiumServiceTest, ASystemFolderMustBeRootOwnedAndWritableByNobodyElse) {
    writeMode("spa-eng", "sed -u s/Hola/Hello/");
    auto c = configuration();
    c.requireSystemOwned = true;
    // The service is built before the permissions are changed, and the same object must give
    // different answers below, so ownership and permissions have to be looked at again on each
    // query.
    ApertiumTranslationService service(c);

    std::filesystem::permissions(modes_, std::filesystem::perms::all);  // 0777
    EXPECT_EQ(service.status("es", "en", std::nullopt), Status::unsupported);
    // The service lives on the stack, so the shared pointer gets a deleter that does nothing; an
    // ordinary one would delete a local object. The service is declared before the session and so
    // outlives it.
    TranslationSession session("es", "en", std::nullopt,
                               std::shared_ptr<TranslationService>(&service, [](auto*) {}));
    auto result = session.translations(requests({"Hola"}));
    ASSERT_FALSE(result.succeeded());
    EXPECT_NE(result.error->find("cannot be used"), std::string::npos) << *result.error;

    // The folder goes back to 0755, so that its own permissions no longer explain a refusal and
    // the group-writable mode file can be tested next.
    std::filesystem::permissions(
        modes_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                    std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                    std::filesystem::perms::others_exec);
    std::filesystem::permissions(modes_ / "spa-eng.mode", std::filesystem::perms::group_write,
                                 std::filesystem::perm_options::add);
    EXPECT_EQ(service.status("es", "en", std::nullopt), Status::unsupported);
    std::filesystem::permissions(modes_ / "spa-eng.mode", std::filesystem::perms::group_write,
                                 std::filesystem::perm_options::remove);
    // With the permissions right again, only ownership is left to decide. The files belong to the
    // user running the tests, so the expected status depends on whether that user is root.
    if (::geteuid() == 0) {
        EXPECT_EQ(service.status("es", "en", std::nullopt), Status::installed);
    } else {
        EXPECT_EQ(service.status("es", "en", std::nullopt), Status::unsupported);  // not root's
    }
}

TEST_F(ApertiumServiceTest, TranslatesABatchThroughOneWarmPipelineAndReusesIt) {
    // The -u flag matters: sed would otherwise hold its output in a buffer when writing to a pipe,
    // and the service would wait for an answer that had not been sent. The same goes for the other
    // sed modes here.
    writeMode("spa-eng", "sed -u s/Hola/Hello/g | sed -u 's/mundo/world/g'");
    auto service = std::make_shared<ApertiumTranslationService>(configuration());
    {
        // A session keeps its pipeline between batches and gives it back when it is destroyed,
        // which is why the block has to end before the idle pipelines are counted.
        TranslationSession session("es", "en", std::nullopt, service);
        auto result = session.translations(
            requests({"Hola mundo", "[Hola] <x1>mundo</x1> a@b.c ~ ^$ \\", "", "línea\nHola"}));
        ASSERT_TRUE(result.succeeded()) << *result.error;
        // The second text mixes words to translate with characters the stream format reserves.
        // Getting it back with just the two words changed shows that escaping and unescaping
        // cancel out across a real pipeline.
        EXPECT_EQ(targets(result),
                  (std::vector<std::string>{"Hello world", "[Hello] <x1>world</x1> a@b.c ~ ^$ \\",
                                            "", "línea\nHello"}));
        ASSERT_EQ(result.responses.size(), 4u);
        EXPECT_EQ(result.responses[1].clientIdentifier, "1");
        EXPECT_EQ(result.responses[1].sourceText, "[Hola] <x1>mundo</x1> a@b.c ~ ^$ \\");

        auto second = session.translations(requests({"mundo"}));
        ASSERT_TRUE(second.succeeded());
        EXPECT_EQ(targets(second), (std::vector<std::string>{"world"}));
    }
    // Two batches in one session needed one start, and the pipeline now lies idle, ready for the
    // next session of the same direction.
    EXPECT_EQ(service->pipelinesStarted(), 1u);
    EXPECT_EQ(service->idlePipelineCount(), 1u);
    {
        TranslationSession session("es", "en", std::nullopt, service);
        EXPECT_EQ(targets(session.translations(requests({"Hola"}))),
                  (std::vector<std::string>{"Hello"}));
    }
    EXPECT_EQ(service->pipelinesStarted(), 1u);  // the warm pipeline served the second session
    EXPECT_EQ(service->idlePipelineCount(), 1u);
}

// The batch is some 900 KB (300 texts of about 3,000 bytes), far beyond the usual 64 KiB of a
// Linux pipe. Writing it all before reading any answer would block both sides: sed on its full
// output, the service on sed's full input.
TEST_F(ApertiumServiceTest, ALongBatchFlowsThroughWithoutFillingThePipes) {
    writeMode("spa-eng", "sed -u s/Hola/Hello/g");
    auto service = std::make_shared<ApertiumTranslationService>(configuration());
    std::vector<std::string> texts;
    for (int i = 0; i < 300; ++i)
        texts.push_back("Hola " + std::to_string(i) + " " + std::string(3000, 'x'));
    TranslationSession session("es", "en", std::nullopt, service);
    auto result = session.translations(requests(texts));
    ASSERT_TRUE(result.succeeded()) << *result.error;
    ASSERT_EQ(result.responses.size(), texts.size());
    // Each text carries its own number, so an answer paired with the wrong request would fail here
    // even though the padding is the same everywhere.
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(result.responses[i].targetText,
                  "Hello " + std::to_string(i) + " " + std::string(3000, 'x'));
    }
}

TEST_F(ApertiumServiceTest, EmptyBatchStartsNothing) {
    writeMode("spa-eng", "sed -u s/Hola/Hello/g");
    auto service = std::make_shared<ApertiumTranslationService>(configuration());
    TranslationSession session("es", "en", std::nullopt, service);
    // An empty batch counts as a success with no responses. Creating the session starts no process
    // either, so the count of started pipelines stays at zero.
    auto result = session.translations({});
    EXPECT_TRUE(result.succeeded());
    EXPECT_TRUE(result.responses.empty());
    EXPECT_EQ(service->pipelinesStarted(), 0u);
}

TEST_F(ApertiumServiceTest,
       NotInstalledUnsupportedAndHostileDirectionsFailWithoutStartingAnything) {
    // One usable mode is present, so the refusals below come from the directions asked for and not
    // from an empty folder.
    writeMode("spa-eng", "sed -u s/Hola/Hello/g");
    auto service = std::make_shared<ApertiumTranslationService>(configuration());
    struct Case {
        std::string source, target, fragment;
    };
    // The first direction is known but has no mode file, hence "not installed". The others match
    // no known direction and are refused as such, whatever path or shell characters they contain.
    const std::vector<Case> cases = {
        {"en", "es", "is not installed"},
        {"en", "de", "is not supported"},
        {"../../../../bin/sh", "en", "is not supported"},
        {"es", "en; touch /tmp/x", "is not supported"},
        {"xx", "en", "is not supported"},
    };
    for (const auto& c : cases) {
        TranslationSession session(c.source, c.target, std::nullopt, service);
        auto result = session.translations(requests({"Hola"}));
        ASSERT_FALSE(result.succeeded()) << c.source;
        EXPECT_NE(result.error->find(c.fragment), std::string::npos) << *result.error;
    }
    EXPECT_EQ(service->pipelinesStarted(), 0u);
}

TEST_F(ApertiumServiceTest, APipelineThatDiesIsRestartedForTheUnansweredTexts) {
    // sed quits (without answering) on its third text; a fresh one takes over from there.
    writeMode("spa-eng", "sed -u 3Q");
    auto service = std::make_shared<ApertiumTranslationService>(configuration());
    TranslationSession session("es", "en", std::nullopt, service);
    auto result = session.translations(requests({"a", "b", "c", "d"}));
    // The answers already received must be kept. If all four texts were sent again, the second sed
    // would also quit at its third and "c" would never be answered; resuming at "c" leaves the new
    // process just two texts, "c" and "d".
    ASSERT_TRUE(result.succeeded()) << *result.error;
    EXPECT_EQ(targets(result), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(service->pipelinesStarted(), 2u);
}

// The restart is tried once for a text that gets no answer. The first engine stops at BOOM, the
// second is handed BOOM again and stops too, and the batch then fails as a whole, including the
// text that was already answered.
TEST_F(ApertiumServiceTest, ATextThatKillsTheEngineTwiceFailsTheBatchAndTheNextBatchWorks) {
    writeMode("spa-eng", "sed -u /BOOM/Q");
    auto service = std::make_shared<ApertiumTranslationService>(configuration());
    TranslationSession session("es", "en", std::nullopt, service);
    auto result = session.translations(requests({"fine", "BOOM", "after"}));
    ASSERT_FALSE(result.succeeded());
    EXPECT_NE(result.error->find("stopped unexpectedly"), std::string::npos) << *result.error;
    EXPECT_EQ(service->pipelinesStarted(), 2u);

    // The failure is not remembered: the same session gets a working pipeline for its next batch.
    auto next = session.translations(requests({"fine"}));
    ASSERT_TRUE(next.succeeded());
    EXPECT_EQ(targets(next), (std::vector<std::string>{"fine"}));
}

// The program false exits without reading its input. The service has to notice the exit itself and
// not sit out the ten-second stall limit; it makes its second attempt, then reports the error.
TEST_F(ApertiumServiceTest, AnEngineThatExitsAtOnceIsReportedNotWaitedFor) {
    writeMode("spa-eng", "false");
    auto service = std::make_shared<ApertiumTranslationService>(configuration());
    TranslationSession session("es", "en", std::nullopt, service);
    auto result = session.translations(requests({"Hola"}));
    ASSERT_FALSE(result.succeeded());
    EXPECT_EQ(service->pipelinesStarted(), 2u);
    // Both attempts must have been reaped by the time the batch returns, not just at the end of
    // the session.
    EXPECT_EQ(childProcessCount(), 0u);
}

TEST_F(ApertiumServiceTest, AnAnswerOutOfStepIsNeverTakenAsATranslation) {
    // This stage writes in front of the sequence block, as a stage gone astray would.
    writeMode("spa-eng", "sed -u 's/^/X/'");
    auto service = std::make_shared<ApertiumTranslationService>(configuration());
    TranslationSession session("es", "en", std::nullopt, service);
    auto result = session.translations(requests({"Hola"}));
    ASSERT_FALSE(result.succeeded());
    // Nothing is handed back in place of the translation, not even the source text.
    EXPECT_TRUE(result.responses.empty());
}

TEST_F(ApertiumServiceTest, AHungPipelineIsKilledAndReaped) {
    writeMode("spa-eng", "tail -f /dev/null");  // reads nothing, answers nothing
    auto c = configuration();
    // The hang lasts for as long as the limit allows, so a short limit keeps the test quick.
    c.stallSeconds = 0.2;
    auto service = std::make_shared<ApertiumTranslationService>(c);
    {
        TranslationSession session("es", "en", std::nullopt, service);
        auto result = session.translations(requests({"Hola"}));
        ASSERT_FALSE(result.succeeded());
        EXPECT_NE(result.error->find("stopped answering"), std::string::npos) << *result.error;
        // This is checked while the session is still alive: the batch itself kills and reaps the
        // hung process instead of leaving that to a destructor.
        EXPECT_EQ(childProcessCount(), 0u);
    }
    // A pipeline that stopped answering must not return to the idle ones, where the next session
    // would pick it up.
    EXPECT_EQ(service->idlePipelineCount(), 0u);
}

TEST_F(ApertiumServiceTest, CancellationEndsTheWaitAndKillsThePipeline) {
    writeMode("spa-eng", "tail -f /dev/null");
    auto c = configuration();
    // With a stall limit of 600 seconds, a prompt end of the batch can only come from the token.
    c.stallSeconds = 600;
    auto service = std::make_shared<ApertiumTranslationService>(c);
    // The token and the result are used by the worker thread, so they are declared before it and
    // stay alive until it has been joined.
    CancellationToken token;
    TranslationSession::Result result;
    std::thread worker([&] {
        TranslationSession session("es", "en", std::nullopt, service);
        result = session.translations(requests({"Hola"}), &token);
    });
    token.cancel();  // before or during the wait: either way the batch ends now, not in 600 s
    // The result may be read only after this join; before it, the worker could still be writing to
    // it.
    worker.join();
    ASSERT_FALSE(result.succeeded());
    EXPECT_NE(result.error->find("cancelled"), std::string::npos) << *result.error;
    EXPECT_EQ(service->idlePipelineCount(), 0u);
    EXPECT_EQ(childProcessCount(), 0u);
}

TEST_F(ApertiumServiceTest, IdlePipelinesAreCappedPerPairAndStoppedAfterTheirLifetime) {
    writeMode("spa-eng", "sed -u s/Hola/Hello/g");
    // Idle time is measured on this clock, which moves when the test advances it, so five minutes
    // of waiting cost nothing.
    auto clock = std::make_shared<FakeClock>();
    auto c = configuration();
    c.clock = clock;
    c.idlePipelinesPerPair = 2;
    c.idleLifetimeSeconds = 300;
    auto service = std::make_shared<ApertiumTranslationService>(c);
    {
        // All three sessions are alive together, and each holds on to the pipeline it used. None
        // can borrow another's, so even batches run one after the other need three pipelines.
        TranslationSession a("es", "en", std::nullopt, service);
        TranslationSession b("es", "en", std::nullopt, service);
        TranslationSession d("es", "en", std::nullopt, service);
        for (auto* session : {&a, &b, &d})
            ASSERT_TRUE(session->translations(requests({"Hola"})).succeeded());
        EXPECT_EQ(service->pipelinesStarted(), 3u);  // one each while all three are busy
    }
    // Three pipelines come back when the sessions end, but the pair may keep two. The surplus one
    // is stopped at once, as the count of child processes confirms.
    EXPECT_EQ(service->idlePipelineCount(), 2u);
    EXPECT_EQ(childProcessCount(), 2u);
    // After 299 seconds the pipelines are still within their 300-second lifetime; two more seconds
    // make 301, and both are stopped and reaped.
    clock->advance(299);
    EXPECT_EQ(service->idlePipelineCount(), 2u);
    clock->advance(2);
    EXPECT_EQ(service->idlePipelineCount(), 0u);
    EXPECT_EQ(childProcessCount(), 0u);
}

TEST_F(ApertiumServiceTest, DestroyingTheServiceStopsItsIdlePipelines) {
    // Two stages mean two child processes, so the final count also shows that every stage of a
    // pipeline is stopped, not just the first.
    writeMode("spa-eng", "sed -u s/Hola/Hello/g | sed -u s/a/a/");
    {
        auto service = std::make_shared<ApertiumTranslationService>(configuration());
        // Locals are destroyed in reverse order, so the session ends first and gives its pipeline
        // back, and the service is then released with an idle pipeline to stop.
        TranslationSession session("es", "en", std::nullopt, service);
        ASSERT_TRUE(session.translations(requests({"Hola"})).succeeded());
    }
    EXPECT_EQ(childProcessCount(), 0u);
}

TEST_F(ApertiumServiceTest, ARouteIsInstalledOnlyWhenEveryLegIs) {
    // The one service is used while mode files come and go, so it has to see the folder as it is
    // at each query and not as it was when constructed.
    ApertiumTranslationService service(configuration());
    struct Step {
        std::vector<std::string> modes;  // the folder's mode files, the rest absent
        Status frenchIntoEnglish;
        std::vector<std::string> missing;
        std::optional<std::string> missingLanguage;  // the download that completes the route
    };
    // French reaches English through Spanish, so two packs are involved. The language to download
    // belongs to the first leg that is missing: French, as the caller wrote it, while fr-es is
    // absent, then Spanish once only spa-eng is.
    const std::vector<Step> steps = {
        {{}, Status::supported, {"apertium-fr-es", "apertium-eng-spa"}, "fr-FR"},
        {{"spa-eng"}, Status::supported, {"apertium-fr-es"}, "fr-FR"},
        {{"fr-es"}, Status::supported, {"apertium-eng-spa"}, "es"},
        {{"fr-es", "spa-eng"}, Status::installed, {}, std::nullopt},
    };
    for (const auto& step : steps) {
        // Both files are removed before each step, so a step depends on its own list and not on
        // what the previous one left behind.
        for (const char* mode : {"fr-es", "spa-eng"})
            std::filesystem::remove(modes_ / (std::string(mode) + ".mode"));
        for (const auto& mode : step.modes) writeMode(mode, "sed -u s/a/b/");
        EXPECT_EQ(service.status("fr", "en", std::nullopt), step.frenchIntoEnglish)
            << step.modes.size();
        EXPECT_EQ(service.missingPackages("fr-FR", "en-GB"), step.missing) << step.modes.size();
        EXPECT_EQ(service.missingLanguage("fr-FR", "en-GB"), step.missingLanguage)
            << step.modes.size();
    }
    // A leg that is there but unusable makes the route unusable; it is not a missing pack.
    writeMode("fr-es", "sed x; rm -rf /");
    EXPECT_EQ(service.status("fr", "en", std::nullopt), Status::unsupported);
    EXPECT_TRUE(service.missingPackages("fr", "en").empty());
    EXPECT_EQ(service.missingLanguage("fr", "en"), std::nullopt);
    std::filesystem::remove(modes_ / "spa-eng.mode");
    // One leg is now unusable and the other absent. The unusable leg decides the status, since no
    // download would complete the route, while the list of packages still names the absent one.
    EXPECT_EQ(service.status("fr", "en", std::nullopt), Status::unsupported);
    EXPECT_EQ(service.missingPackages("fr", "en"), (std::vector<std::string>{"apertium-eng-spa"}));
    // No route, nothing to install.
    EXPECT_EQ(service.status("de", "en", std::nullopt), Status::unsupported);
    EXPECT_TRUE(service.missingPackages("de", "en").empty());
    EXPECT_EQ(service.missingLanguage("de", "en"), std::nullopt);
    EXPECT_TRUE(service.missingPackages("../fr", "en").empty());
}

TEST_F(ApertiumServiceTest, AnInstalledWayIsTakenWhenThePreferredOneIsNotInstalled) {
    // Spanish and Catalan are joined directly by apertium-spa-cat and through English by the
    // English packs; with only the English ones here, the way through English is the one.
    writeMode("spa-eng", "sed -u s/Hola/Hello/g");
    // Each mode turns one known word into another, so the final text reveals which engines it
    // passed through and in what order.
    writeMode("eng-cat", "sed -u s/Hello/Hola-ca/g");
    writeMode("cat-eng", "sed -u s/Bon/Good/g");
    writeMode("eng-spa", "sed -u s/Good/Buen/g");
    auto service = std::make_shared<ApertiumTranslationService>(configuration());
    struct Case {
        std::string source, target;
        Status status;
        std::vector<std::string> legs;  // the packs of the way taken
    };
    // One pack serves both of its directions: es to ca runs spa-eng and then eng-cat, and ca to es
    // runs cat-eng and then eng-spa, so the same two packs appear in reverse order.
    const std::vector<Case> cases = {
        {"es", "ca", Status::installed, {"apertium-eng-spa", "apertium-eng-cat"}},
        {"ca", "es", Status::installed, {"apertium-eng-cat", "apertium-eng-spa"}},
        // No installed way: the preferred one, and its pack is the download.
        {"gl", "ca", Status::supported, {"apertium-es-gl", "apertium-spa-cat"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(service->status(c.source, c.target, std::nullopt), c.status) << c.source;
        std::vector<std::string> packs;
        for (const auto& leg : service->route(c.source, c.target)) packs.push_back(leg.package);
        EXPECT_EQ(packs, c.legs) << c.source;
    }
    EXPECT_TRUE(service->missingPackages("es", "ca").empty());
    EXPECT_EQ(service->missingLanguage("es", "ca"), std::nullopt);
    EXPECT_EQ(service->missingPackages("gl", "ca"),
              (std::vector<std::string>{"apertium-es-gl", "apertium-spa-cat"}));
    // A leg counts by its own pack: Spanish reaching Catalan through English does not make
    // apertium-spa-cat any less missing from Galician's way.
    writeMode("gl-es", "sed -u s/a/b/");
    // Galician to Spanish is now in place, but the second leg still needs spa-cat. The route stays
    // supported, one package is missing, and the language to fetch is the one where that leg
    // starts.
    EXPECT_EQ(service->status("gl", "ca", std::nullopt), Status::supported);
    EXPECT_EQ(service->missingPackages("gl", "ca"), (std::vector<std::string>{"apertium-spa-cat"}));
    EXPECT_EQ(service->missingLanguage("gl", "ca"), "es");
    {
        TranslationSession session("es", "ca", std::nullopt, service);
        auto result = session.translations(requests({"Hola"}));
        ASSERT_TRUE(result.succeeded()) << result.error.value_or("");
        // "Hola" becomes "Hello" in the first leg and "Hola-ca" in the second, so this result can
        // only come from the way through English.
        EXPECT_EQ(targets(result), (std::vector<std::string>{"Hola-ca"}));
    }
    // Once the direct pair is there, it is the way again.
    writeMode("spa-cat", "sed -u s/Hola/Direct/g");
    EXPECT_EQ(service->route("es", "ca").size(), 1u);
    TranslationSession session("es", "ca", std::nullopt, service);
    // The direct mode answers "Direct", where the way through English would still have given
    // "Hola-ca".
    EXPECT_EQ(targets(session.translations(requests({"Hola"}))),
              (std::vector<std::string>{"Direct"}));
}

TEST_F(ApertiumServiceTest, ARouteRunsEveryTextThroughBothLegsOnWarmPipelines) {
    writeMode("fr-es", "sed -u s/Bonjour/Hola/g | sed -u s/monde/mundo/g");
    writeMode("spa-eng", "sed -u s/Hola/Hello/g | sed -u s/mundo/world/g");
    auto service = std::make_shared<ApertiumTranslationService>(configuration());
    {
        TranslationSession session("fr", "en", std::nullopt, service);
        auto result = session.translations(
            requests({"Bonjour monde", "<x1>Bonjour</x1> [<x2>monde</x2>] a@b.c ~ \\", ""}));
        ASSERT_TRUE(result.succeeded()) << *result.error;
        // The first text goes from "Bonjour monde" to "Hola mundo" to "Hello world". The second
        // shows that markers, brackets and an address survive being encoded and decoded once per
        // leg.
        EXPECT_EQ(targets(result),
                  (std::vector<std::string>{"Hello world",
                                            "<x1>Hello</x1> [<x2>world</x2>] a@b.c ~ \\", ""}));
        // The response must carry the text the caller sent, not the Spanish that passed between
        // the legs.
        EXPECT_EQ(result.responses[1].sourceText, "<x1>Bonjour</x1> [<x2>monde</x2>] a@b.c ~ \\");
        EXPECT_EQ(result.responses[1].clientIdentifier, "1");
        auto second = session.translations(requests({"monde"}));
        ASSERT_TRUE(second.succeeded());
        EXPECT_EQ(targets(second), (std::vector<std::string>{"world"}));
    }
    EXPECT_EQ(service->pipelinesStarted(), 2u);  // one per leg, for both batches
    EXPECT_EQ(service->idlePipelineCount(), 2u);
    {
        // The legs' pipelines are the directions' own: a direct Spanish session reuses one.
        TranslationSession session("es", "en", std::nullopt, service);
        EXPECT_EQ(targets(session.translations(requests({"Hola"}))),
                  (std::vector<std::string>{"Hello"}));
    }
    EXPECT_EQ(service->pipelinesStarted(), 2u);
}

TEST_F(ApertiumServiceTest, ARouteWithALegMissingOrFailingTranslatesNothing) {
    writeMode("spa-eng", "sed -u s/Hola/Hello/g");
    auto service = std::make_shared<ApertiumTranslationService>(configuration());
    {
        TranslationSession session("fr", "en", std::nullopt, service);
        auto result = session.translations(requests({"Bonjour"}));
        ASSERT_FALSE(result.succeeded());
        // The error names the whole direction that was asked for, not the leg that is missing.
        EXPECT_NE(result.error->find("fr to en is not installed"), std::string::npos)
            << *result.error;
        // The Spanish to English leg was available, yet it was not started: every leg has to be
        // present before any pipeline is.
        EXPECT_EQ(service->pipelinesStarted(), 0u);
    }
    // The second leg brings its engine down on every text: the batch fails, nothing half-done
    // comes back, and the first leg's pipeline is kept for later.
    writeMode("fr-es", "sed -u s/Bonjour/Hola/g");
    // The first leg turns "Bonjour" into "Hola", and this mode quits on any line with "Hola", so
    // the second leg fails on its restart as well.
    writeMode("spa-eng", "sed -u /Hola/Q");
    {
        TranslationSession session("fr", "en", std::nullopt, service);
        auto result = session.translations(requests({"Bonjour"}));
        ASSERT_FALSE(result.succeeded());
        EXPECT_TRUE(result.responses.empty());
        EXPECT_NE(result.error->find("stopped unexpectedly"), std::string::npos) << *result.error;
    }
    // The one idle pipeline is the first leg's, which did its work; the second leg's engines died
    // and were not kept.
    EXPECT_EQ(service->idlePipelineCount(), 1u);
    EXPECT_EQ(childProcessCount(), 1u);
}

}  // namespace
}  // namespace tolvane

namespace tolvane {
namespace {

// An analyser stands first in a mode: here a stand-in for lt-proc that reads every word as a
// name, so the test sees what the service sends it and how it reads the answer.
class ApertiumAnalyserTest : public ApertiumServiceTest {
  protected:
    void SetUp() override {
        ApertiumServiceTest::SetUp();
        programs_ = home_.root() / "programs";
        std::filesystem::create_directories(programs_);
        const auto analyser = programs_ / "lt-proc";
        // With -z, sed works on records ending in NUL, which is how chunks end, so each chunk is
        // answered as a unit. "[5]Pierre" comes out as "[5]^Pierre/Pierre<np><ant>$", a word with
        // a single reading. The exec replaces the shell, leaving one process per stage.
        std::ofstream(analyser) << "#!/bin/sh\n"
                                   "exec sed -u -z 's/^\\(\\[[0-9]*\\]\\)\\([A-Za-z]*\\)/"
                                   "\\1^\\2\\/\\2<np><ant>$/'\n";
        // A file created through a stream has no execute permission, and without it the service
        // could not run the script.
        std::filesystem::permissions(analyser, std::filesystem::perms::owner_all);
    }

    // This hides the base method instead of overriding it, so tests of this fixture get the
    // extended version. The added folder supplies lt-proc, and the system folders still supply
    // sed.
    ApertiumTranslationService::Configuration configuration() {
        auto c = ApertiumServiceTest::configuration();
        c.programDirectories = {programs_, "/usr/bin", "/bin"};
        return c;
    }

    std::filesystem::path programs_;
};

TEST_F(ApertiumAnalyserTest, TheFirstLegsAnalyserReadsTheWordsAndStaysWarm) {
    writeMode("fr-es", "lt-proc -w '/x/fr-es.automorf.bin' | sed -u s/a/b/");
    // The second leg takes no part in the reading, but without it the route from French to English
    // would not be installed and no reading would be given.
    writeMode("spa-eng", "sed -u s/a/b/");
    ApertiumTranslationService service(configuration());
    const WordReading name{WordReading::WordClass::properNoun, false};
    for (int round = 0; round < 2; ++round) {
        // The words come back in the order given, one analysis per text. The null token means that
        // this caller never gives up.
        auto analyses = service.analyse("fr", "en", {"Pierre", "Claire"}, nullptr);
        ASSERT_TRUE(analyses);
        EXPECT_EQ(*analyses,
                  (std::vector<TextAnalysis>{{{"Pierre", {name}}}, {{"Claire", {name}}}}));
    }
    EXPECT_EQ(service.pipelinesStarted(), 1u);  // the analyser alone, kept for the second ask
    EXPECT_EQ(service.idlePipelineCount(), 1u);
}

// An analyser that starts slowly is never thrown away: its caller may give up (its time for the
// reading ran out), the analyser finishes starting and answers, the answer is set aside, and the
// next reading finds it warm. A reading asked for while it still starts waits for it instead of
// starting another, and gives up with its caller.
TEST_F(ApertiumAnalyserTest, ASlowStartIsKeptForTheNextReadingWhenItsCallerGivesUp) {
    const auto started = home_.root() / "started";
    // The script from SetUp is overwritten in place and so keeps its execute permission. The new
    // one waits for the file "started" before it reads anything, which puts the moment of
    // readiness in the test's hands.
    std::ofstream(programs_ / "lt-proc")
        << "#!/bin/sh\n"
           "while [ ! -e '" +
               started.string() +
               "' ]; do sleep 0.01; done\n"
               "exec sed -u -z 's/^\\(\\[[0-9]*\\]\\)\\([A-Za-z]*\\)/\\1^\\2\\/\\2<np><ant>$/'\n";
    writeMode("fr-es", "lt-proc -w '/x/fr-es.automorf.bin' | sed -u s/a/b/");
    writeMode("spa-eng", "sed -u s/a/b/");
    ApertiumTranslationService service(configuration());
    CancellationToken givenUp;
    // It starts out holding an empty list, so the missing value checked after the join must have
    // come from the call itself.
    std::optional<std::vector<TextAnalysis>> first = std::vector<TextAnalysis>{};
    std::thread reading([&] { first = service.analyse("fr", "en", {"Pierre"}, &givenUp); });
    while (service.pipelinesStarted() == 0) std::this_thread::yield();
    // The loop above waits until the analyser has been launched, so the cancellation arrives
    // during its start and not before there is anything to keep.
    givenUp.cancel();
    CancellationToken alsoGivenUp;
    // This token is cancelled in advance because the call runs on the thread that later creates
    // the "started" file. A caller that did not give up would wait here for a file that could
    // never appear.
    alsoGivenUp.cancel();
    EXPECT_EQ(service.analyse("fr", "en", {"Claire"}, &alsoGivenUp), std::nullopt);
    EXPECT_EQ(service.pipelinesStarted(), 1u);

    std::ofstream(started) << "";  // the analyser is ready at last
    // The file is written before this join, so the reading thread can finish even if it is still
    // waiting for the analyser.
    reading.join();
    EXPECT_EQ(first, std::nullopt);
    EXPECT_EQ(service.idlePipelineCount(), 1u);
    const WordReading name{WordReading::WordClass::properNoun, false};
    // The answer to "Pierre" was produced after its caller had left. Getting "Claire" here shows
    // that the late answer was discarded and not taken for the next one.
    EXPECT_EQ(service.analyse("fr", "en", {"Claire"}, nullptr),
              (std::vector<TextAnalysis>{{{"Claire", {name}}}}));
    EXPECT_EQ(service.pipelinesStarted(), 1u);
}

TEST_F(ApertiumAnalyserTest, WithoutAnAnalyserFirstOrAnInstalledWayThereIsNoReading) {
    writeMode("spa-eng", "sed -u s/a/b/");                        // no analyser first
    writeMode("eng-spa", "lt-proc -b '/x/eng-spa.autobil.bin'");  // lt-proc, but not analysing
    ApertiumTranslationService service(configuration());
    // The last two directions fail for other reasons: French lacks its first leg, and German to
    // English has no route at all.
    for (const auto& [source, target] : std::vector<std::pair<std::string, std::string>>{
             {"es", "en"}, {"en", "es"}, {"fr", "en"}, {"de", "en"}}) {
        // The result is no value, as opposed to an empty list, so a caller can tell "no reading
        // available" from "nothing found".
        EXPECT_EQ(service.analyse(source, target, {"Mar"}, nullptr), std::nullopt)
            << source << "->" << target;
    }
    // Whether a reading is possible is settled from the mode files alone, before any process is
    // started.
    EXPECT_EQ(service.pipelinesStarted(), 0u);
}

}  // namespace
}  // namespace tolvane
