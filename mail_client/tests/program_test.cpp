// The program itself, started as a separate process: the headless decode, the hand-over of a
// second start, and the control socket's quit.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <thread>

#include <gtest/gtest.h>

#include "mail_client/instance_server.h"
#include "mail_client/mail_client_paths.h"
#include "platform/appkit/testing/connection_flood.h"
#include "platform/foundation/instance_lock.h"
#include "platform/foundation/peer_credentials.h"
#include "platform/foundation/testing/temp_home.h"
#include "platform/mailclient/mail_client_connection.h"
#include "platform/mailclient/mail_client_location.h"

namespace tolvane {
namespace {

using namespace mail_client;

// The assertion ends only this helper, not the test that calls it, so a failed open is recorded
// and the test runs on. The bytes go out unchanged, CRLF line ends included, and the file is
// flushed and closed on return, before a program is started to read it.
void writeMessageFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that can't be opened gives the same empty array as an empty file. Comparing the result
// with expected text that isn't empty therefore also proves that the file was written.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives each test its own temporary home. The processes started by the tests get no environment of
// their own, so they inherit what is set here, and paths worked out in the test match those the
// program works out. A variable must therefore be set before the process that needs it starts.
class ProgramTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root = QString::fromStdString(home.root().string());
        home.setEnvironment("QT_QPA_PLATFORM", std::string("offscreen"));
        home.setEnvironment("TOLVANE_MAIL_APPLICATIONS_DIR",
                            std::string(TOLVANE_FAKE_APPLICATIONS));
        // Keeps a quit mode set in the shell that runs the tests from reaching the program; the
        // slow-mode test sets its own value after this.
        home.setEnvironment("TOLVANE_MAIL_QUIT_TEST", std::nullopt);
    }

    // Runs the program to its end; the event loop keeps serving meanwhile.
    int run(const QStringList& arguments, QByteArray* out = nullptr, QByteArray* err = nullptr) {
        QProcess process;
        process.start(TOLVANE_MAIL_PROGRAM, arguments);
        EXPECT_TRUE(process.waitForStarted(10000));
        QSignalSpy finished(&process, &QProcess::finished);
        EXPECT_TRUE(finished.wait(30000));
        if (out) *out = process.readAllStandardOutput();
        if (err) *err = process.readAllStandardError();
        // A crash gives -1, which can't be mistaken for an exit code, since those run from 0 to
        // 255.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    test_support::TemporaryHome home;
    QString root;
};

TEST_F(ProgramTest, HeadlessDecodeOfAMailboxPrintsBannersAndNoAnswerLines) {
    QDir().mkpath(root + "/box/cur");
    QDir().mkpath(root + "/box/new");
    writeMessageFile(root + "/box/cur/1:2,S", "Subject: A\r\n\r\nhola\r\n");
    // This header makes the extension give no answer; the message must then come out unchanged, as
    // the last check shows, while the one above has its body upper-cased.
    writeMessageFile(root + "/box/new/2",
                     "Subject: B\r\nX-Fake-Extension: no-answer\r\n\r\nadios\r\n");
    QByteArray out;
    QByteArray err;
    ASSERT_EQ(
        run({"decode", "--plugin", TOLVANE_FAKE_EXTENSION, "--out", root + "/out", root + "/box"},
            &out, &err),
        0)
        << err.toStdString();
    const QString text = QString::fromUtf8(out);
    const QStringList lines = text.split('\n', Qt::SkipEmptyParts);
    // Each message prints four lines: its path, the answer, the banner and the written file. Two
    // messages make 8, and the second begins at index 4. This has to stop the test on failure,
    // because the indexes below would run past the end of a shorter list.
    ASSERT_EQ(lines.size(), 8) << text.toStdString();
    EXPECT_EQ(lines[0], "== " + root + "/box/cur/1:2,S");
    EXPECT_EQ(lines[1], "answer: yes");
    // Only the two ends of the banner line are compared; what stands between "(decode " and the
    // closing quote is left open.
    EXPECT_TRUE(lines[2].startsWith("banner: title=\"Upper-cased by Fake (decode "));
    EXPECT_TRUE(lines[2].endsWith("\" button=\"Options\" dismissable=no"));
    EXPECT_EQ(lines[3], "written: " + root + "/out/1:2,S");
    EXPECT_EQ(lines[5], "answer: no answer");
    EXPECT_EQ(lines[6], "banner: none");
    EXPECT_EQ(readAll(root + "/out/1:2,S"), "Subject: A\r\n\r\nHOLA\r\n");
    EXPECT_EQ(readAll(root + "/out/2"),
              "Subject: B\r\nX-Fake-Extension: no-answer\r\n\r\nadios\r\n");
}

TEST_F(ProgramTest, HeadlessDecodeUsesOnlyATickedExtension) {
    writeMessageFile(root + "/a.eml", "Subject: A\r\n\r\nhola\r\n");
    QByteArray out;
    QByteArray err;
    // No --plugin is given and no settings file has been written yet, so there is no extension to
    // use: status 2, unlike the 1 below for a message that failed.
    EXPECT_EQ(run({"decode", root + "/a.eml"}, &out, &err), 2);
    EXPECT_TRUE(err.contains("no extension is switched on"));

    // The settings file is created from here at the path the program will look up; its folder must
    // come first, since opening a file for writing doesn't create folders.
    QDir().mkpath(QFileInfo(MailClientPaths::settingsFile()).path());
    writeMessageFile(MailClientPaths::settingsFile(),
                     R"({"EnabledExtensions": ["Fake.app/FakeExtension.appex"]})");
    // An unreadable message doesn't stop the run: the good one is still decoded and answered, the
    // missing one gets an error line, and the status becomes 1.
    EXPECT_EQ(run({"decode", root + "/a.eml", root + "/missing.eml"}, &out, &err), 1);
    EXPECT_TRUE(out.contains("answer: yes\n")) << out.toStdString();
    EXPECT_TRUE(out.contains("error: cannot read the message\n"));
}

TEST_F(ProgramTest, ASecondStartHandsItsFilesToTheRunningInstance) {
    std::string reason;
    // The lock and the socket are put in this folder, so it has to exist before either is made.
    ASSERT_TRUE(PeerCredentials::preparePrivateFolder(MailClientLocation::runtimeDirectory(),
                                                      getuid(), &reason));
    InstanceLock lock;  // this test plays the running instance
    ASSERT_TRUE(lock.tryLock(MailClientLocation::instanceLock(), nullptr));
    QStringList opened;
    InstanceServer::Delegate delegate;
    delegate.info = [] { return InstanceProtocol::Info{}; };
    delegate.open = [&opened](const QStringList& files) {
        opened << files;
        return InstanceProtocol::Result{true, {}};
    };
    delegate.mayQuit = [] { return false; };
    InstanceServer server(delegate, getuid());
    ASSERT_TRUE(
        server.listen(QString::fromStdString(MailClientLocation::instanceSocket()), nullptr));

    QProcess second;
    // The program is given a bare file name, and the running instance must receive it as root +
    // "/relative.eml": the second start has to resolve it against its own folder, which the
    // receiver doesn't know. The file itself is never created, as the delegate here only records
    // the name.
    second.setWorkingDirectory(root);
    second.start(TOLVANE_MAIL_PROGRAM, {"relative.eml"});
    QSignalSpy finished(&second, &QProcess::finished);
    // The wait has to run the event loop, because the server that answers the second start lives
    // on this thread; a blocking wait would leave that start without a reply.
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(opened, QStringList{root + "/relative.eml"});
}

TEST_F(ProgramTest, AConnectionFromAnotherUserIsRefused) {
    const QString socket = root + "/control.sock";
    bool asked = false;
    InstanceServer::Delegate delegate;
    delegate.info = [&asked] {
        asked = true;
        return InstanceProtocol::Info{};
    };
    delegate.open = [&asked](const QStringList&) {
        asked = true;
        return InstanceProtocol::Result{true, {}};
    };
    // The assignment also yields true, so a delegate that was consulted would allow the quit. A
    // refusal can then come only from the server's own check of the user.
    delegate.mayQuit = [&asked] { return asked = true; };
    // The server believes it belongs to another user, so this process is the stranger.
    InstanceServer server(delegate, getuid() + 1);
    ASSERT_TRUE(server.listen(socket, nullptr));
    std::optional<InstanceProtocol::Info> info;
    // Starts as the opposite of the expected answer, so that the check below can't pass on a value
    // the client never set.
    MailClientConnection::QuitAnswer quit = MailClientConnection::QuitAnswer::accepted;
    bool done = false;
    // The client waits for its replies, so it gets a thread of its own while this one runs the
    // event loop that serves them.
    std::thread client([&] {
        MailClientConnection connection(socket.toStdString(), 5.0);
        info = connection.info();
        quit = connection.quit();
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 15000));
    client.join();
    EXPECT_FALSE(info);
    EXPECT_EQ(quit, MailClientConnection::QuitAnswer::refused);
    EXPECT_FALSE(asked);
}

TEST_F(ProgramTest, TheControlSocketOutlivesConnectionsThatUsedUpTheOpenFiles) {
    const QString socket = root + "/control.sock";
    InstanceServer::Delegate delegate;
    delegate.info = [] {
        InstanceProtocol::Info info;
        info.identifier = "app.tolvane.mail";
        return info;
    };
    delegate.open = [](const QStringList&) { return InstanceProtocol::Result{true, {}}; };
    delegate.mayQuit = [] { return false; };
    InstanceServer server(delegate, getuid());
    ASSERT_TRUE(server.listen(socket, nullptr));
    {
        // Declared before the flood, so it is destroyed after it: the connections are gone before
        // the old limit returns. The block ends before the client below connects, which then has
        // descriptors to spare.
        test_support::DescriptorLimit limit(48);
        ASSERT_TRUE(limit.lowered());
        // The server accepts only when this thread handles events, so the flood is given a
        // callback that does so between its connections. Accepted connections use up descriptors
        // of this same process, which is how the server itself comes to run out.
        test_support::ConnectionFlood flood(socket.toStdString(), 1000,
                                            [] { QCoreApplication::processEvents(); });
        EXPECT_TRUE(flood.exhausted() || flood.serverGone()) << flood.size() << " connections";
        EXPECT_FALSE(flood.serverGone());
        flood.release();
        // Handling events this way doesn't carry out deleteLater, so those deletions are sent by
        // hand. Several rounds are made because handling one closed connection can post further
        // events.
        for (int i = 0; i < 10; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    // The server must not have given up its socket file when it ran out; the fresh client below
    // then shows that it still answers there.
    EXPECT_TRUE(QFileInfo::exists(socket));
    std::optional<InstanceProtocol::Info> info;
    bool done = false;
    std::thread client([&] {
        info = MailClientConnection(socket.toStdString(), 5.0).info();
        done = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 15000));
    client.join();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->identifier, "app.tolvane.mail");
}

// Owns one windowed instance of the program for the length of a scope. A failed start isn't
// reported here; it shows when waitUntilAnswering runs out of time.
class RunningInstance {
  public:
    explicit RunningInstance(const QStringList& arguments) {
        process_.start(TOLVANE_MAIL_PROGRAM, arguments);
        process_.waitForStarted(10000);
    }
    // Kills an instance that is still running, so a test that fails halfway, or one whose instance
    // refuses to quit, leaves no process behind.
    ~RunningInstance() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
    // Asks at the client's default path, which depends on the environment set by the fixture.
    // Blocking calls are fine on this thread here, since the server is in another process.
    bool waitUntilAnswering() {
        return QTest::qWaitFor([] { return MailClientConnection().isRunning(); }, 20000);
    }
    bool waitUntilGone() {
        // The state is checked as well because the end may already have been noticed, and the
        // signal would then not come again. No event is handled between making the spy and the
        // check, so an end can't slip between them.
        QSignalSpy finished(&process_, &QProcess::finished);
        return process_.state() == QProcess::NotRunning || finished.wait(30000);
    }
    QProcess& process() { return process_; }

  private:
    QProcess process_;
};

TEST_F(ProgramTest, TheInstanceReportsItselfAndQuitsPromptlyWhenAsked) {
    RunningInstance instance({"--mailbox", root + "/empty"});
    ASSERT_TRUE(instance.waitUntilAnswering());
    auto info = MailClientConnection().info();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->identifier, "app.tolvane.mail");
    // Shows that the reply comes from the process started here and not from some other instance.
    EXPECT_EQ(info->processIdentifier, instance.process().processId());
    EXPECT_GT(info->startTime, 1.7e9);
    ASSERT_TRUE(info->frame);
    EXPECT_GT(info->frame->width, 0);
    EXPECT_EQ(MailClientConnection().quit(), MailClientConnection::QuitAnswer::accepted);
    ASSERT_TRUE(instance.waitUntilGone());
    EXPECT_EQ(instance.process().exitCode(), 0);
    EXPECT_FALSE(MailClientConnection().isRunning());
    // With nobody listening, the answer must differ from a refusal, so that a caller can tell an
    // ended Mail from one that stays open.
    EXPECT_EQ(MailClientConnection().quit(), MailClientConnection::QuitAnswer::notRunning);
}

// Without a window manager nothing gives a new window the focus: Mail takes it itself, so that it
// reports itself in front (and the application's setup panel shows) as soon as its window is up,
// not after the user's first click into it. Needs Xvfb (scripts/setup installs it).
TEST_F(ProgramTest, WithoutAWindowManagerMailIsInFrontOnceItsWindowIsUp) {
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed";
    int display = 0;
    // Takes the first number with neither a socket nor a lock file: if 157 has a lock and 158 has
    // nothing, display becomes 158. It stays 0 when none is free up to 399.
    for (int number = 157; number < 400 && display == 0; ++number) {
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)) &&
            !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) {
            display = number;
        }
    }
    ASSERT_NE(display, 0);
    const QString name = QStringLiteral(":%1").arg(display);
    QProcess server;
    server.start(xvfb, {name, "-screen", "0", "1440x900x24", "-nolisten", "tcp"});
    ASSERT_TRUE(server.waitForStarted(10000));
    const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(display);
    // A started process isn't yet a ready display; the socket file shows when clients can connect.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(socket); }, 10000));
    // Replaces the offscreen platform set by the fixture, and must come before the instance
    // starts.
    home.setEnvironment("QT_QPA_PLATFORM", std::string("xcb"));
    home.setEnvironment("DISPLAY", name.toStdString());
    {
        // The inner block ends the instance while its display is still there; the X server is
        // stopped only afterwards.
        RunningInstance instance({"--mailbox", root + "/empty"});
        ASSERT_TRUE(instance.waitUntilAnswering());
        // The control socket can answer before the window is up and in front, so the report is
        // asked for again until it has both a frame and the front position.
        EXPECT_TRUE(QTest::qWaitFor(
            [] {
                auto info = MailClientConnection().info();
                return info && info->frame && info->frontmost;
            },
            10000));
        MailClientConnection().quit();
        instance.waitUntilGone();
    }
    server.terminate();
    server.waitForFinished(10000);
}

TEST_F(ProgramTest, TheInstanceListensWhereTheApplicationsClientLooks) {
    RunningInstance instance({"--mailbox", root + "/empty"});
    // Waiting uses the client as the application makes it, with no path of its own.
    ASSERT_TRUE(instance.waitUntilAnswering());
    // The folder and file names are written out here, so the test also fails if the program and
    // its client change them together.
    const std::filesystem::path folder = home.runtimeDir() / "tolvane-mail";
    struct stat socket {};
    struct stat lock {};
    struct stat privateFolder {};
    // lstat doesn't follow links, so a symbolic link standing in for the socket, the lock or the
    // folder fails these checks.
    ASSERT_EQ(lstat((folder / "instance.sock").c_str(), &socket), 0);
    EXPECT_TRUE(S_ISSOCK(socket.st_mode));
    ASSERT_EQ(lstat((folder / "instance.lock").c_str(), &lock), 0);
    EXPECT_TRUE(S_ISREG(lock.st_mode));
    ASSERT_EQ(lstat(folder.c_str(), &privateFolder), 0);
    // The mask drops the file type bits: a folder's mode of 040700 leaves 0700, open to its owner
    // alone.
    EXPECT_EQ(privateFolder.st_mode & 0777, 0700u);
    auto info = MailClientConnection().info();
    ASSERT_TRUE(info);
    EXPECT_STREQ(info->identifier.c_str(), MailClientLocation::kIdentifier);
    EXPECT_EQ(MailClientConnection().quit(), MailClientConnection::QuitAnswer::accepted);
    EXPECT_TRUE(instance.waitUntilGone());
}

TEST_F(ProgramTest, AnInstanceInRefuseModeStaysRunning) {
    RunningInstance instance({"--mailbox", root + "/empty", "--quit-test", "refuse"});
    ASSERT_TRUE(instance.waitUntilAnswering());
    EXPECT_EQ(MailClientConnection().quit(), MailClientConnection::QuitAnswer::refused);
    // The instance is still running when the test ends; the destructor of RunningInstance kills
    // it.
    EXPECT_TRUE(MailClientConnection().isRunning());
}

TEST_F(ProgramTest, AnOpenNamingSomethingButARegularFileIsRefusedAndMailStaysResponsive) {
    const QString fifo = root + "/pipe.eml";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    writeMessageFile(root + "/good.eml", "Subject: Good\r\n\r\nhola\r\n");
    RunningInstance instance({"--mailbox", root + "/empty"});
    ASSERT_TRUE(instance.waitUntilAnswering());
    // Opening a FIFO for reading can block until a writer comes, and /dev/zero never ends. Reading
    // either would hang Mail, so the refusal has to rest on the file's type, and the instance must
    // still answer after each.
    for (const QString& file : {fifo, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(file.toStdString());
        std::string refusal;
        EXPECT_FALSE(MailClientConnection().open({file.toStdString()}, &refusal));
        EXPECT_EQ(refusal, "cannot open " + file.toStdString() + ": not a regular file");
        EXPECT_TRUE(MailClientConnection().isRunning());
    }
    // A second start with such a file says why and ends.
    QByteArray err;
    // The refusal travels back through the second start, which prints the instance's reason and
    // exits with 1.
    EXPECT_EQ(run({fifo}, nullptr, &err), 1);
    EXPECT_TRUE(err.contains("cannot open " + QFile::encodeName(fifo) + ": not a regular file"))
        << err.toStdString();
    EXPECT_TRUE(MailClientConnection().open({(root + "/good.eml").toStdString()}));
    EXPECT_TRUE(MailClientConnection().isRunning());
}

TEST_F(ProgramTest, AnInstanceInSlowModeAnswersOnAndThenQuits) {
    // Set before the instance starts, as the process takes its copy of the environment then.
    home.setEnvironment("TOLVANE_MAIL_QUIT_TEST", std::string("slow:2"));
    RunningInstance instance({"--mailbox", root + "/empty"});
    ASSERT_TRUE(instance.waitUntilAnswering());
    EXPECT_EQ(MailClientConnection().quit(), MailClientConnection::QuitAnswer::accepted);
    EXPECT_TRUE(MailClientConnection().isRunning());  // accepted, not gone yet
    ASSERT_TRUE(instance.waitUntilGone());
    EXPECT_EQ(instance.process().exitCode(), 0);
}

// A session's logout, a closed terminal and Ctrl+C end Mail as Ctrl+Q does: through its orderly
// end, with the status of a quit, never killed by the signal.
TEST_F(ProgramTest, EachEndSignalQuitsTheWindowThroughItsOrderlyEnd) {
    // Each signal gets a fresh instance, which must be answering before it is signalled. Left to
    // its default action, any of the three would kill the process, and QProcess would report a
    // crash instead of a normal exit.
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        RunningInstance instance({"--mailbox", root + "/empty"});
        ASSERT_TRUE(instance.waitUntilAnswering());
        ASSERT_EQ(::kill(static_cast<pid_t>(instance.process().processId()), signal), 0);
        ASSERT_TRUE(instance.waitUntilGone());
        EXPECT_EQ(instance.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(instance.process().exitCode(), 0);
        EXPECT_FALSE(MailClientConnection().isRunning());
    }
}

// A headless decode that a signal ends stops at the message under way (its decode never answers
// here) and reads no later one; the process ends through its orderly end and says why.
TEST_F(ProgramTest, AnEndSignalEndsAHeadlessDecodeWhereItIs) {
    QDir().mkpath(root + "/box/cur");
    writeMessageFile(root + "/box/cur/1", "Subject: A\r\nX-Fake-Extension: wait\r\n\r\nhola\r\n");
    writeMessageFile(root + "/box/cur/2", "Subject: B\r\n\r\nadios\r\n");
    QProcess process;
    process.start(TOLVANE_MAIL_PROGRAM,
                  {"decode", "--plugin", TOLVANE_FAKE_EXTENSION, root + "/box"});
    ASSERT_TRUE(process.waitForStarted(10000));
    QByteArray out;
    // Waits for the first path line, which shows that a message is under way, before sending the
    // signal. The output is gathered across reads because the marker may arrive in pieces.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            out += process.readAllStandardOutput();
            return out.contains("== ");
        },
        30000));
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(30000));
    // Collects what was printed after the last read; without it the count below could miss a
    // second message.
    out += process.readAllStandardOutput();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    // The program exits by itself with the shell's convention for a signal, here 128 + 15 = 143,
    // so the exit is normal and yet tells of the signal.
    EXPECT_EQ(process.exitCode(), 128 + SIGTERM);
    EXPECT_TRUE(process.readAllStandardError().contains("decode: ended by SIGTERM"));
    EXPECT_EQ(out.count("== "), 1) << out.toStdString();
}

}  // namespace
}  // namespace tolvane
