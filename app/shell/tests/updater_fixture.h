/*
 * Runs whole update sessions inside the test process. The server answers from `item` and `archive`
 * as they stand at each request, so a test can change the offered version between two checks.
 * make() joins the framework's controller, the accepting driver and the hooks, whose calls end up
 * in vectors and counters the test reads afterwards. The server handler, the hooks and the driver
 * all point back into the fixture, so it must outlive every updater it makes. Call make() before
 * waitForSessionEnd(), which uses the controller stored there.
 */
#pragma once

// An Updater around a real update framework, fed by a loopback HTTPS server with a key pair made
// by the test, installing into a temporary prefix; every hook recorded.
#include <gtest/gtest.h>

#include "app/shell/tests/shell_test_application.h"
#include "app/shell/updater.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/testing/temp_home.h"
#include "platform/updates/qt_http_client.h"
#include "platform/updates/standard_updater_controller.h"
#include "platform/updates/testing/event_loop_wait.h"
#include "platform/updates/testing/loopback_https_server.h"
#include "platform/updates/testing/test_certificate_authority.h"
#include "platform/updates/testing/update_fixtures.h"

namespace tolvane::test_support {

// Stands in for the user: it says yes to each update found, so a session goes on without any
// window or click.
class AcceptingUserDriver : public UpdateUserDriver {
  public:
    void showUpdateFound(const AppcastItem& item, const UpdateUserState& state,
                         std::function<void(bool)> reply) override {
        found.push_back(item.version);
        // Keeps the activation count as it was at this moment, which shows whether activation came
        // before the update was shown. A value of 1 means one activation had already happened; -1
        // means no counter was connected.
        activationsWhenShown.push_back(activations ? *activations : -1);
        userInitiated.push_back(state.userInitiated);
        // Replies last and within the call, so the records above exist before the session moves
        // on.
        reply(true);
    }
    void showUpdateNotFound(const UpdateUserState&) override {}
    void showUpdaterError(const std::string& message, const UpdateUserState&) override {
        errors.push_back(message);
    }
    const int* activations = nullptr;
    std::vector<std::string> found;
    std::vector<int> activationsWhenShown;
    std::vector<bool> userInitiated;
    std::vector<std::string> errors;
};

class UpdaterFixture {
  public:
    explicit UpdaterFixture(const std::filesystem::path& prefix) {
        ensureShellTestApplication();
        updateServer = std::make_unique<LoopbackHttpsServer>();
        bundle = makeInstalledBundle(prefix, "1.0.0");
        archive = makeBundleArchive("1.1.0");
        // Size and signature are computed from the same bytes the handler serves. A test that
        // replaces `archive` must renew both; changing only `item.version` leaves them valid for
        // the download.
        item = {"1.1.0", updateServer->url("/Tolvane-1.1.0.tar.gz"), archive.size(),
                key.sign(archive), "Tolvane 1.1"};
        updateServer->setHandler([this](const ServedRequest& request) -> ServedResponse {
            if (request.path == "/appcast.xml")
                return {200, makeFeed({item}), "application/rss+xml"};
            if (request.path == "/Tolvane-1.1.0.tar.gz")
                return {200, archive, "application/octet-stream"};
            return {404, ""};
        });
        clock = std::make_shared<FakeClock>();
        driver = std::make_shared<AcceptingUserDriver>();
        driver->activations = &activations;
    }

    // `publicKey` null: the test's own key.
    std::unique_ptr<Updater> make(std::optional<std::string> publicKey = std::nullopt,
                                  bool recordTracking = true) {
        StandardUpdaterController::Dependencies d;
        d.configuration = {updateServer->url("/appcast.xml"),
                           publicKey.value_or(key.publicKeyBase64())};
        d.currentVersion = "1.0.0";
        d.installedBundle = bundle;
        d.clock = clock;
        // The client gets the test authority's certificate because the system's own authorities do
        // not know the loopback server.
        d.http = std::make_shared<QtHttpClient>(QList<QSslCertificate>{QSslCertificate(
            QByteArray::fromStdString(TestCertificates::shared().authorityCertificatePEM),
            QSsl::Pem)});
        d.userDriver = driver;
        // Only records the path, so the test process is not replaced.
        d.relaunch = [this](const std::filesystem::path& b) { relaunched.push_back(b); };
        // Copied before `d` is moved from, because the Updater below needs the same configuration
        // as the controller.
        const UpdateConfiguration configuration = d.configuration;
        controller = StandardUpdaterController::make(std::move(d));
        Updater::Hooks hooks;
        hooks.activate = [this] { ++activations; };
        // Reads the flag at each call, so a test may change it after make().
        hooks.isMailRunning = [this] { return mailRunning; };
        // No dialog opens. The callback is kept, and the test plays the user's click by calling
        // closeAlert(), which is empty until an alert has been requested.
        hooks.showAlert = [this](const Updater::RestartMailAlert& alert,
                                 std::function<void()> closed) {
            alerts.push_back(alert);
            closeAlert = std::move(closed);
        };
        if (recordTracking) {
            hooks.track = [this](const std::string& event, const PropertyValue::Dictionary& p) {
                tracked.emplace_back(event, p);
            };
        }
        auto updater = std::make_unique<Updater>(controller, configuration, std::move(hooks));
        // Work queued on the main queue during construction runs here, before the test looks at
        // the updater.
        MainQueue::drain();
        return updater;
    }

    // The end of a session shows as the controller allowing a new check, so call this once a check
    // is under way. A failed ASSERT leaves only this helper, not the calling test.
    void waitForSessionEnd() {
        ASSERT_TRUE(runEventLoopUntil([this] { return controller->canCheckForUpdates(); }));
    }

    std::string installedVersion() const { return snapshot(bundle)["Resources/version.txt"]; }

    std::unique_ptr<LoopbackHttpsServer> updateServer;
    Ed25519KeyPair key;
    std::filesystem::path bundle;
    std::string archive;
    FeedItem item;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<AcceptingUserDriver> driver;
    std::shared_ptr<StandardUpdaterController> controller;
    int activations = 0;
    bool mailRunning = false;
    std::vector<Updater::RestartMailAlert> alerts;
    std::function<void()> closeAlert;
    std::vector<std::pair<std::string, PropertyValue::Dictionary>> tracked;
    std::vector<std::filesystem::path> relaunched;
};

}  // namespace tolvane::test_support
