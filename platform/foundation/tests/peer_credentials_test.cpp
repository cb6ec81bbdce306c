/*
 * Covers the two guards around a local control socket: the folder it lives in must belong to the
 * owner with mode 0700, and the process at the other end must run under the owner's user id. The
 * rule itself is tested with made-up credentials, the folder with real directories in a temporary
 * home, and the reading of credentials with a forked child that connects as another user.
 */
#include "platform/foundation/peer_credentials.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include <gtest/gtest.h>

#include "platform/foundation/testing/temp_home.h"

namespace tolvane {
namespace {

TEST(PeerCredentialsTest, OnlyTheOwnersProcessesMayControlTheClient) {
    // The owner is passed in, so the outcome does not depend on who runs the test.
    const uid_t owner = 1000;
    struct Case {
        std::optional<ucred> peer;
        bool allowed;
    };
    // The fields of ucred are process, user and group id, in that order. Only the user id decides,
    // so a matching group does not help.
    const Case cases[] = {
        {ucred{1234, 1000, 1000}, true},
        {ucred{1234, 1001, 1000}, false},  // another user, same group
        {ucred{1, 0, 0}, false},           // root is another user too
        {std::nullopt, false},             // credentials unreadable
    };
    for (const auto& c : cases) EXPECT_EQ(PeerCredentials::isAllowed(c.peer, owner), c.allowed);
}

TEST(PeerCredentialsTest, ThePrivateFolderIsMadeOwnerOnlyAndALinkIsRefused) {
    test_support::TemporaryHome home;
    const std::string folder = (home.root() / "private").string();
    std::string error;
    ASSERT_TRUE(PeerCredentials::preparePrivateFolder(folder, getuid(), &error)) << error;
    // Widens the mode so that the second call meets an existing folder and has to bring it back to
    // 0700.
    chmod(folder.c_str(), 0755);
    ASSERT_TRUE(PeerCredentials::preparePrivateFolder(folder, getuid(), &error));
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Claiming an owner one above the real id makes the folder look foreign without needing root.
    EXPECT_FALSE(PeerCredentials::preparePrivateFolder(folder, getuid() + 1, &error));
    EXPECT_NE(error.find("another user"), std::string::npos);
    const std::string link = (home.root() / "link").string();
    // The link leads to a folder that passes by itself, so the refusal is about the link and not
    // its target.
    std::filesystem::create_directory_symlink(folder, link);
    EXPECT_FALSE(PeerCredentials::preparePrivateFolder(link, getuid(), &error));
}

// A folder whose owner lacks rights is repaired too, or binding a socket in it would fail; a
// folder whose parent is missing is not made.
TEST(PeerCredentialsTest, ThePrivateFolderGetsTheOwnersRightsAndNeedsItsParent) {
    test_support::TemporaryHome home;
    const std::string folder = (home.root() / "private").string();
    ASSERT_EQ(mkdir(folder.c_str(), 0500), 0);
    std::string error;
    ASSERT_TRUE(PeerCredentials::preparePrivateFolder(folder, getuid(), &error)) << error;
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // Two levels are missing here, and only the last one would ever be created.
    const std::string orphan = (home.root() / "missing" / "private").string();
    EXPECT_FALSE(PeerCredentials::preparePrivateFolder(orphan, getuid(), &error));
    EXPECT_EQ(error, "cannot create " + orphan + ": No such file or directory");
}

// The peer check: a process of another user that reaches the socket is told apart by its user
// id. Needs root to run the other side as another user.
TEST(PeerCredentialsTest, OfIsTheConnectingProcesssUser) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    test_support::TemporaryHome home;
    const auto folder = home.root() / "open";
    std::filesystem::create_directories(folder);
    // The child gives up root, so it needs search permission on each folder leading to the socket.
    chmod(home.root().c_str(), 0755);
    chmod(folder.c_str(), 0777);
    const auto path = folder / "peer.socket";
    int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    // Connecting to a Unix socket takes write permission on its file, which the umask may have
    // withheld at bind.
    chmod(path.c_str(), 0777);
    // Listening starts before the fork, so the child cannot try to connect too early.
    ASSERT_EQ(listen(listener, 1), 0);

    const pid_t child = fork();
    if (child == 0) {
        // The group has to change first, because a process that has given up root may no longer
        // change it. The exit codes 2 and 3 tell a failed switch of user from a failed connection.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) _exit(3);
        // The read keeps the child connected until the parent closes its end.
        char byte;
        (void)read(fd, &byte, 1);
        _exit(0);
    }
    int connection = accept(listener, nullptr, nullptr);
    ASSERT_GE(connection, 0);
    const auto peer = PeerCredentials::of(connection);
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->uid, 65534u);
    // This has to come before waitpid: the child leaves its read only when the connection closes,
    // so waiting first would block both processes for good.
    close(connection);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    close(listener);
}

}  // namespace
}  // namespace tolvane
