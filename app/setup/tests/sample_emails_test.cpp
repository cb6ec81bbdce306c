/*
 * Checks the sample e-mails from the message text to the file handed to a mail client. The message
 * tests build from one fixed moment in a fixed time zone, so whole messages can be compared byte
 * for byte. The file tests add a temporary home and a fake mail client, then look at the written
 * file, its permissions and the arguments the client was given. Time zone and folders come from
 * process-wide environment variables, so these tests cannot run in parallel threads of one
 * process.
 */
#include "app/setup/sample_emails.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

#include "app/setup/tests/fake_mail_client.h"
#include "platform/foundation/testing/temp_home.h"
#include "shared/extension_status.h"

namespace tolvane {
namespace {

// The fraction matters: the Message-ID carries the time in milliseconds, 1800000000789, while the
// Date header shows whole seconds.
const Date kNow = Date::fromTimeIntervalSince1970(1'800'000'000.789);  // Fri 15 Jan 2027 08:00 UTC

class SampleEmailsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // Copied at once, because the setenv below may invalidate the pointer that getenv
        // returned.
        if (tz) savedTz_ = tz;
        setenv("TZ", "UTC", 1);
        // The C library's local time functions may keep using the former zone until tzset reads TZ
        // again, so each change of TZ here is followed by it.
        tzset();
    }
    void TearDown() override {
        if (savedTz_) {
            setenv("TZ", savedTz_->c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }
    // Empty optional means TZ was not set at all, which TearDown restores with unsetenv; an empty
    // string would be a different setting.
    std::optional<std::string> savedTz_;
};

// Expected text from the first header up to the start of the plain text body. The subject must be
// passed already Base64-encoded; the code goes in as it is, in both the Message-ID and
// X-Tolvane-Sample. The time and date are fixed to those of kNow in UTC.
std::string headers(const std::string& code, const std::string& encodedSubject) {
    return "From: Tolvane Sample <sample@tolvane.app>\r\n"
           "To: You <you@example.com>\r\n"
           "Subject: =?utf-8?B?" +
           encodedSubject +
           "?=\r\n"
           "Date: Fri, 15 Jan 2027 08:00:00 +0000\r\n"
           "Message-ID: <tolvane-sample-" +
           code +
           "-1800000000789@tolvane.app>\r\n"
           "X-Tolvane-Sample: " +
           code +
           "\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: multipart/alternative; boundary=\"tolvane-sample-boundary\"\r\n"
           "\r\n"
           "--tolvane-sample-boundary\r\n"
           "Content-Type: text/plain; charset=utf-8\r\n"
           "Content-Transfer-Encoding: 8bit\r\n"
           "\r\n";
}

// The leading CRLF belongs to the boundary, not to the text before it, which is why the expected
// bodies end without a line break of their own.
const char* const kBetweenParts =
    "\r\n--tolvane-sample-boundary\r\n"
    "Content-Type: text/html; charset=utf-8\r\n"
    "Content-Transfer-Encoding: 8bit\r\n"
    "\r\n";
const char* const kEnd = "\r\n--tolvane-sample-boundary--\r\n";

// Whole messages are compared, so a changed header, space or line break shows up here. The plain
// part separates paragraphs with an empty line and the closing lines with one CRLF; the HTML part
// carries the same words with p elements and a br in those places.
TEST_F(SampleEmailsTest, GoldenMessagesInThreeScripts) {
    struct Golden {
        std::string code, expected;
    };
    const Golden goldens[] = {
        {"de",
         headers("de", "RWx0ZXJuYWJlbmQgYW0gRG9ubmVyc3RhZw==") +
             "Liebe Familien,\r\n\r\n"
             "wir möchten Sie daran erinnern, dass der Elternabend am Donnerstag um achtzehn Uhr "
             "in der Aula der Schule stattfindet.\r\n\r\n"
             "Wir sprechen über den Frühlingsausflug und die neuen Öffnungszeiten der Mensa. "
             "Bitte bestätigen Sie Ihre Teilnahme mit einer Antwort auf diese E-Mail.\r\n\r\n"
             "Mit freundlichen Grüßen,\r\nDie Schulleitung" +
             kBetweenParts +
             "<html><body><p>Liebe Familien,</p><p>wir möchten Sie daran erinnern, dass der "
             "Elternabend am Donnerstag um achtzehn Uhr in der Aula der Schule "
             "stattfindet.</p><p>Wir sprechen über den Frühlingsausflug und die neuen "
             "Öffnungszeiten der Mensa. Bitte bestätigen Sie Ihre Teilnahme mit einer Antwort "
             "auf diese E-Mail.</p><p>Mit freundlichen Grüßen,<br>Die "
             "Schulleitung</p></body></html>" +
             kEnd},
        {"ru",
         headers(
             "ru",
             "0KDQvtC00LjRgtC10LvRjNGB0LrQvtC1INGB0L7QsdGA0LDQvdC40LUg0LIg0YfQtdGC0LLQtdGA0LM=") +
             "Уважаемые родители!\r\n\r\n"
             "Напоминаем, что родительское собрание состоится в четверг в шесть часов вечера в "
             "актовом зале школы.\r\n\r\n"
             "Мы обсудим весеннюю экскурсию и новое расписание столовой. Пожалуйста, подтвердите "
             "своё участие, ответив на это письмо.\r\n\r\n"
             "С уважением,\r\nАдминистрация школы" +
             kBetweenParts +
             "<html><body><p>Уважаемые родители!</p><p>Напоминаем, что родительское собрание "
             "состоится в четверг в шесть часов вечера в актовом зале школы.</p><p>Мы обсудим "
             "весеннюю экскурсию и новое расписание столовой. Пожалуйста, подтвердите своё "
             "участие, ответив на это письмо.</p><p>С уважением,<br>Администрация "
             "школы</p></body></html>" +
             kEnd},
        {"ja",
         headers("ja", "5pyo5puc5pel44Gu5L+d6K236ICF5Lya44Gr44Gk44GE44Gm") +
             "保護者の皆様\r\n\r\n"
             "保護者会は木曜日の午後6時から学校の講堂で行われます。\r\n\r\n"
             "春の遠足と食堂の新しい営業時間についてお話しします。出席される方は、このメールにご"
             "返信ください。\r\n\r\n"
             "どうぞよろしくお願いいたします。\r\n学校事務局" +
             kBetweenParts +
             "<html><body><p>保護者の皆様</p><p>保護者会は木曜日の午後6時から学校の講堂で行われま"
             "す。</p><p>春の遠足と食堂の新しい営業時間についてお話しします。出席される方は、この"
             "メールにご返信ください。</p><p>どうぞよろしくお願いいたします。<br>学校事務局</p></"
             "body></html>" +
             kEnd},
    };
    for (const auto& golden : goldens) {
        EXPECT_EQ(SampleEmails::build(golden.code, kNow), golden.expected) << golden.code;
    }
}

TEST_F(SampleEmailsTest, EveryLineEndsWithCrLfAndTheExtensionFindsTheCode) {
    for (const char* code : {"es", "fr", "de", "it", "pt", "nl", "ru", "ja", "zh", "en", "pt-BR"}) {
        const auto message = SampleEmails::build(code, kNow);
        ASSERT_TRUE(message) << code;
        ASSERT_GE(message->size(), 2u);
        EXPECT_EQ(message->substr(message->size() - 2), "\r\n") << code;
        // Visits each line feed and looks at the byte before it. The test for at > 0 comes first,
        // since a line feed at position 0 has no byte before it to read.
        for (size_t at = message->find('\n'); at != std::string::npos;
             at = message->find('\n', at + 1)) {
            ASSERT_TRUE(at > 0 && (*message)[at - 1] == '\r')
                << code << " bare line feed at " << at;
        }
        // Catches line breaks converted twice, which would give CR CR LF and still pass the loop
        // above.
        EXPECT_EQ(message->find("\r\r"), std::string::npos) << code;
        // The round trip: the extension's own reader must recover the exact code from the message,
        // region suffix included.
        EXPECT_EQ(ExtensionStatus::sampleLanguage(*message), code);
    }
}

// Having content and being buildable are separate questions: pt-BR has no text of its own, yet a
// message is built with the Spanish text and marked pt-BR throughout. It does not fall back to the
// pt sample.
TEST_F(SampleEmailsTest, ACodeWithoutItsOwnSampleGetsSpanishTextsAndKeepsItsCode) {
    EXPECT_TRUE(SampleEmails::hasContent("zh"));
    EXPECT_FALSE(SampleEmails::hasContent("en"));
    EXPECT_FALSE(SampleEmails::hasContent("pt-BR"));
    const auto message = SampleEmails::build("pt-BR", kNow);
    ASSERT_TRUE(message);
    EXPECT_NE(message->find("Hola a todas las familias:"), std::string::npos);
    EXPECT_NE(message->find("X-Tolvane-Sample: pt-BR\r\n"), std::string::npos);
    EXPECT_NE(message->find("<tolvane-sample-pt-BR-1800000000789@"), std::string::npos);
    EXPECT_EQ(SampleEmails::build("pt-BR", kNow), message) << "same millisecond, same message";
}

// The code ends up in header lines and in a file name, so line breaks, slashes, spaces and quotes
// are refused. So are letters outside ASCII, as in the Cyrillic pair. The last entry has nothing
// but allowed letters and fails by its length of 17, while the 10 characters of zh-Hant-TW pass.
TEST_F(SampleEmailsTest, ACodeThatIsNotLettersDigitsAndDashesBuildsNothing) {
    for (const char* code :
         {"", "../../x", "de\r\nBcc: a@b", "de/x", "de x", "d\"e", "ру", "abcdefghijklmnopq"}) {
        EXPECT_FALSE(SampleEmails::isValidCode(code)) << code;
        EXPECT_EQ(SampleEmails::build(code, kNow), std::nullopt) << code;
    }
    EXPECT_TRUE(SampleEmails::isValidCode("zh-Hant-TW"));
}

// The same moment, 08:00 UTC, is 05:00 at -0300 and 13:30 at +0530. The half-hour zone shows that
// the offset's minutes are written too. TearDown puts the former zone back.
TEST_F(SampleEmailsTest, DateHeaderUsesEnglishNamesAndTheZoneOffset) {
    setenv("TZ", "America/Sao_Paulo", 1);  // UTC-3, no daylight time in 2027
    tzset();
    EXPECT_EQ(SampleEmails::dateHeader(kNow), "Fri, 15 Jan 2027 05:00:00 -0300");
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    EXPECT_EQ(SampleEmails::dateHeader(kNow), "Fri, 15 Jan 2027 13:30:00 +0530");
}

// The members are constructed before SetUp runs, so the temporary home is already in place when a
// test first asks for a folder.
class SampleFileTest : public SampleEmailsTest {
  protected:
    test_support::TemporaryHome home_;
    test_support::FakeMailClient client_;
};

std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST_F(SampleFileTest, TheFileIsWrittenIntoThePrivateFolderAndHandedOverAsOneArgument) {
    const auto folder = SampleEmails::privateFolder();
    ASSERT_TRUE(folder);
    // A result of 0 from rfind with start position 0 means the folder's path begins with the
    // temporary run folder.
    EXPECT_EQ(folder->string().rfind((home_.root() / "run").string(), 0), 0u) << *folder;
    struct stat facts {};
    ASSERT_EQ(stat(folder->c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0700u);

    ASSERT_TRUE(SampleEmails::open("de", kNow, *folder, client_));
    const auto file = *folder / "Tolvane sample (de).eml";
    ASSERT_EQ(client_.opens.size(), 1u);
    // The file name contains spaces and parentheses, so a single vector element shows that it was
    // not split or quoted on the way.
    EXPECT_EQ(client_.opens[0], std::vector<std::string>{file.string()});
    EXPECT_EQ(readFile(file), SampleEmails::build("de", kNow));
    ASSERT_EQ(stat(file.c_str(), &facts), 0);
    EXPECT_EQ(facts.st_mode & 0777, 0600u);

    // Not running: started with the file as one element of its argument vector.
    client_.running = false;
    ASSERT_TRUE(SampleEmails::open("ja", kNow, *folder, client_));
    ASSERT_EQ(client_.launches.size(), 1u);
    EXPECT_EQ(client_.launches[0],
              std::vector<std::string>{(*folder / "Tolvane sample (ja).eml").string()});
}

TEST_F(SampleFileTest, AnEarlierFileIsReplacedAndFailuresAnswerFalse) {
    const auto folder = *SampleEmails::privateFolder();
    const auto file = folder / "Tolvane sample (ru).eml";
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // open replaces it.
    std::ofstream(file) << "old and longer than nothing";
    ASSERT_TRUE(SampleEmails::open("ru", kNow, folder, client_));
    EXPECT_EQ(readFile(file), SampleEmails::build("ru", kNow));

    client_.openWorks = false;
    EXPECT_FALSE(SampleEmails::open("ru", kNow, folder, client_)) << "the mail client refused";
    client_.running = false;
    client_.launchWorks = false;
    EXPECT_FALSE(SampleEmails::open("ru", kNow, folder, client_)) << "no mail client";
    EXPECT_TRUE(std::filesystem::exists(file)) << "written before the open failed";

    client_.launchWorks = true;
    EXPECT_FALSE(SampleEmails::open("../ru", kNow, folder, client_));
    // The one launch is the failed attempt made above, which the fake client recorded as well; the
    // refused code must not add a second, even though launching works again.
    EXPECT_TRUE(client_.launches.size() == 1u) << "a bad code opens nothing";
}

TEST_F(SampleFileTest, AFolderOthersMayEnterIsRefused) {
    const auto shared = home_.root() / "shared";
    std::filesystem::create_directories(shared);
    // The mode is set separately because create_directories applies the umask, which would
    // normally remove write access for others.
    chmod(shared.c_str(), 0777);
    EXPECT_FALSE(SampleEmails::open("de", kNow, shared, client_));
    EXPECT_FALSE(std::filesystem::exists(shared / "Tolvane sample (de).eml"));
    EXPECT_TRUE(client_.opens.empty());

    // A runtime folder that cannot be made private: the cache folder is used instead.
    unsetenv("XDG_RUNTIME_DIR");
    // With no runtime folder in the environment, the samples belong under the cache folder, in
    // tolvane/samples.
    setenv("XDG_CACHE_HOME", (home_.root() / "cache").c_str(), 1);
    const auto folder = SampleEmails::privateFolder();
    ASSERT_TRUE(folder);
    EXPECT_EQ(*folder, home_.root() / "cache" / "tolvane" / "samples");
    unsetenv("XDG_CACHE_HOME");
}

}  // namespace
}  // namespace tolvane
