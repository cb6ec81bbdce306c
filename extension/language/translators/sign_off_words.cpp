#include "extension/language/translators/sign_off_words.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "extension/visible_text/text_units.h"

namespace tolvane {
namespace SignOffWords {

namespace {

// Words that are a sign-off on their own, lower-cased.
constexpr std::string_view kSignOffs[] = {
    // Spanish and Galician
    "saludos", "saludo", "abrazos", "abrazo", "besos", "beso", "besitos", "atentamente",
    "cordialmente", "afectuosamente", "gracias", "adi\u00f3s", "sa\u00fados", "sa\u00fado",
    "apertas", "aperta", "bicos", "grazas",
    // Portuguese
    "cumprimentos", "abra\u00e7os", "abra\u00e7o", "beijos", "beijo", "beijinhos", "beijinho",
    "atenciosamente", "obrigado", "obrigada", "sauda\u00e7\u00f5es",
    // French
    "cordialement", "amicalement", "amiti\u00e9s", "bises", "bisous", "salutations", "merci",
    "mercis", "sinc\u00e8rement", "affectueusement", "respectueusement",
    // Italian
    "saluti", "saluto", "grazie", "abbracci", "abbraccio", "baci", "bacio", "bacioni", "ciao",
    "distintamente",
    // Catalan
    "salutacions", "atentament", "cordialment", "petons", "pet\u00f3", "abra\u00e7ada",
    "abra\u00e7ades", "gr\u00e0cies",
    // English
    "regards", "thanks", "thank", "cheers", "sincerely", "faithfully",
    // German
    "gr\u00fc\u00dfe", "gru\u00df", "gr\u00fc\u00dfen", "tsch\u00fcss"};

// Words that go with a sign-off ("Un abrazo", "Saludos cordiales", "Com os melhores
// cumprimentos", "Bien cordialement", "Cordiali saluti", "Moltes gràcies", "Kind regards"),
// lower-cased. None is a sign-off alone.
constexpr std::string_view kCompanions[] = {
    // Spanish and Galician
    "un", "una", "muchos", "muchas", "mil", "fuerte", "fuertes", "gran", "grandes", "cordial",
    "cordiales", "afectuoso", "afectuosos", "afectuosa", "afectuosas", "cari\u00f1oso",
    "cari\u00f1osos", "cari\u00f1osa", "cari\u00f1osas", "muy", "y", "de", "nuevo", "reciba",
    "recibe", "reciban", "recibid", "enorme", "atentos", "sinceros", "c\u00e1lidos", "calurosos",
    "moitas", "moitos", "unha", "cordiais",
    // Portuguese
    "um", "uma", "grande", "forte", "fortes", "muito", "muitos", "muitas", "com", "os", "melhores",
    "e",
    // French
    "bien", "tr\u00e8s", "sinc\u00e8res", "meilleures", "meilleurs", "grosses", "gros", "bonnes",
    "distingu\u00e9es", "mes", "nos", "toutes", "avec", "et", "beaucoup", "mille", "encore",
    "amicales", "affectueuses",
    // Italian
    "cordiali", "distinti", "cari", "caro", "cara", "care", "tanti", "tante", "molti", "affettuosi",
    "affettuose", "affettuoso", "cordiale", "grandi", "con", "i", "migliori", "ancora",
    // Catalan
    "moltes", "molts", "forta", "cordials", "afectuoses", "ben",
    // English
    "best", "kind", "kindest", "warm", "warmest", "many", "with", "and", "very", "much", "you",
    "again", "yours", "truly",
    // German
    "viele", "liebe", "lieben", "beste", "besten", "herzliche", "herzlichen", "freundliche",
    "freundlichen", "mit", "sch\u00f6ne", "sch\u00f6nen", "und"};

// Sign-offs built of words that are none on their own, lower-cased, one space between words.
constexpr std::string_view kSignOffPhrases[] = {
    // Spanish and Galician
    "hasta pronto", "hasta luego", "hasta la pr\u00f3xima", "hasta ma\u00f1ana", "ata logo",
    "ata pronto", "buen d\u00eda", "feliz d\u00eda", "buen fin de semana",
    "que tengas un buen d\u00eda", "que tenga un buen d\u00eda",
    // Portuguese
    "at\u00e9 breve", "at\u00e9 logo", "at\u00e9 j\u00e1", "at\u00e9 amanh\u00e3",
    "at\u00e9 \u00e0 pr\u00f3xima", "bom dia", "bom fim de semana",
    // French
    "bien \u00e0 vous", "bien \u00e0 toi", "\u00e0 bient\u00f4t", "a bient\u00f4t",
    "\u00e0 tr\u00e8s bient\u00f4t", "\u00e0 plus", "\u00e0 demain", "bonne journ\u00e9e",
    "bonne soir\u00e9e", "bon week-end", "bonne fin de journ\u00e9e",
    // Italian
    "a presto", "a dopo", "a domani", "a prestissimo", "buona giornata", "buona serata",
    "buon fine settimana",
    // Catalan
    "fins aviat", "fins ara", "fins despr\u00e9s", "fins dem\u00e0", "molts records", "bon dia",
    "bon cap de setmana",
    // English
    "best wishes", "all the best", "take care", "talk soon",
    // German
    "bis bald", "bis morgen"};

template <size_t N>
bool listed(const std::string_view (&table)[N], std::string_view word) {
    return std::find(std::begin(table), std::end(table), word) != std::end(table);
}

// The marks that may stand before or after a word of a sign-off: "¡Un abrazo!", "Saludos,",
// "«Ciao»".
constexpr std::string_view kMarksAroundWords[] = {
    ",",  ".", ";", ":",      "!",      "?",      "(",      ")",
    "\"", "'", "-", "\u00a1", "\u00bf", "\u2026", "\u00ab", "\u00bb"};

std::string_view withoutMarks(std::string_view word) {
    bool stripped = true;
    while (stripped && !word.empty()) {
        stripped = false;
        for (std::string_view mark : kMarksAroundWords) {
            if (TextUnits::startsWith(word, mark)) {
                word.remove_prefix(mark.size());
                stripped = true;
            }
            if (word.size() >= mark.size() && word.substr(word.size() - mark.size()) == mark) {
                word.remove_suffix(mark.size());
                stripped = true;
            }
        }
    }
    return word;
}

// The line's words, lower-cased, without the marks around them; a word of marks alone is none.
std::vector<std::string> wordsOf(std::string_view line) {
    std::vector<std::string> words;
    size_t pos = 0;
    while (pos < line.size()) {
        const size_t end = std::min(line.find_first_of(" \t", pos), line.size());
        const std::string_view word = withoutMarks(line.substr(pos, end - pos));
        if (!word.empty()) words.push_back(TextUnits::lowercased(word));
        pos = end + 1;
    }
    return words;
}

}  // namespace

bool isSignOff(std::string_view line) {
    const std::vector<std::string> words = wordsOf(line);
    if (words.empty()) return false;
    std::string phrase;
    for (const std::string& word : words) {
        if (!phrase.empty()) phrase.push_back(' ');
        phrase.append(word);
    }
    if (listed(kSignOffPhrases, phrase)) return true;
    bool signOff = false;
    for (const std::string& word : words) {
        if (listed(kSignOffs, word)) {
            signOff = true;
        } else if (!listed(kCompanions, word)) {
            return false;
        }
    }
    return signOff;
}

}  // namespace SignOffWords
}  // namespace tolvane
