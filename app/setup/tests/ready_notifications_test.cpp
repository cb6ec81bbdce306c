/*
 * Checks ready notifications over a real D-Bus connection to a private bus, with a fake
 * notification server at the other end. The fixture opens one connection for the client side and
 * one for the server, and each test sends through the notification center and then reads what the
 * server recorded. Delivery is asynchronous, so the tests run Qt's event loop until the record
 * arrives.
 */
#include "app/setup/ready_notifications.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>

#include "platform/foundation/testing/private_bus.h"
#include "platform/usernotifications/testing/fake_notification_server.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace {

class ReadyNotificationsBusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QCoreApplication::instance() == nullptr) {
            // Static because QCoreApplication keeps references to argc and argv for as long as it
            // lives, and the object made here outlives the test that makes it.
            static int argc = 1;
            static char name[] = "tolvane_app_setup_tests";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        ASSERT_TRUE(bus.started()) << bus.error();
        const QString address = QString::fromStdString(bus.address());
        client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("ready-client")));
        serverBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("ready-server")));
        server = std::make_unique<test_support::FakeNotificationServer>(*serverBus);
        ASSERT_TRUE(server->start());
        center = std::make_unique<UserNotificationCenter>(QStringLiteral("Tolvane"), *client);
    }
    // The center and the server go before the connections they were built on. Dropping a
    // QDBusConnection handle does not close a named connection; disconnectFromBus does, and
    // without it the next test's connectToBus would get the old connection back under the same
    // name.
    void TearDown() override {
        center.reset();
        server.reset();
        client.reset();
        serverBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("ready-client"));
        QDBusConnection::disconnectFromBus(QStringLiteral("ready-server"));
    }

    test_support::PrivateBus bus;
    std::unique_ptr<QDBusConnection> client;
    std::unique_ptr<QDBusConnection> serverBus;
    std::unique_ptr<test_support::FakeNotificationServer> server;
    std::unique_ptr<UserNotificationCenter> center;
};

// Each notification is awaited before the next is sent, so the indexes in the record match the
// order of sending: es, fr, es.
TEST_F(ReadyNotificationsBusTest, ALaterReadyNotificationReplacesTheOneOfItsLanguage) {
    ReadyNotifications::notify(*center, "es", "en");
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->notified.size() == 1; }, 10000));
    ReadyNotifications::notify(*center, "fr", "en");
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->notified.size() == 2; }, 10000));
    ReadyNotifications::notify(*center, "es", "en");
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->notified.size() == 3; }, 10000));
    EXPECT_EQ(server->notified[0].title.toStdString(),
              TranslationSettings::displayName("es") + " is ready");
    EXPECT_EQ(server->notified[1].replaces, 0u) << "another language: a notification of its own";
    EXPECT_EQ(server->notified[2].replaces, server->notified[0].id) << "the same language replaces";
}

TEST_F(ReadyNotificationsBusTest, NothingIsShownWithoutPermission) {
    server->answersInformation = false;
    bool answered = false;
    center->requestAuthorization([&](bool) { answered = true; });
    ReadyNotifications::notify(*center, "es", "en");
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000));
    // Absence has no event to wait for, so once the authorization request is answered the loop
    // runs 50 ms more to let a stray notification show up.
    QTest::qWait(50);
    EXPECT_TRUE(server->notified.empty());
}

}  // namespace
}  // namespace tolvane
