#include "app/setup/ready_notifications.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTest>

#include "platform/foundation/testing/private_bus.h"
#include "shared/translation_settings.h"

namespace tolvane {
namespace {

// A notification server on the test's private bus: the same id for a replacement.
class NotificationServer final : public QDBusVirtualObject {
  public:
    explicit NotificationServer(QDBusConnection bus) : bus_(std::move(bus)) {}
    bool start() {
        return bus_.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this) &&
               bus_.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        const auto args = message.arguments();
        if (message.member() == QLatin1String("GetServerInformation") && answers) {
            bus_.send(message.createReply({QStringLiteral("fake"), QStringLiteral("tests"),
                                           QStringLiteral("1"), QStringLiteral("1.2")}));
            return true;
        }
        if (message.member() == QLatin1String("Notify") && args.size() == 8) {
            const uint replaces = args[1].toUInt();
            const uint id = replaces != 0 ? replaces : ++lastId_;
            shown.push_back({replaces, args[3].toString().toStdString(), id});
            bus_.send(message.createReply(QVariant::fromValue(id)));
            return true;
        }
        bus_.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"),
                                           message.member()));
        return true;
    }
    struct Shown {
        uint replaces;
        std::string title;
        uint id;
    };
    std::vector<Shown> shown;
    bool answers = true;

  private:
    QDBusConnection bus_;
    uint lastId_ = 10;
};

class ReadyNotificationsBusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QCoreApplication::instance() == nullptr) {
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
        server = std::make_unique<NotificationServer>(*serverBus);
        ASSERT_TRUE(server->start());
        center = std::make_unique<UserNotificationCenter>(QStringLiteral("Tolvane"), *client);
    }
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
    std::unique_ptr<NotificationServer> server;
    std::unique_ptr<UserNotificationCenter> center;
};

TEST_F(ReadyNotificationsBusTest, ALaterReadyNotificationReplacesTheOneOfItsLanguage) {
    ReadyNotifications::notify(*center, "es", "en");
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->shown.size() == 1; }, 10000));
    ReadyNotifications::notify(*center, "fr", "en");
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->shown.size() == 2; }, 10000));
    ReadyNotifications::notify(*center, "es", "en");
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->shown.size() == 3; }, 10000));
    EXPECT_EQ(server->shown[0].title, TranslationSettings::displayName("es") + " is ready");
    EXPECT_EQ(server->shown[1].replaces, 0u) << "another language: a notification of its own";
    EXPECT_EQ(server->shown[2].replaces, server->shown[0].id) << "the same language replaces";
}

TEST_F(ReadyNotificationsBusTest, NothingIsShownWithoutPermission) {
    server->answers = false;
    bool answered = false;
    center->requestAuthorization([&](bool) { answered = true; });
    ReadyNotifications::notify(*center, "es", "en");
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000));
    QTest::qWait(50);
    EXPECT_TRUE(server->shown.empty());
}

}  // namespace
}  // namespace tolvane
