/*
 * Runs LocalConnection against a real Unix socket server inside the test process. TestServer
 * listens on a path in the temporary home and can answer one client on its own thread, or fill its
 * queue so that the next client has to wait. The client gets the path, the user it expects to own
 * the server and a deadline; the tests then check the state it ends in and the lines it sends and
 * reads.
 */
#include "platform/foundation/local_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "platform/foundation/tests/temp_home.h"

namespace tolvane {
namespace {

using std::chrono::milliseconds;

// Gives a fixed moment, not a duration. The connection gets it once, and send and receiveLine take
// no timeout of their own. The steady clock keeps it unaffected by changes to the system time.
LocalConnection::Deadline in(milliseconds wait) {
    return std::chrono::steady_clock::now() + wait;
}

// A listening socket of the test's own; `serve` runs once for the first connection, on a thread.
class TestServer {
  public:
    // A failed bind or listen shows only in bound(), so each test asserts that before it connects.
    explicit TestServer(const std::filesystem::path& path, int backlog = 8) : path_(path) {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path.c_str());
        bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                 listen(fd_, backlog) == 0;
    }
    // The thread is joined before fd_ is closed because it may still be in accept on it. After
    // serveOnce a test must therefore connect a client, or the join never ends. The socket file is
    // not removed, and the stale socket case depends on that.
    ~TestServer() {
        if (thread_.joinable()) thread_.join();
        for (int fd : waiting_) close(fd);
        close(fd_);
    }
    bool bound() const { return bound_; }

    // Closing the connection once serve returns is what lets the client see the end of the stream
    // after the last bytes.
    void serveOnce(std::function<void(int connection)> serve) {
        thread_ = std::thread([this, serve] {
            const int connection = accept(fd_, nullptr, nullptr);
            if (connection < 0) return;
            serve(connection);
            close(connection);
        });
    }
    // Connections that wait in the queue until it takes no more.
    void fillQueue() {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, path_.c_str());
        for (int i = 0; i < 1000; ++i) {
            // Non-blocking, so that connect fails when the queue is full instead of hanging the
            // test. That failure ends the loop; 1000 is only an upper bound.
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
                close(fd);
                return;
            }
            waiting_.push_back(fd);
        }
    }
    void drainQueue() {
        // Accepts exactly as many connections as fillQueue queued. The listening socket blocks, so
        // one accept more would wait for a client that is not coming.
        for (size_t i = 0; i < waiting_.size(); ++i) close(accept(fd_, nullptr, nullptr));
    }

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool bound_ = false;
    std::thread thread_;
    std::vector<int> waiting_;
};

// Everything up to the first newline (the request is the only thing the client sends).
std::string readLine(int fd) {
    std::string bytes;
    std::vector<char> buffer(65536);
    // A line may arrive in many pieces, so reading goes on until a newline shows up. At the end of
    // the stream or on an error, whatever came so far is returned.
    while (bytes.find('\n') == std::string::npos) {
        const ssize_t count = read(fd, buffer.data(), buffer.size());
        if (count <= 0) break;
        bytes.append(buffer.data(), static_cast<size_t>(count));
    }
    return bytes.substr(0, bytes.find('\n'));
}

// One write may take only part of the bytes, so the rest is sent from where it stopped. An error
// ends it silently, and the test then notices the missing answer.
void writeAll(int fd, const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = write(fd, bytes.data() + written, bytes.size() - written);
        if (count <= 0) return;
        written += static_cast<size_t>(count);
    }
}

class LocalConnectionTest : public TemporaryHomeTest {
  protected:
    std::filesystem::path path() const { return home.root() / "test.socket"; }
};

TEST_F(LocalConnectionTest, SendsARequestLargerThanTheSocketBufferAndReadsTheAnswerLines) {
    TestServer server(path());
    ASSERT_TRUE(server.bound());
    // 1 << 20 is 1048576 bytes, so the send has to continue while the server reads. The server
    // answers with the length it received, which shows that nothing was lost on the way.
    const std::string request(1 << 20, 'x');
    server.serveOnce([](int connection) {
        const std::string line = readLine(connection);
        writeAll(connection, std::to_string(line.size()) + "\nsecond\nunfinished");
    });
    LocalConnection connection(path(), getuid(), in(milliseconds(20000)));
    ASSERT_EQ(connection.state(), LocalConnection::State::connected);
    ASSERT_TRUE(connection.send(request + "\n"));
    // The server writes all its lines in one go, so a single read may bring more than the first.
    // What follows a newline has to be kept for the next receiveLine.
    EXPECT_EQ(connection.receiveLine(64), std::to_string(request.size()));
    EXPECT_EQ(connection.receiveLine(64), "second");
    EXPECT_EQ(connection.receiveLine(64), std::nullopt);  // closed before the line ended
}

TEST_F(LocalConnectionTest, ALineLongerThanAllowedIsNotRead) {
    TestServer server(path());
    ASSERT_TRUE(server.bound());
    server.serveOnce([](int connection) { writeAll(connection, std::string(100, 'a') + '\n'); });
    LocalConnection connection(path(), getuid(), in(milliseconds(20000)));
    ASSERT_TRUE(connection.connected());
    // The line has 100 characters and the limit is 64: the result is nothing at all, not the first
    // 64.
    EXPECT_EQ(connection.receiveLine(64), std::nullopt);
}

TEST_F(LocalConnectionTest, NoListenerAndAnotherUsersServerAreToldApart) {
    {  // A socket file left behind by a server that ended.
        // Leaving the scope closes the listening socket but keeps its file, so the path exists
        // with nobody behind it.
        TestServer gone(home.root() / "stale.socket");
        ASSERT_TRUE(gone.bound());
    }
    TestServer server(path());
    ASSERT_TRUE(server.bound());
    struct Case {
        std::filesystem::path path;
        uid_t owner;
        LocalConnection::State state;
    };
    const Case cases[] = {
        {home.root() / "missing.socket", getuid(), LocalConnection::State::noListener},
        {home.root() / "stale.socket", getuid(), LocalConnection::State::noListener},
        {home.root() / std::string(200, 'n'), getuid(), LocalConnection::State::noListener},
        {"", getuid(), LocalConnection::State::noListener},
        // The server runs as this user, so for a client that expects another it is a stranger.
        {path(), getuid() + 1, LocalConnection::State::otherUser},
        {path(), getuid(), LocalConnection::State::connected},
    };
    for (const auto& c : cases) {
        LocalConnection connection(c.path, c.owner, in(milliseconds(20000)));
        EXPECT_EQ(connection.state(), c.state) << c.path;
        // Without a connection, both calls report failure through their results, so a caller that
        // skips the state check still gets no data.
        if (c.state != LocalConnection::State::connected) {
            EXPECT_FALSE(connection.send("x\n"));
            EXPECT_EQ(connection.receiveLine(64), std::nullopt);
        }
    }
}

// A server whose queue of waiting connections is full is there, only busy: the caller waits until
// the deadline and learns that, instead of waiting for ever or taking it for absent.
TEST_F(LocalConnectionTest, AFullQueueTimesOutAtTheDeadlineAndConnectsOnceThereIsRoom) {
    // A backlog of 0 keeps the queue as short as the system allows, so fillQueue needs few
    // connections.
    TestServer server(path(), 0);
    ASSERT_TRUE(server.bound());
    server.fillQueue();
    {
        LocalConnection connection(path(), getuid(), in(milliseconds(100)));
        EXPECT_EQ(connection.state(), LocalConnection::State::timedOut);
    }
    server.drainQueue();
    // No thread accepts this client. A free place in the queue is enough for connect to succeed.
    LocalConnection connection(path(), getuid(), in(milliseconds(20000)));
    EXPECT_EQ(connection.state(), LocalConnection::State::connected);
}

TEST_F(LocalConnectionTest, AServerThatNeverAnswersEndsTheWaitAtTheDeadline) {
    TestServer server(path());
    ASSERT_TRUE(server.bound());
    // The same 100 ms deadline covers connecting and waiting for the line, so receiveLine gets
    // only what connecting left of it.
    LocalConnection connection(path(), getuid(), in(milliseconds(100)));
    ASSERT_TRUE(connection.connected());  // queued, never taken
    EXPECT_EQ(connection.receiveLine(64), std::nullopt);
}

}  // namespace
}  // namespace tolvane
