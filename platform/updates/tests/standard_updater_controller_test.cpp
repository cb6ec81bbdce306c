/*
 * Runs whole update sessions against a local HTTPS server, from the feed through download,
 * verification and unpacking to the swapped bundle and the relaunch. The fixture keeps the served
 * feed item and archive as plain members, so a test changes them, builds the controller with make
 * and then calls runCheck. What happened is read from the recording driver, the controller's last
 * outcome, the server's request list and snapshots of the disk. Time comes from a fake clock, and
 * work put on the main queue runs only when a test drains it or turns the event loop.
 */
#include "platform/updates/standard_updater_controller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>

#include "platform/foundation/main_queue.h"
#include "platform/foundation/testing/temp_home.h"
#include "platform/updates/qt_http_client.h"
#include "platform/updates/testing/event_loop_wait.h"
#include "platform/updates/testing/loopback_https_server.h"
#include "platform/updates/testing/test_certificate_authority.h"
#include "platform/updates/testing/update_fixtures.h"

namespace tolvane {
namespace {

using namespace test_support;

// Stands in for the user. It answers an offer inside the call itself, so a session never pauses
// for a decision; accept must be set before the check starts.
class RecordingUserDriver : public UpdateUserDriver {
  public:
    void showUpdateFound(const AppcastItem& item, const UpdateUserState& state,
                         std::function<void(bool)> reply) override {
        found.push_back(item.version);
        userInitiated.push_back(state.userInitiated);
        reply(accept);
    }
    void showUpdateNotFound(const UpdateUserState&) override { ++notFound; }
    void showUpdaterError(const std::string& message, const UpdateUserState&) override {
        errors.push_back(message);
    }
    bool accept = true;
    std::vector<std::string> found;
    std::vector<bool> userInitiated;
    int notFound = 0;
    std::vector<std::string> errors;
};

// The members are public because the spoil functions below reach them through a reference to this
// base class, which protected access would not allow from a derived test.
class UpdaterControllerTest : public ::testing::Test {
  public:
    // Also called again by hand for each bad update. The server survives those calls, while the
    // bundle, archive, item, clock and driver are made afresh; relaunched and the server's request
    // list are not reset here.
    void SetUp() override {
        ensureQtApplication();
        if (!server) server = std::make_unique<LoopbackHttpsServer>();
        prefix = home.root() / "prefix";
        bundle = makeInstalledBundle(prefix, "1.0.0");
        archive = makeBundleArchive("1.1.0");
        // Version, address, length and signature all match the archive, so a test that spoils one
        // of them knows which check must object.
        item = {"1.1.0", server->url("/Tolvane-1.1.0.tar.gz"), archive.size(), key.sign(archive)};
        // The handler reads item and archive when a request comes in, so changes made after SetUp
        // are what the controller gets to see.
        server->setHandler([this](const ServedRequest& request) -> ServedResponse {
            if (request.path == "/appcast.xml")
                return {200, makeFeed({item}), "application/rss+xml"};
            if (request.path == "/Tolvane-1.1.0.tar.gz")
                return {200, archive, "application/octet-stream"};
            return {404, ""};
        });
        clock = std::make_shared<FakeClock>();
        driver = std::make_shared<RecordingUserDriver>();
    }

    // An empty feedURL means the feed of the fixture's own server. The HTTP client is the real
    // one, given the test authority so that TLS is really exercised.
    std::shared_ptr<StandardUpdaterController> make(std::string feedURL = {}) {
        StandardUpdaterController::Dependencies d;
        d.configuration = {feedURL.empty() ? server->url("/appcast.xml") : feedURL,
                           key.publicKeyBase64()};
        d.currentVersion = "1.0.0";
        d.installedBundle = bundle;
        d.clock = clock;
        d.http = std::make_shared<QtHttpClient>(QList<QSslCertificate>{QSslCertificate(
            QByteArray::fromStdString(TestCertificates::shared().authorityCertificatePEM),
            QSsl::Pem)});
        d.userDriver = driver;
        // Recording the path replaces starting a program, which would leave the test process with
        // a child to look after.
        d.relaunch = [this](const std::filesystem::path& b) { relaunched.push_back(b); };
        controller = StandardUpdaterController::make(std::move(d));
        // Observing begins before startUpdater, so the recorded values include the false from
        // before the start.
        controller->observeCanCheckForUpdates([this](bool value) { canCheck.push_back(value); });
        return controller;
    }

    // The updater has to be started before it accepts a check. The wait works because
    // checkForUpdates makes canCheckForUpdates false until the session ends; were it still true,
    // the wait would return at once. A failed ASSERT here leaves only this helper, and the calling
    // test goes on.
    void runCheck() {
        controller->startUpdater();
        MainQueue::drain();
        controller->checkForUpdates();
        ASSERT_TRUE(runEventLoopUntil([this] { return controller->canCheckForUpdates(); }));
    }

    // Members are destroyed in reverse order, so the controller's pointer goes before the server,
    // and the temporary home goes last.
    TemporaryHome home;
    std::unique_ptr<LoopbackHttpsServer> server;
    Ed25519KeyPair key;
    std::filesystem::path prefix;
    std::filesystem::path bundle;
    std::string archive;
    FeedItem item;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<RecordingUserDriver> driver;
    std::shared_ptr<StandardUpdaterController> controller;
    std::vector<std::filesystem::path> relaunched;
    std::vector<bool> canCheck;
};

TEST_F(UpdaterControllerTest, AGoodUpdateIsOfferedVerifiedInstalledAndRelaunched) {
    make();
    runCheck();
    EXPECT_EQ(controller->lastOutcome(), "installed");
    EXPECT_EQ(driver->found, std::vector<std::string>{"1.1.0"});
    EXPECT_TRUE(driver->errors.empty());
    auto tree = snapshot(prefix);
    EXPECT_EQ(tree["lib/tolvane/Tolvane.app/Resources/version.txt"], "file:1.1.0");
    // The link inside the bundle must arrive as a link and not as a copy of the file it names.
    EXPECT_EQ(tree["lib/tolvane/Tolvane.app/Resources/current"], "link:version.txt");
    ASSERT_EQ(relaunched.size(), 1u);
    // The relaunch gets the installed path, not the staging folder the new version came from.
    EXPECT_EQ(relaunched[0], bundle);
    // Nothing is left beside the bundle.
    const std::filesystem::directory_iterator beside(bundle.parent_path());
    EXPECT_EQ(std::distance(begin(beside), end(beside)), 1);
    // Not startable before start; during the session false; after it true again.
    EXPECT_EQ(canCheck, (std::vector<bool>{false, true, false, true}));
}

TEST_F(UpdaterControllerTest, BadUpdatesAreRefusedAndNothingChangesOnDisk) {
    // spoil changes the fixture after SetUp, and expected is a part of the error text. It shows
    // that the intended check refused the update and not some other one.
    struct Case {
        const char* name;
        std::function<void(UpdaterControllerTest&)> spoil;
        std::string expected;
        std::string feedURL = {};
    };
    LoopbackHttpsServer plain(false);
    // This server would answer with a good feed, so a refusal in the http cases comes from the
    // address and not from a failed request.
    plain.setHandler([this](const ServedRequest&) {
        return ServedResponse{200, makeFeed({item}), "application/rss+xml"};
    });
    // Both length cases keep a valid signature. One byte too few makes the download exceed its
    // limit; one byte too many lets it finish but leaves it short of the announced size.
    const Case cases[] = {
        {"wrong signature",
         [](UpdaterControllerTest& t) { t.item.signature = Ed25519KeyPair().sign(t.archive); },
         "signature"},
        {"signature of other bytes",
         [](UpdaterControllerTest& t) { t.item.signature = t.key.sign(t.archive + "x"); },
         "signature"},
        {"length too small", [](UpdaterControllerTest& t) { t.item.length -= 1; }, "larger than"},
        {"length too large", [](UpdaterControllerTest& t) { t.item.length += 1; },
         "announced length"},
        {"http feed", [](UpdaterControllerTest&) {}, "feed is not an https",
         plain.url("/appcast.xml")},
        {"http archive",
         [&plain](UpdaterControllerTest& t) { t.item.url = plain.url("/Tolvane-1.1.0.tar.gz"); },
         "archive is not at an https"},
        {"dot-dot inside",
         [](UpdaterControllerTest& t) {
             t.archive =
                 makeTarGz({{ArchiveEntrySpec::file, "Tolvane.app/Resources/version.txt", "9"},
                            {ArchiveEntrySpec::file, "Tolvane.app/../../../evil", "x"}});
             // Length and signature are made to fit the altered archive, here and in the cases
             // below. Otherwise an earlier check would refuse it and the contents would never be
             // judged.
             t.item.length = t.archive.size();
             t.item.signature = t.key.sign(t.archive);
         },
         "leaves the folder"},
        {"link leaving",
         [](UpdaterControllerTest& t) {
             t.archive = makeTarGz({{ArchiveEntrySpec::directory, "Tolvane.app", "", 0755},
                                    {ArchiveEntrySpec::symlink, "Tolvane.app/l", "../../.."}});
             t.item.length = t.archive.size();
             t.item.signature = t.key.sign(t.archive);
         },
         "link leaves the folder"},
        {"chain of links leaving",
         [](UpdaterControllerTest& t) {
             // Unlike the link in the case before, neither target climbs above the unpacking
             // folder when read as plain text; the links have to be followed to see where they
             // lead. The bundle information carries the announced version, so that is not what
             // fails.
             t.archive = makeTarGz(
                 {{ArchiveEntrySpec::file, "Tolvane.app/Resources/Info.json", bundleInfo("1.1.0")},
                  {ArchiveEntrySpec::symlink, "Tolvane.app/a", ".."},
                  {ArchiveEntrySpec::symlink, "Tolvane.app/b", "a/../.."}});
             t.item.length = t.archive.size();
             t.item.signature = t.key.sign(t.archive);
         },
         "link leads outside the bundle"},
        // A genuinely signed older archive offered as the newer version.
        {"older archive offered as newer",
         [](UpdaterControllerTest& t) {
             // The item still announces 1.1.0. A signature vouches for the bytes and not for the
             // version in the feed, so only the version stored in the archive gives this one away.
             t.archive = makeBundleArchive("0.9.0");
             t.item.length = t.archive.size();
             t.item.signature = t.key.sign(t.archive);
         },
         "holds version 0.9.0, not the announced 1.1.0"},
        {"archive without bundle information",
         [](UpdaterControllerTest& t) {
             // Without Info.json there is no version to compare, and that must count as a mismatch
             // rather than be let through.
             t.archive = makeTarGz({{ArchiveEntrySpec::file, "Tolvane.app/bin/Tolvane", "x"}});
             t.item.length = t.archive.size();
             t.item.signature = t.key.sign(t.archive);
         },
         "holds version (none)"},
    };
    for (const auto& c : cases) {
        SetUp();
        c.spoil(*this);
        // Taken from the home root and not just the prefix, so files that escape the bundle and
        // staging leftovers are both noticed.
        const auto before = snapshot(home.root());
        make(c.feedURL);
        runCheck();
        EXPECT_NE(controller->lastOutcome(), "installed") << c.name;
        // The driver is new for each case, so this also proves that one failure is reported once.
        ASSERT_EQ(driver->errors.size(), 1u) << c.name;
        EXPECT_NE(driver->errors[0].find(c.expected), std::string::npos)
            << c.name << ": " << driver->errors[0];
        EXPECT_TRUE(relaunched.empty()) << c.name;
        EXPECT_EQ(snapshot(home.root()), before) << c.name;
        server->clearRequests();
        // SetUp keeps this list, so a relaunch from one case would otherwise be counted in the
        // next.
        relaunched.clear();
    }
    EXPECT_TRUE(plain.requests().empty());  // the http feed was never even asked for
}

TEST_F(UpdaterControllerTest, NoNewerVersionIsSaidOnlyToAUserWhoAsked) {
    // Equal to the installed version, which is enough for the item not to be an update.
    item.version = "1.0.0";
    make();
    runCheck();
    EXPECT_EQ(controller->lastOutcome(), "no_update");
    EXPECT_EQ(driver->notFound, 1);
    controller->checkForUpdatesInBackground();
    ASSERT_TRUE(runEventLoopUntil([this] { return controller->canCheckForUpdates(); }));
    // The background check found nothing either, but nobody asked for it, so the count stays at
    // one.
    EXPECT_EQ(driver->notFound, 1);
}

TEST_F(UpdaterControllerTest, ScheduledChecksRunOnlyAfterStartOnTheClock) {
    driver->accept = false;
    make();
    // Ten times the delay passes before the start, so a timer set while the controller was being
    // built would have fired by now.
    clock->advance(StandardUpdaterController::firstScheduledCheckDelay * 10);
    MainQueue::drain();
    EXPECT_TRUE(server->requests().empty());  // never started: no check

    controller->startUpdater();
    // The delay counts from startUpdater: one unit short of it nothing is requested, and the last
    // unit sets the check off. Each advance is followed by a drain so that work the timer puts on
    // the main queue gets to run.
    clock->advance(StandardUpdaterController::firstScheduledCheckDelay - 1);
    MainQueue::drain();
    EXPECT_TRUE(server->requests().empty());
    clock->advance(1);
    MainQueue::drain();
    // The driver notes the version and declines within the same call, so once this wait ends the
    // answer has already been given.
    ASSERT_TRUE(runEventLoopUntil([this] { return !driver->found.empty(); }));
    EXPECT_EQ(driver->userInitiated, std::vector<bool>{false});
    EXPECT_EQ(controller->lastOutcome(), "declined");
    EXPECT_EQ(server->requests().size(), 1u);  // declined: no download

    // Declining installed nothing, so the running version is still 1.0.0 and the next scheduled
    // check offers the same update again.
    clock->advance(StandardUpdaterController::scheduledCheckInterval);
    MainQueue::drain();
    ASSERT_TRUE(runEventLoopUntil([this] { return driver->found.size() == 2; }));
}

}  // namespace
}  // namespace tolvane
