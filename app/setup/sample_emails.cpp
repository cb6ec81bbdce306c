/*
 * Builds a complete MIME message from a fixed table of texts, writes it to a folder and hands the
 * file to the mail client. build() checks the code before it reaches a header, and open() calls
 * build() before it puts the code in a file name. If the message cannot be built, the folder is
 * refused or the write fails, open() stops before it contacts the client. privateFolder() yields a
 * folder that open() can use, and open() checks it again at the time of use.
 */
#include "app/setup/sample_emails.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <vector>

#include "platform/foundation/crypto.h"
#include "shared/extension_status.h"

namespace tolvane::SampleEmails {
namespace {

// Holds no markup and no CR: plainBody() and htmlBody() each add their own line ends. The bare \n
// inside the signature becomes CR LF in one and a line-break tag in the other.
struct Content {
    std::string subject;
    std::vector<std::string> paragraphs;
    std::string signature;  // two lines
};

// Built on the first call and kept until the program ends, so references into it stay valid. The
// "es" entry has to stay, because build() falls back to it with at(), which throws when the key is
// missing. htmlBody() inserts the texts unescaped, so a new text must not contain an ampersand or
// an angle bracket.
const std::map<std::string, Content>& contents() {
    static const std::map<std::string, Content> table{
        {"es",
         {"Reunión de padres el jueves",
          {"Hola a todas las familias:",
           "Les recordamos que la reunión de padres será el jueves a las seis de la tarde en el "
           "salón principal del colegio.",
           "Hablaremos de la excursión de primavera y del nuevo horario del comedor. Por favor, "
           "confirmen su asistencia respondiendo a este correo."},
          "Un saludo cordial,\nLa dirección"}},
        {"fr",
         {"Réunion des parents jeudi",
          {"Bonjour à toutes les familles,",
           "Nous vous rappelons que la réunion des parents aura lieu jeudi à dix-huit heures dans "
           "la grande salle de l'école.",
           "Nous parlerons de la sortie de printemps et des nouveaux horaires de la cantine. Merci "
           "de confirmer votre présence en répondant à ce message."},
          "Bien cordialement,\nLa direction"}},
        {"de",
         {"Elternabend am Donnerstag",
          {"Liebe Familien,",
           "wir möchten Sie daran erinnern, dass der Elternabend am Donnerstag um achtzehn Uhr in "
           "der Aula der Schule stattfindet.",
           "Wir sprechen über den Frühlingsausflug und die neuen Öffnungszeiten der Mensa. Bitte "
           "bestätigen Sie Ihre Teilnahme mit einer Antwort auf diese E-Mail."},
          "Mit freundlichen Grüßen,\nDie Schulleitung"}},
        {"it",
         {"Riunione dei genitori giovedì",
          {"Care famiglie,",
           "vi ricordiamo che la riunione dei genitori si terrà giovedì alle diciotto nella sala "
           "principale della scuola.",
           "Parleremo della gita di primavera e del nuovo orario della mensa. Vi preghiamo di "
           "confermare la vostra presenza rispondendo a questa email."},
          "Cordiali saluti,\nLa direzione"}},
        {"pt",
         {"Reunião de pais na quinta-feira",
          {"Olá a todas as famílias,",
           "lembramos que a reunião de pais será na quinta-feira, às dezoito horas, no salão "
           "principal da escola.",
           "Vamos falar sobre o passeio de primavera e o novo horário do refeitório. Por favor, "
           "confirmem a presença respondendo a este e-mail."},
          "Atenciosamente,\nA direção"}},
        {"nl",
         {"Ouderavond op donderdag",
          {"Beste ouders,",
           "we herinneren u eraan dat de ouderavond op donderdag om zes uur 's avonds in de grote "
           "zaal van de school plaatsvindt.",
           "We bespreken het voorjaarsuitje en de nieuwe openingstijden van de kantine. Wilt u uw "
           "komst bevestigen door op deze e-mail te antwoorden?"},
          "Met vriendelijke groet,\nDe directie"}},
        {"ru",
         {"Родительское собрание в четверг",
          {"Уважаемые родители!",
           "Напоминаем, что родительское собрание состоится в четверг в шесть часов вечера в "
           "актовом зале школы.",
           "Мы обсудим весеннюю экскурсию и новое расписание столовой. Пожалуйста, подтвердите "
           "своё участие, ответив на это письмо."},
          "С уважением,\nАдминистрация школы"}},
        {"ja",
         {"木曜日の保護者会について",
          {"保護者の皆様", "保護者会は木曜日の午後6時から学校の講堂で行われます。",
           "春の遠足と食堂の新しい営業時間についてお話しします。出席される方は、このメールにご"
           "返信ください。"},
          "どうぞよろしくお願いいたします。\n学校事務局"}},
        {"zh",
         {"关于周四家长会的通知",
          {"各位家长：", "提醒您，家长会将于周四晚上六点在学校礼堂举行。",
           "我们将讨论春季郊游和食堂的新营业时间。请回复此邮件确认是否出席。"},
          "此致\n学校办公室"}},
    };
    return table;
}

// The search resumes behind the inserted text; otherwise turning \n into \r\n would find its own
// result again without end. `from` must not be empty.
std::string replaceAll(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

std::string plainBody(const Content& content) {
    std::string body;
    for (const auto& paragraph : content.paragraphs) body += paragraph + "\r\n\r\n";
    body += content.signature;
    // This pass also doubles the CR of the breaks added above, and the next one removes the extra:
    // "a\r\n" becomes "a\r\r\n" and then "a\r\n" again, while the signature's bare \n ends as
    // \r\n.
    body = replaceAll(std::move(body), "\n", "\r\n");
    return replaceAll(std::move(body), "\r\r\n", "\r\n");
}

std::string htmlBody(const Content& content) {
    std::string html = "<html><body>";
    for (const auto& paragraph : content.paragraphs) html += "<p>" + paragraph + "</p>";
    html += "<p>" + replaceAll(content.signature, "\n", "<br>") + "</p></body></html>";
    return html;
}

// A folder that is this user's own and that no one else may enter or change.
bool isPrivateFolder(const std::filesystem::path& folder) {
    // lstat() does not follow a symbolic link, so a link in the folder's place fails the S_ISDIR
    // test even when it points to a suitable folder. The mask picks the group and other bits: 0700
    // & 077 is 0 and passes, 0750 & 077 is 050 and is refused.
    struct stat facts {};
    if (lstat(folder.c_str(), &facts) != 0) return false;
    return S_ISDIR(facts.st_mode) && facts.st_uid == geteuid() && (facts.st_mode & 077) == 0;
}

// `base` itself has to exist already, since mkdir() makes one level at a time.
std::optional<std::filesystem::path> makePrivateFolder(const std::filesystem::path& base) {
    if (base.empty() || !base.is_absolute()) return std::nullopt;
    const std::filesystem::path tolvane = base / "tolvane";
    const std::filesystem::path samples = tolvane / "samples";
    // The outer folder comes first, so it has passed the check before anything is made inside it.
    // A folder that already exists is accepted from mkdir() but must still pass, as it may have
    // another owner or wider permissions.
    for (const auto& folder : {tolvane, samples}) {
        if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::nullopt;
        if (!isPrivateFolder(folder)) return std::nullopt;
    }
    return samples;
}

// The temporary file lies in the target's own folder because rename() replaces a file in one step
// only within one file system. A reader of `file` finds the earlier content or the whole new one.
bool writeAtomically(const std::filesystem::path& file, const std::string& bytes) {
    std::string pattern = (file.parent_path() / ".sample-XXXXXX").string();
    // mkostemp() writes the name it chose into `pattern`; the rename and the clean-up below use
    // that name.
    const int fd = mkostemp(pattern.data(), O_CLOEXEC);  // 0600
    if (fd < 0) return false;
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        // An interrupted call is repeated, and a partial write goes on from `written`. Other
        // errors leave the loop with too few bytes written, which makes `ok` false.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    const bool ok = written == bytes.size() && fsync(fd) == 0;
    // close() stands first in the condition so that the descriptor is released even when writing
    // failed. The rename is reached only after a full write, fsync() and close() have succeeded.
    if (::close(fd) != 0 || !ok || std::rename(pattern.c_str(), file.c_str()) != 0) {
        unlink(pattern.c_str());
        return false;
    }
    return true;
}

}  // namespace

bool isValidCode(std::string_view code) {
    if (code.empty() || code.size() > ExtensionStatus::sampleValueLength) return false;
    for (char c : code) {
        // Plain ASCII ranges, independent of the locale. Slashes, dots, spaces and line breaks all
        // fail, so a code can neither leave the folder nor start another header line.
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '-') return false;
    }
    return true;
}

// The key must match exactly: "pt" has a sample, but "pt-BR" has none and gets the Spanish texts
// from build().
bool hasContent(const std::string& code) {
    return contents().count(code) != 0;
}

// The English names come from these tables and not from strftime(), whose names follow the locale.
std::string dateHeader(Date date) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const time_t seconds = static_cast<time_t>(std::floor(date.timeIntervalSince1970()));
    struct tm local {};
    localtime_r(&seconds, &local);
    // Minutes east of UTC. The sign is printed separately because the hours alone could lose it:
    // -1800 seconds give -30 minutes, printed as "-0030"; -12600 give -210, printed as "-0330".
    const long offset = local.tm_gmtoff / 60;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  days[local.tm_wday], local.tm_mday, months[local.tm_mon], local.tm_year + 1900,
                  local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                  std::labs(offset) / 60, std::labs(offset) % 60);
    return text;
}

std::optional<std::string> build(const std::string& code, Date now) {
    if (!isValidCode(code)) return std::nullopt;
    auto found = contents().find(code);
    const Content& content = found != contents().end() ? found->second : contents().at("es");
    // Gives each opening its own Message-ID unless the same code is built twice in one
    // millisecond: 1700000000.25 seconds become 1700000000250.
    const long long milliseconds =
        static_cast<long long>(std::floor(now.timeIntervalSince1970() * 1000));
    // The empty strings matter: they make the blank line that ends each header block, and the last
    // one ends the message with CR LF. The HTML part follows the plain one because in
    // multipart/alternative the preferred form comes last.
    const std::vector<std::string> lines{
        "From: Tolvane Sample <" + std::string(senderAddress) + ">",
        "To: You <" + std::string(recipientAddress) + ">",
        "Subject: =?utf-8?B?" + Base64::encode(content.subject) + "?=",
        "Date: " + dateHeader(now),
        "Message-ID: <tolvane-sample-" + code + "-" + std::to_string(milliseconds) + "@" +
            messageHost + ">",
        ExtensionStatus::sampleHeaderPrefix + code,
        "MIME-Version: 1.0",
        "Content-Type: multipart/alternative; boundary=\"tolvane-sample-boundary\"",
        "",
        "--tolvane-sample-boundary",
        "Content-Type: text/plain; charset=utf-8",
        "Content-Transfer-Encoding: 8bit",
        "",
        plainBody(content),
        "--tolvane-sample-boundary",
        "Content-Type: text/html; charset=utf-8",
        "Content-Transfer-Encoding: 8bit",
        "",
        htmlBody(content),
        "--tolvane-sample-boundary--",
        "",
    };
    std::string message;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) message += "\r\n";
        message += lines[i];
    }
    return message;
}

std::optional<std::filesystem::path> privateFolder() {
    // A relative value counts as unset.
    auto absolute = [](const char* name) -> std::filesystem::path {
        const char* value = std::getenv(name);
        return value && value[0] == '/' ? std::filesystem::path(value) : std::filesystem::path();
    };
    // The cache folder is tried whenever this one fails, not only when the variable is unset.
    if (auto folder = makePrivateFolder(absolute("XDG_RUNTIME_DIR"))) return folder;
    std::filesystem::path cache = absolute("XDG_CACHE_HOME");
    if (cache.empty() && !absolute("HOME").empty()) cache = absolute("HOME") / ".cache";
    if (cache.empty()) return std::nullopt;
    // The result is ignored because the folder usually exists; if it could not be made,
    // makePrivateFolder() fails below.
    mkdir(cache.c_str(), 0700);
    return makePrivateFolder(cache);
}

bool open(const std::string& code, Date now, const std::filesystem::path& folder,
          MailLink::MailClient& client) {
    auto message = build(code, now);
    if (!message || !isPrivateFolder(folder)) return false;
    const std::filesystem::path file = folder / ("Tolvane sample (" + code + ").eml");
    if (!writeAtomically(file, *message)) return false;
    // The file is complete by now, so the client can read it at once on either path.
    if (MailLink::isMailRunning(client)) return client.open({file.string()});
    return client.launch({file.string()});
}

}  // namespace tolvane::SampleEmails
