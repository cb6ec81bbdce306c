/*
 * Tests how a mailbox on disk is listed, read and filled with samples. Each test builds its own
 * files under a temporary home, asks for the message files of a folder or the bytes of one file,
 * and checks the answer against what it wrote. Refusals matter as much as successes: a file that
 * cannot be a message must give no bytes and a reason, without blocking the caller. The last test
 * passes the bytes read on to the message parser.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "mail_client/mail_client_paths.h"
#include "mail_client/mail_message.h"
#include "mail_client/mailbox.h"
#include "platform/foundation/testing/temp_home.h"

namespace tolvane {
namespace {

namespace Mailbox = mail_client::Mailbox;

// A failed ASSERT returns from this helper only, so the calling test runs on without the file and
// its own checks fail later.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class MailboxTest : public ::testing::Test {
  protected:
    // Must stay declared before root, which is initialised from it.
    test_support::TemporaryHome home;
    QString root = QString::fromStdString(home.root().string());
};

TEST_F(MailboxTest, ListsAMaildirsCurAndNewButNotTmpOrHiddenFiles) {
    const QString box = root + "/box";
    writeFile(box + "/cur/2:2,S", "a");
    writeFile(box + "/new/1", "b");
    writeFile(box + "/tmp/3", "c");
    writeFile(box + "/cur/.hidden", "d");
    const QStringList files = Mailbox::messageFiles(box);
    ASSERT_EQ(files.size(), 2);
    // Sorting by bare file name would put "1" before "2:2,S"; the order expected here puts cur
    // ahead of new.
    EXPECT_TRUE(files[0].endsWith("/cur/2:2,S"));
    EXPECT_TRUE(files[1].endsWith("/new/1"));
}

TEST_F(MailboxTest, ListsTheEmlFilesOfAPlainFolder) {
    // Written in reverse order and with mixed case, so the listing has to sort and to match the
    // extension whatever its case.
    writeFile(root + "/eml/b.eml", "b");
    writeFile(root + "/eml/a.EML", "a");
    writeFile(root + "/eml/notes.txt", "n");
    const QStringList files = Mailbox::messageFiles(root + "/eml");
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[0].endsWith("a.EML"));
    EXPECT_TRUE(files[1].endsWith("b.eml"));
}

TEST_F(MailboxTest, RefusesMissingAndOversizedFiles) {
    EXPECT_FALSE(Mailbox::readMessage(root + "/missing.eml"));
    QFile big(root + "/big.eml");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(Mailbox::kMaximumMessageBytes + 1));  // sparse, so this is quick
    big.close();
    EXPECT_FALSE(Mailbox::readMessage(root + "/big.eml"));
}

TEST_F(MailboxTest, OpensOnlyRegularFilesAndNeverWaitsOnAFifo) {
    const QString fifo = root + "/pipe.eml";
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    std::atomic<bool> done{false};
    std::optional<QByteArray> bytes;
    // The read runs on its own thread so that a blocking open() fails the test instead of hanging
    // it. Here bytes is written before done is set, and the test reads it only after the join.
    std::thread reader([&] {
        bytes = Mailbox::readMessage(fifo);
        done = true;
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    // Kept before the rescue below, which may let a stuck reader finish and set done late.
    const bool answeredAtOnce = done;
    if (!done) {  // a reader stuck in open(): a writer that comes and goes lets it end
        // With O_NONBLOCK this open fails at once if no reader holds the FIFO, so the rescue
        // itself cannot hang.
        const int writer = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0) ::close(writer);
    }
    reader.join();
    EXPECT_TRUE(answeredAtOnce);
    EXPECT_FALSE(bytes);
}

TEST_F(MailboxTest, SaysWhyAFileIsNoMessage) {
    QDir().mkpath(root + "/folder.eml");
    ASSERT_EQ(mkfifo(QFile::encodeName(root + "/pipe.eml").constData(), 0600), 0);
    // The link has an ordinary .eml name, so the refusal must come from what it points to.
    QFile::link("/dev/zero", root + "/zero.eml");
    QFile big(root + "/big.eml");
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(Mailbox::kMaximumMessageBytes + 1));  // sparse, so this is quick
    big.close();
    writeFile(root + "/good.eml", "Subject: A\r\n\r\nhola\r\n");
    struct Case {
        QString file;
        QString problem;
    };
    const Case cases[] = {
        {"/dev/zero", "not a regular file"},
        {root + "/zero.eml", "not a regular file"},
        {root + "/pipe.eml", "not a regular file"},
        {root + "/folder.eml", "not a regular file"},
        {root + "/big.eml", "larger than 64 MiB"},
        {root + "/missing.eml", "No such file or directory"},
        {root + "/good.eml", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        EXPECT_EQ(Mailbox::messageFileProblem(c.file), c.problem);
        QString problem;
        const auto bytes = Mailbox::readMessage(c.file, &problem);
        EXPECT_EQ(problem, c.problem);
        // An empty problem and the presence of bytes must go together: good.eml gives both, every
        // other case neither.
        EXPECT_EQ(bytes.has_value(), c.problem.isEmpty());
    }
    EXPECT_EQ(Mailbox::readMessage(root + "/good.eml"), "Subject: A\r\n\r\nhola\r\n");
}

TEST_F(MailboxTest, SeedsTheDefaultMailboxOnceWithTheDemonstrationMessages) {
    const QString box = mail_client::MailClientPaths::defaultMailbox();
    EXPECT_TRUE(box.startsWith(QString::fromStdString(home.dataHome().string())));
    ASSERT_TRUE(Mailbox::seedWithSamples(box));
    const QStringList files = Mailbox::messageFiles(box);
    ASSERT_EQ(files.size(), 5);
    QStringList subjects;
    for (const QString& file : files) {
        auto bytes = Mailbox::readMessage(file);
        ASSERT_TRUE(bytes);
        // Stored exactly as written: every line ends in CR LF.
        EXPECT_EQ(bytes->count("\n"), bytes->count("\r\n")) << file.toStdString();
        // The samples must be real messages: each parses to a body that can be shown and a valid
        // date.
        const auto message = mail_client::MailMessage::parse(*bytes);
        EXPECT_NE(message.bodyKind, mail_client::MailMessage::BodyKind::none);
        EXPECT_TRUE(message.date.isValid());
        subjects << message.subject;
    }
    EXPECT_TRUE(subjects.contains(QString::fromUtf8("Última jornada de cosecha del año")));
    // A mailbox that exists, even one the user emptied, is never written to again.
    QFile::remove(files.first());
    // One of five files is gone, so a second seeding that filled the gap would give five again
    // instead of four.
    EXPECT_FALSE(Mailbox::seedWithSamples(box));
    EXPECT_EQ(Mailbox::messageFiles(box).size(), 4);
}

}  // namespace
}  // namespace tolvane
