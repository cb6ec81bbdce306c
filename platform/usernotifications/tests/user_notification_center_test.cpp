/*
 * Runs the notification center against the fake server on a private bus, with both ends in this
 * process but on separate connections. A test starts the fake when it wants a server, sends
 * requests through the center, spins Qt's event loop until the answer arrives and then compares
 * what the fake recorded. The fixture's helpers turn the asynchronous callbacks into return
 * values, waiting ten seconds at most. Ids in the examples below follow from the fake's counter,
 * whose first id is 41.
 */
#include "platform/usernotifications/user_notification_center.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QTest>

#include "platform/foundation/testing/private_bus.h"
#include "platform/usernotifications/testing/fake_notification_server.h"

namespace tolvane {
namespace {

using test_support::FakeNotificationServer;

class UserNotificationCenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Qt allows one application object per process and needs it to run the event loop, so the
        // first test creates it and later ones reuse it. The arguments are static because
        // QCoreApplication keeps referring to argc and argv after the constructor returns.
        if (QCoreApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "platform_usernotifications_tests";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        ASSERT_TRUE(bus.started()) << bus.error();
        // Qt keeps connections in a process-wide table by name, so the counter gives each test new
        // ones: client-1 and server-1, then client-2 and server-2. A reused name could hand back a
        // connection to an earlier test's bus.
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
        // The center goes first because its destructor still uses the connection to drop its
        // signal subscription. The names are released last, after the fixture's own connection
        // objects are gone.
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
        // If no answer comes, the optional stays empty and differs from both true and false, so
        // the caller's comparison fails as well.
        EXPECT_TRUE(QTest::qWaitFor([&] { return granted.has_value(); }, 10000));
        return granted;
    }

    // Adds and waits for the server's answer; the error text, if any.
    std::optional<std::string> add(const NotificationRequest& request) {
        // A separate flag is needed because an empty result is the success value and cannot also
        // mean that no answer has come.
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
    // The same center has now answered false and true, and must answer false again: authorization
    // is asked of the server each time and not remembered.
    fake->answersInformation = false;
    EXPECT_EQ(authorization(), false);
}

TEST_F(UserNotificationCenterTest, NotificationWithTheSameIdentifierReplacesTheShownOne) {
    ASSERT_TRUE(fake->start());
    NotificationRequest spanish{"language-ready-es", "Spanish is ready",
                                "Tolvane now translates Spanish emails into English.", true};
    // Spanish is shown as 41 and French as 42, both with a replaced id of 0. The repeated Spanish
    // request then names 41, so the fake records three calls but only two distinct ids.
    EXPECT_EQ(add(spanish), std::nullopt);
    ASSERT_EQ(fake->notified.size(), 1u);
    const auto first = fake->notified[0];  // a copy: later notifications grow the list
    EXPECT_EQ(first.application, QStringLiteral("Tolvane"));
    EXPECT_EQ(first.replaces, 0u);
    EXPECT_EQ(first.title, QStringLiteral("Spanish is ready"));
    EXPECT_EQ(first.body, QStringLiteral("Tolvane now translates Spanish emails into English."));
    EXPECT_EQ(first.hints.value(QStringLiteral("sound-name")).toString(),
              QStringLiteral("message-new-instant"));
    // In the notification protocol, -1 leaves the display time to the server.
    EXPECT_EQ(first.timeout, -1);
    EXPECT_EQ(center->serverIdentifier("language-ready-es"), first.id);

    EXPECT_EQ(add({"language-ready-fr", "French is ready", "", false}), std::nullopt);
    EXPECT_EQ(fake->notified[1].replaces, 0u);
    // Without a delegate, a request that plays no sound simply lacks the sound hint.
    EXPECT_FALSE(fake->notified[1].hints.contains(QStringLiteral("sound-name")));

    EXPECT_EQ(add(spanish), std::nullopt);
    ASSERT_EQ(fake->notified.size(), 3u);
    EXPECT_EQ(fake->notified[2].replaces, first.id);
}

TEST_F(UserNotificationCenterTest, QuickRepeatsNeverShowTwo) {
    ASSERT_TRUE(fake->start());
    int answered = 0;
    // The loop does not run Qt's events, so no answer can be handled between the calls: request 0
    // is sent, and 1 and 2 wait. When the answer arrives, 1 is reported as a success without being
    // sent and 2 goes out replacing 41. That makes three callbacks but two recorded notifications.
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
    // The second identifier was not shown, so it must be skipped without a call; the list of
    // closed ids compared below therefore holds a single id.
    center->removeDeliveredNotifications({"language-ready-es", "language-ready-xx"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return !fake->closed.empty(); }, 10000));
    EXPECT_EQ(fake->closed, std::vector<uint>{id});
    // The center forgets the id when it is asked to remove the notification, so this holds whether
    // or not the close signal has come back yet.
    EXPECT_EQ(center->serverIdentifier("language-ready-es"), std::nullopt);

    ASSERT_EQ(add({"language-ready-es", "Spanish is ready", "", true}), std::nullopt);
    // This is a new notification with id 42, as the first id was already forgotten.
    const uint second = fake->notified[1].id;
    fake->closeByServer(second);  // dismissed by the user
    // The signal travels over the bus, so the test has to wait for the center to drop the mapping.
    // A late close signal for 41 cannot end the wait early, because the center matches by id and
    // now holds 42.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !center->serverIdentifier("language-ready-es").has_value(); }, 10000));
    ASSERT_EQ(add({"language-ready-es", "Spanish is ready", "", true}), std::nullopt);
    EXPECT_EQ(fake->notified[2].replaces, 0u);
}

// Answers every notification with the options it is given.
class FixedPresentation final : public UserNotificationCenterDelegate {
  public:
    explicit FixedPresentation(unsigned options) : options_(options) {}
    unsigned willPresentNotification(const NotificationRequest& request) override {
        asked.push_back(request.identifier);
        return options_;
    }
    std::vector<std::string> asked;

  private:
    unsigned options_;
};

TEST_F(UserNotificationCenterTest, TheDelegateDecidesTheUrgencyAndTheSound) {
    ASSERT_TRUE(fake->start());
    namespace Options = NotificationPresentationOptions;
    struct Case {
        const char* name;
        unsigned options;
        bool playsSound;
        int urgency;
        bool soundName;
        bool suppressed;
    };
    // Each name doubles as the request's identifier, so no case replaces the notification of
    // another. In "a silent request" the delegate allows both banner and sound, yet the request's
    // own flag wins and the sound is suppressed. In "sound only" the sound stays while the urgency
    // drops to 0.
    const Case cases[] = {
        {"banner and sound", Options::banner | Options::sound, true, 1, true, false},
        {"banner only", Options::banner, true, 1, false, true},
        {"sound only", Options::sound, true, 0, true, false},
        {"nothing", 0, true, 0, false, true},
        {"a silent request", Options::banner | Options::sound, false, 1, false, true},
        {"badge ignored", Options::badge | Options::banner | Options::sound, true, 1, true, false},
    };
    for (const auto& c : cases) {
        FixedPresentation delegate(c.options);
        center->setDelegate(&delegate);
        ASSERT_EQ(add({c.name, "Spanish is ready", "", c.playsSound}), std::nullopt) << c.name;
        // The list holds the name once, so the delegate was asked exactly once for the request.
        EXPECT_EQ(delegate.asked, std::vector<std::string>{c.name});
        const auto hints = fake->notified.back().hints;
        ASSERT_TRUE(hints.contains(QStringLiteral("urgency"))) << c.name;
        EXPECT_EQ(hints.value(QStringLiteral("urgency")).metaType(), QMetaType::fromType<uchar>())
            << "a byte, as the service reads it: " << c.name;
        EXPECT_EQ(hints.value(QStringLiteral("urgency")).toInt(), c.urgency) << c.name;
        // An absent hint reads as an empty string here and as false in the check of
        // suppress-sound, so the same comparisons cover cases where the hint must be missing.
        EXPECT_EQ(hints.value(QStringLiteral("sound-name")).toString(),
                  c.soundName ? QStringLiteral("message-new-instant") : QString())
            << c.name;
        EXPECT_EQ(hints.value(QStringLiteral("suppress-sound")).toBool(), c.suppressed) << c.name;
        // The center does not own the delegate, which lives only for this round of the loop, so it
        // is detached before it is destroyed.
        center->setDelegate(nullptr);
    }
}

TEST_F(UserNotificationCenterTest, MissingServerIsAnErrorNotACrash) {
    // The fake is not started, so nobody owns the service name and the call comes back as an
    // error. No id may be stored for it, or a later request would try to replace a notification
    // that was not shown.
    auto error = add({"language-ready-es", "Spanish is ready", "", true});
    EXPECT_NE(error, std::nullopt);
    EXPECT_EQ(center->serverIdentifier("language-ready-es"), std::nullopt);
}

}  // namespace
}  // namespace tolvane
