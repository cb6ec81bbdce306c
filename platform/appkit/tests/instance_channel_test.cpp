/*
 * Checks how a second start of the program hands its request to the running one over a Unix
 * socket. The message format is tested on plain bytes, then the socket's place and permissions,
 * then whole exchanges between a sender and an InstanceServer. The server works from Qt's event
 * loop while a send blocks for its answer, so the two must not share a thread: whileServing moves
 * the sender to another one. The last tests cover a socket file left over from a crash, used-up
 * file descriptors and a full connection queue.
 */
#include "platform/appkit/instance_channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/appkit/testing/connection_flood.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/foundation/testing/temp_home.h"

namespace tolvane {
namespace {

const std::vector<std::string> kSchemes = {"tolvane"};

TEST(InstanceChannelTest, DecodesOnlyWellFormedMessagesOfTheAcceptedScheme) {
    struct Case {
        std::string bytes;
        std::optional<InstanceMessage> message;
    };
    const std::string header = "tolvane-instance 1\n";
    // A message is the header line, its command lines and one empty line, and nothing may follow.
    // One bad line makes the whole message fail. The scheme is compared without regard to case,
    // but the link is kept as it was written.
    const Case cases[] = {
        {header + "reopen\n\n", InstanceMessage{true, {}}},
        {header + "\n", InstanceMessage{false, {}}},
        {header + "open tolvane://settings\nopen TOLVANE://settings?download=es\n\n",
         InstanceMessage{false, {"tolvane://settings", "TOLVANE://settings?download=es"}}},
        {header + "open https://example.com/\n\n", std::nullopt},
        {header + "open file:///etc/passwd\n\n", std::nullopt},
        {header + "open tolvanex://settings\n\n", std::nullopt},
        {header + "open tolvane://a b\n\n", std::nullopt},
        {header + "open tolvane://a\tb\n\n", std::nullopt},
        {header + "open \n\n", std::nullopt},
        {header + "reopen\n", std::nullopt},                      // no closing empty line
        {header + "reopen\n\nopen tolvane://x\n", std::nullopt},  // bytes after the end
        {header + "quit\n\n", std::nullopt},
        {"tolvane-instance 2\nreopen\n\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(InstanceChannel::decode(c.bytes, kSchemes), c.message) << c.bytes;
    }
    // One link over maxURLs makes decode refuse the message instead of cutting the list. With
    // exactly maxURLs links it comes back unchanged.
    InstanceMessage many;
    many.urls.assign(InstanceChannel::maxURLs + 1, "tolvane://settings");
    EXPECT_FALSE(InstanceChannel::decode(InstanceChannel::encode(many), kSchemes));
    many.urls.pop_back();
    EXPECT_EQ(InstanceChannel::decode(InstanceChannel::encode(many), kSchemes), many);
}

class InstanceServerTest : public ::testing::Test {
  protected:
    void SetUp() override { test_support::ensureOffscreenApplication(); }

    // Runs `work` on another thread while the Qt event loop serves the socket here.
    template <typename Work>
    auto whileServing(Work work) {
        using Result = decltype(work());
        // Written by the worker and read after join(), so it needs no lock. Being optional, it
        // does not ask Result for a default constructor.
        std::optional<Result> result;
        std::atomic<bool> done{false};
        std::thread thread([&] {
            result = work();
            done = true;
        });
        // The deadline ends only the serving of events. join() below still waits for the work to
        // return, so the work needs a time-out of its own.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        thread.join();
        // One more round for events that the exchange left behind as the worker finished.
        QCoreApplication::processEvents();
        return *result;
    }

    // Gives the test folders of its own, so the socket paths do not meet those of a real instance.
    test_support::TemporaryHome home;
};

TEST_F(InstanceServerTest, WithoutARuntimeFolderTheSocketLivesInTheStateFolder) {
    // Without the variable the path has to fall back to the state folder, in a "run" folder that
    // socketPath creates itself.
    home.setEnvironment("XDG_RUNTIME_DIR", std::nullopt);
    auto path = InstanceChannel::socketPath("app.tolvane.mac");
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, home.stateHome() / "tolvane" / "run" / "app.tolvane.mac.socket");
    struct stat info {};
    ASSERT_EQ(stat(path->parent_path().c_str(), &info), 0);
    // The mask keeps the nine permission bits: 0700 lets in the owner and nobody else.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(InstanceServerTest, SocketLivesOwnerOnlyInTheRuntimeFolder) {
    auto path = InstanceChannel::socketPath("app.tolvane.mac");
    ASSERT_TRUE(path);
    EXPECT_EQ(*path, home.runtimeDir() / "tolvane" / "app.tolvane.mac.socket");
    struct stat info {};
    ASSERT_EQ(stat(path->parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // The name becomes a file name, so one that would climb out of the folder is refused, and so
    // is an empty one.
    EXPECT_FALSE(InstanceChannel::socketPath("../escape"));
    EXPECT_FALSE(InstanceChannel::socketPath(""));

    std::vector<InstanceMessage> received;
    InstanceServer server(kSchemes, [&](const InstanceMessage& m) { received.push_back(m); });
    ASSERT_TRUE(server.listen(*path));
    ASSERT_EQ(stat(path->c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // 0077 picks the bits of group and others, and none of them may be set. The owner's bits are
    // left open.
    EXPECT_EQ(info.st_mode & 0077, 0u);
}

TEST_F(InstanceServerTest, DeliversAcceptedMessagesAndRefusesOthers) {
    auto path = InstanceChannel::socketPath("app.tolvane.mac");
    ASSERT_TRUE(path);
    std::vector<InstanceMessage> received;
    InstanceServer server(kSchemes, [&](const InstanceMessage& m) { received.push_back(m); });
    ASSERT_TRUE(server.listen(*path));

    const InstanceMessage link{false, {"tolvane://settings?download=es"}};
    EXPECT_EQ(whileServing([&] { return InstanceChannel::send(*path, link, 5000); }),
              InstanceChannel::HandOff::delivered);
    const InstanceMessage other{false, {"https://example.com"}};
    EXPECT_EQ(whileServing([&] { return InstanceChannel::send(*path, other, 5000); }),
              InstanceChannel::HandOff::refused);
    const InstanceMessage reopen{true, {}};
    EXPECT_EQ(whileServing([&] { return InstanceChannel::send(*path, reopen, 5000); }),
              InstanceChannel::HandOff::delivered);
    // Three were sent and two arrived: the refused link did not reach the handler, and the others
    // kept their order.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], link);
    EXPECT_EQ(received[1], reopen);

    server.close();
    // Nothing listens any more, so this send can run on the test's own thread: it finds no
    // instance and has no answer to wait for.
    EXPECT_EQ(InstanceChannel::send(*path, reopen, 1000), InstanceChannel::HandOff::noInstance);
}

TEST_F(InstanceServerTest, ClaimReplacesAStaleSocketAndASecondClaimHandsOff) {
    auto path = InstanceChannel::socketPath("app.tolvane.mac");
    ASSERT_TRUE(path);
    {  // A socket file left behind by an instance that crashed.
        // bind() creates the socket file and close() does not remove it, which leaves a path that
        // exists but has no listener behind it.
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path->c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        close(fd);
    }
    std::vector<InstanceMessage> received;
    InstanceServer first(kSchemes, [&](const InstanceMessage& m) { received.push_back(m); });
    // Can run on this thread, since nobody answers at the stale socket. The claim then takes over
    // the path and leaves "first" listening there.
    const auto claim = claimSingleInstance(*path, InstanceMessage{true, {}}, first);
    ASSERT_EQ(claim.role, SingleInstanceClaim::Role::primary) << claim.error;

    // Needed for the call but not used as a server: the claim finds the first instance and passes
    // its message on.
    InstanceServer second(kSchemes, [](const InstanceMessage&) {});
    const InstanceMessage link{false, {"tolvane://settings"}};
    const auto handOff = whileServing([&] { return claimSingleInstance(*path, link, second); });
    EXPECT_EQ(handOff.role, SingleInstanceClaim::Role::handedOff) << handOff.error;
    // Just the link: the reopen given to the first claim was not delivered to its own handler.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], link);
}

TEST_F(InstanceServerTest, KeepsListeningAfterConnectionsUsedUpTheOpenFiles) {
    auto path = InstanceChannel::socketPath("app.tolvane.mac");
    ASSERT_TRUE(path);
    std::vector<InstanceMessage> received;
    InstanceServer server(kSchemes, [&](const InstanceMessage& m) { received.push_back(m); });
    ASSERT_TRUE(server.listen(*path));
    {
        // Lowered to 48 so that the flood runs out of descriptors well before its 1000
        // connections. The scope ends the limit before the final exchange, which needs descriptors
        // again.
        test_support::DescriptorLimit limit(48);
        ASSERT_TRUE(limit.lowered());
        test_support::ConnectionFlood flood(*path, 1000, [] { QCoreApplication::processEvents(); });
        EXPECT_TRUE(flood.exhausted() || flood.serverGone()) << flood.size() << " connections";
        // The flood has to end because descriptors ran out, not because the server gave up its
        // socket.
        EXPECT_FALSE(flood.serverGone());
        flood.release();
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            // processEvents() on its own may leave deleteLater() objects waiting when no event
            // loop is running, so they are deleted explicitly. That frees the descriptors they
            // hold.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The socket file is still in place, so later starts can find the server, as the send below
    // proves.
    EXPECT_TRUE(std::filesystem::exists(*path));
    const InstanceMessage reopen{true, {}};
    EXPECT_EQ(whileServing([&] { return InstanceChannel::send(*path, reopen, 5000); }),
              InstanceChannel::HandOff::delivered);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0], reopen);
}

// A running instance too busy to take the connection is still there: the start is refused rather
// than taken for the first one, which would remove the running instance's socket file; and it
// waits no longer than its time-out.
TEST_F(InstanceServerTest, AnInstanceWhoseQueueIsFullIsNotTakenForAbsent) {
    auto path = InstanceChannel::socketPath("app.tolvane.mac");
    ASSERT_TRUE(path);
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path->c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // A backlog of 0 and no accept() make the queue fill up after very few connections.
    ASSERT_EQ(listen(listener, 0), 0);
    std::vector<int> waiting;
    for (int i = 0; i < 100; ++i) {
        // Non-blocking, because connecting to a full queue would otherwise wait for good. Here it
        // fails at once, and that failure is the sign that the queue is full; 100 is just an upper
        // bound.
        int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            close(fd);
            break;
        }
        waiting.push_back(fd);
    }
    // The 200 ms run out with the queue still full. The result has to be "refused", since
    // "noInstance" would let a start replace the socket file.
    EXPECT_EQ(InstanceChannel::send(*path, InstanceMessage{true, {}}, 200),
              InstanceChannel::HandOff::refused);
    EXPECT_TRUE(std::filesystem::exists(*path));
    // Kept open until now so that the queue stayed full during the send.
    for (int fd : waiting) close(fd);
    close(listener);
}

}  // namespace
}  // namespace tolvane
