#pragma once

// A fixture for tests that talk to services on a private bus: one application object for the
// process (offscreen), a fresh dbus-daemon per test, a connection for the code under test and one
// for the fake services.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <QDBusConnection>
#include <QTest>

#include "platform/foundation/testing/private_bus.h"

namespace tolvane::test_support {

inline void ensureApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "platform_packages_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

class PrivateBusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ensureApplication();
        ASSERT_TRUE(bus.started()) << bus.error();
        static int count = 0;
        ++count;
        clientName = QStringLiteral("client-%1").arg(count);
        serviceName = QStringLiteral("service-%1").arg(count);
        client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus.address()), clientName));
        service = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromStdString(bus.address()), serviceName));
        ASSERT_TRUE(client->isConnected());
        ASSERT_TRUE(service->isConnected());
    }

    void TearDown() override {
        client.reset();
        service.reset();
        QDBusConnection::disconnectFromBus(clientName);
        QDBusConnection::disconnectFromBus(serviceName);
    }

    // Runs the event loop until `done` holds (or 10 s pass, which fails the test).
    template <typename Predicate>
    bool waitFor(Predicate done) {
        return QTest::qWaitFor(done, 10000);
    }

    PrivateBus bus;
    QString clientName;
    QString serviceName;
    std::unique_ptr<QDBusConnection> client;
    std::unique_ptr<QDBusConnection> service;
};

}  // namespace tolvane::test_support
