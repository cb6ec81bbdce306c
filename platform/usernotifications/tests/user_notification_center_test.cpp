#include "platform/usernotifications/user_notification_center.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTest>

#include "platform/foundation/testing/private_bus.h"

namespace tolvane {
namespace {

// A notification server on the test's private bus: records every call and answers like a real
// server (a new id for each notification, the same id for a replacement).
class FakeNotificationServer final : public QDBusVirtualObject {
  public:
    explicit FakeNotificationServer(QDBusConnection bus) : bus_(std::move(bus)) {}

    bool start() {
        return bus_.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), this) &&
               bus_.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

    struct Notification {
        QString application;
        uint replaces;
        QString title;
        QString body;
        QVariantMap hints;
        int timeout;
        uint id;
    };
    std::vector<Notification> notified;
    std::vector<uint> closed;
    bool answersInformation = true;

    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        const auto args = message.arguments();
        if (message.member() == QLatin1String("GetServerInformation")) {
            if (!answersInformation) {
                bus_.send(message.createErrorReply(
                    QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("no")));
                return true;
            }
            bus_.send(message.createReply({QStringLiteral("fake"), QStringLiteral("tests"),
                                           QStringLiteral("1"), QStringLiteral("1.2")}));
            return true;
        }
        if (message.member() == QLatin1String("Notify") && args.size() == 8) {
            const uint replaces = args[1].toUInt();
            const uint id = replaces != 0 ? replaces : ++lastId_;
            notified.push_back({args[0].toString(), replaces, args[3].toString(),
                                args[4].toString(), qdbus_cast<QVariantMap>(args[6]),
                                args[7].toInt(), id});
            bus_.send(message.createReply(QVariant::fromValue(id)));
            return true;
        }
        if (message.member() == QLatin1String("CloseNotification")) {
            const uint id = args.value(0).toUInt();
            closed.push_back(id);
            bus_.send(message.createReply());
            closeByServer(id);
            return true;
        }
        bus_.send(message.createErrorReply(
            QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"), message.member()));
        return true;
    }

    // The user (or the server) closed a notification.
    void closeByServer(uint id) {
        auto signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                 QStringLiteral("org.freedesktop.Notifications"),
                                                 QStringLiteral("NotificationClosed"));
        signal.setArguments({id, 2u});
        bus_.send(signal);
    }

  private:
    QDBusConnection bus_;
    uint lastId_ = 40;
};

class UserNotificationCenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "platform_usernotifications_tests";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        ASSERT_TRUE(bus.started()) << bus.error();
        static int count = 0;
        ++count;
        clientName = QStringLiteral("client-%1").arg(count);
        serverName = QStringLiteral("server-%1").arg(count);
        const QString address = QString::fromStdString(bus.address());
        client =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, clientName));
        server =
            std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, serverName));
        ASSERT_TRUE(client->isConnected() && server->isConnected());
        fake = std::make_unique<FakeNotificationServer>(*server);
        center = std::make_unique<UserNotificationCenter>(QStringLiteral("Tolvane"), *client);
    }

    void TearDown() override {
        center.reset();
        fake.reset();
        client.reset();
        server.reset();
        QDBusConnection::disconnectFromBus(clientName);
        QDBusConnection::disconnectFromBus(serverName);
    }

    std::optional<bool> authorization() {
        std::optional<bool> granted;
        center->requestAuthorization([&](bool answer) { granted = answer; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return granted.has_value(); }, 10000));
        return granted;
    }

    // Adds and waits for the server's answer; the error text, if any.
    std::optional<std::string> add(const NotificationRequest& request) {
        bool done = false;
        std::optional<std::string> result;
        center->add(request, [&](std::optional<std::string> error) {
            done = true;
            result = error;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 10000));
        return result;
    }

    test_support::PrivateBus bus;
    QString clientName;
    QString serverName;
    std::unique_ptr<QDBusConnection> client;
    std::unique_ptr<QDBusConnection> server;
    std::unique_ptr<FakeNotificationServer> fake;
    std::unique_ptr<UserNotificationCenter> center;
};

TEST_F(UserNotificationCenterTest, AuthorizationIsAnAnsweringServer) {
    EXPECT_EQ(authorization(), false);  // no server yet
    ASSERT_TRUE(fake->start());
    EXPECT_EQ(authorization(), true);
    fake->answersInformation = false;
    EXPECT_EQ(authorization(), false);
}

TEST_F(UserNotificationCenterTest, NotificationWithTheSameIdentifierReplacesTheShownOne) {
    ASSERT_TRUE(fake->start());
    NotificationRequest spanish{"language-ready-es", "Spanish is ready",
                                "Tolvane now translates Spanish emails into English.", true};
    EXPECT_EQ(add(spanish), std::nullopt);
    ASSERT_EQ(fake->notified.size(), 1u);
    const auto first = fake->notified[0];  // a copy: later notifications grow the list
    EXPECT_EQ(first.application, QStringLiteral("Tolvane"));
    EXPECT_EQ(first.replaces, 0u);
    EXPECT_EQ(first.title, QStringLiteral("Spanish is ready"));
    EXPECT_EQ(first.body, QStringLiteral("Tolvane now translates Spanish emails into English."));
    EXPECT_EQ(first.hints.value(QStringLiteral("sound-name")).toString(),
              QStringLiteral("message-new-instant"));
    EXPECT_EQ(first.timeout, -1);
    EXPECT_EQ(center->serverIdentifier("language-ready-es"), first.id);

    EXPECT_EQ(add({"language-ready-fr", "French is ready", "", false}), std::nullopt);
    EXPECT_EQ(fake->notified[1].replaces, 0u);
    EXPECT_FALSE(fake->notified[1].hints.contains(QStringLiteral("sound-name")));

    EXPECT_EQ(add(spanish), std::nullopt);
    ASSERT_EQ(fake->notified.size(), 3u);
    EXPECT_EQ(fake->notified[2].replaces, first.id);
}

TEST_F(UserNotificationCenterTest, QuickRepeatsNeverShowTwo) {
    ASSERT_TRUE(fake->start());
    int answered = 0;
    for (int i = 0; i < 3; ++i) {
        center->add({"language-ready-es", "Spanish is ready " + std::to_string(i), "", true},
                    [&](std::optional<std::string> error) {
                        EXPECT_EQ(error, std::nullopt);
                        ++answered;
                    });
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered == 3; }, 10000));
    // The first is shown; of the two that waited for it only the newest is sent, as a replacement.
    ASSERT_EQ(fake->notified.size(), 2u);
    EXPECT_EQ(fake->notified[1].replaces, fake->notified[0].id);
    EXPECT_EQ(fake->notified[1].title, QStringLiteral("Spanish is ready 2"));
}

TEST_F(UserNotificationCenterTest, ClosedNotificationsAreNotReplaced) {
    ASSERT_TRUE(fake->start());
    ASSERT_EQ(add({"language-ready-es", "Spanish is ready", "", true}), std::nullopt);
    const uint id = fake->notified[0].id;
    center->removeDeliveredNotifications({"language-ready-es", "language-ready-xx"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fake->closed.empty(); }, 10000));
    EXPECT_EQ(fake->closed, std::vector<uint>{id});
    EXPECT_EQ(center->serverIdentifier("language-ready-es"), std::nullopt);

    ASSERT_EQ(add({"language-ready-es", "Spanish is ready", "", true}), std::nullopt);
    const uint second = fake->notified[1].id;
    fake->closeByServer(second);  // dismissed by the user
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !center->serverIdentifier("language-ready-es").has_value(); }, 10000));
    ASSERT_EQ(add({"language-ready-es", "Spanish is ready", "", true}), std::nullopt);
    EXPECT_EQ(fake->notified[2].replaces, 0u);
}

TEST_F(UserNotificationCenterTest, MissingServerIsAnErrorNotACrash) {
    auto error = add({"language-ready-es", "Spanish is ready", "", true});
    EXPECT_NE(error, std::nullopt);
    EXPECT_EQ(center->serverIdentifier("language-ready-es"), std::nullopt);
}

}  // namespace
}  // namespace tolvane
