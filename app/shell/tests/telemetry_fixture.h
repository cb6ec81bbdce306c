/*
 * Runs the real usage-statistics service against a local HTTPS server, so that tests can choose
 * the reply statuses and read back what was sent. A test calls make(), triggers some sending,
 * calls settle() and then looks at batches(), pings() or the queue. The two defaults files live in
 * a temporary home and outlast a single service, so a second make() acts as a relaunch on the same
 * stored state.
 */
#pragma once

// A usage-statistics service wired to a loopback HTTPS server, fake time and temporary defaults.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/shell/analytics.h"
#include "app/shell/telemetry.h"
#include "app/shell/tests/shell_test_application.h"
#include "platform/foundation/clock.h"
#include "platform/foundation/main_queue.h"
#include "platform/foundation/testing/temp_home.h"
#include "platform/foundation/user_defaults.h"
#include "platform/updates/qt_http_client.h"
#include "platform/updates/testing/event_loop_wait.h"
#include "platform/updates/testing/loopback_https_server.h"
#include "platform/updates/testing/test_certificate_authority.h"

namespace tolvane::test_support {

// Handed to the HTTP client as its authorities, so that it accepts the loopback server's test
// certificate.
inline QList<QSslCertificate> testAuthority() {
    return {QSslCertificate(
        QByteArray::fromStdString(TestCertificates::shared().authorityCertificatePEM), QSsl::Pem)};
}

class TelemetryFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureShellTestApplication();
        // Work left on the main queue by an earlier test must not run in the middle of this one.
        MainQueue::drain();
        // This moment is 2027-01-15 08:00:00 UTC; the days and timestamps expected by the tests
        // are counted from it.
        clock = std::make_shared<FakeClock>(Date::fromTimeIntervalSince1970(1'800'000'000.0));
        defaults = UserDefaults::atPath(home.root() / "standard.json");
        shared = UserDefaults::atPath(home.root() / "shared.json");
        server = std::make_unique<LoopbackHttpsServer>();
        server->setHandler([this](const ServedRequest& request) {
            bodies.push_back(request.body);
            return ServedResponse{nextStatus(request), "{}"};
        });
        http = std::make_shared<QtHttpClient>(testAuthority());
    }

    void TearDown() override {
        // Analytics holds the service too, so both references are dropped before the last drain.
        Analytics::setTelemetry(nullptr);
        telemetry.reset();
        MainQueue::drain();
    }

    // Needs a live server, since the endpoint is taken from its URL; a test that stops the server
    // has to call this first.
    Telemetry::Environment environment(AppInfo::Channel channel = AppInfo::Channel::direct,
                                       std::optional<std::string> force = std::nullopt) {
        return {channel, std::move(force), server->url("/_e/app")};
    }

    std::shared_ptr<Telemetry> make(Telemetry::Environment env) {
        Telemetry::Dependencies dependencies;
        dependencies.clock = clock;
        dependencies.defaults = defaults;
        dependencies.shared = shared;
        dependencies.http = http;
        dependencies.environment = std::move(env);
        telemetry = Telemetry::make(std::move(dependencies));
        // Makes Analytics::track() reach the new service, in place of the one made before.
        Analytics::setTelemetry(telemetry);
        return telemetry;
    }
    std::shared_ptr<Telemetry> make() { return make(environment()); }

    // Lets every outstanding request finish and its completion run.
    void settle() {
        ASSERT_TRUE(runEventLoopUntil(
            [this] { return !telemetry->isPingInFlight() && !telemetry->isBatchInFlight(); }));
        MainQueue::drain();
    }

    // Batches use up batchStatuses from the front until one is left: {503, 200} answers 503, then
    // 200 for each later batch. An empty list answers 200. Requests to other paths, the pings, get
    // pingStatus.
    int nextStatus(const ServedRequest& request) {
        if (request.path.ends_with("/events")) {
            if (!batchStatuses.empty()) {
                int s = batchStatuses.front();
                if (batchStatuses.size() > 1) batchStatuses.erase(batchStatuses.begin());
                return s;
            }
            return 200;
        }
        return pingStatus;
    }

    std::vector<nlohmann::json> requestsTo(const std::string& suffix) const {
        std::vector<nlohmann::json> found;
        // The path is compared whole, so an empty suffix finds the pings without the batches. A
        // body that is not JSON makes parse() throw and fails the test.
        for (const auto& request : server->requests())
            if (request.path == "/_e/app" + suffix)
                found.push_back(nlohmann::json::parse(request.body));
        return found;
    }
    std::vector<nlohmann::json> batches() const { return requestsTo("/events"); }
    std::vector<nlohmann::json> pings() const { return requestsTo(""); }

    std::vector<std::string> queuedEvents() const {
        std::vector<std::string> names;
        for (const auto& record : telemetry->queue())
            names.push_back(*record.at("event").get<std::string>());
        return names;
    }

    // Declared first and so destroyed last, after the service and the defaults whose files lie in
    // it.
    TemporaryHome home;
    std::shared_ptr<FakeClock> clock;
    std::shared_ptr<UserDefaults> defaults;
    std::shared_ptr<UserDefaults> shared;
    std::unique_ptr<LoopbackHttpsServer> server;
    std::shared_ptr<QtHttpClient> http;
    std::shared_ptr<Telemetry> telemetry;
    std::vector<std::string> bodies;
    std::vector<int> batchStatuses;  // the last one repeats
    int pingStatus = 200;
};

}  // namespace tolvane::test_support
