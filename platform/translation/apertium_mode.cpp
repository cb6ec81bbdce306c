/*
 * Turns the text of a mode file into argument vectors and then into stages ready to be spawned. A
 * caller first gives the text to parse(), which scans it once, character by character, and knows
 * nothing of programs or the disk. The resulting stages go to nullFlushPipeline(), which looks at
 * the file system and rewrites them. Both return nothing at the first problem, with a reason in
 * the optional error string, so a half-converted pipeline never gets out. No state is kept between
 * calls.
 */
#include "platform/translation/apertium_mode.h"

#include <sys/stat.h>
#include <unistd.h>

namespace tolvane {
namespace ApertiumMode {

namespace {

// Returns false so that a bool helper can report and leave in one statement; a null error drops
// the message.
bool fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

// An allow-list, so a byte not named here, such as a newline, "*", ";" or part of a non-ASCII
// letter, is refused outside quotes.
bool isPlainWordCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '-':
        case '_':
        case '.':
        case '/':
        case '=':
        case ':':
        case ',':
        case '+':
        case '@':
        case '%':
            return true;
        default:
            return false;
    }
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string basename(const std::string& program) {
    auto slash = program.rfind('/');
    return slash == std::string::npos ? program : program.substr(slash + 1);
}

// stat() follows symbolic links, so a link to a program counts. The regular-file test is needed
// because directories usually carry the execute bit too.
bool isExecutableFile(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return false;
    return S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::vector<ApertiumStage>> parse(std::string_view text, std::string* error) {
    // The pipeline is one line. Some packages write it between blank lines and indent it; any
    // other line is not accepted.
    auto isSpace = [](char c) { return c == '\n' || c == '\r' || isBlank(c); };
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    std::vector<ApertiumStage> stages;
    ApertiumStage stage;
    std::string word;
    bool inWord = false;  // a word has started (it may be empty: '')
    bool placeholder = false;

    // Without the inWord test, two blanks in a row would add an empty argument, while '' must add
    // one.
    auto endWord = [&]() {
        if (inWord && !placeholder) stage.argv.push_back(word);
        word.clear();
        inWord = false;
        placeholder = false;
    };
    // Also refuses a stage holding only $2, since that word leaves no argument behind.
    auto endStage = [&]() -> bool {
        endWord();
        if (stage.argv.empty()) return fail(error, "empty stage in mode");
        stages.push_back(std::move(stage));
        stage = ApertiumStage{};
        return true;
    };

    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (placeholder && !isBlank(c) && c != '|') {
            if (error) *error = "placeholder joined to other text";
            return std::nullopt;
        }
        if (isBlank(c)) {
            endWord();
        } else if (c == '|') {
            if (!endStage()) return std::nullopt;
        } else if (c == '\'') {
            auto close = text.find('\'', i + 1);
            if (close == std::string_view::npos) {
                if (error) *error = "unterminated single quote";
                return std::nullopt;
            }
            // Appending rather than replacing joins adjacent pieces as a shell does: a'b c'd
            // becomes the one word "ab cd". A "|" or "$" in the quotes stays plain text.
            word.append(text.substr(i + 1, close - i - 1));
            inWord = true;
            i = close;
        } else if (c == '"') {
            auto close = text.find('"', i + 1);
            if (close == std::string_view::npos) {
                if (error) *error = "unterminated double quote";
                return std::nullopt;
            }
            auto inner = text.substr(i + 1, close - i - 1);
            if (inner.find_first_of("$`\\!") != std::string_view::npos) {
                if (error) *error = "expansion inside double quotes";
                return std::nullopt;
            }
            word.append(inner);
            inWord = true;
            i = close;
        } else if (c == '$') {
            // "$1 |" and "$2" at the end pass; "x$1" and "$12" do not.
            const bool whole = !inWord && i + 1 < text.size() &&
                               (text[i + 1] == '1' || text[i + 1] == '2') &&
                               (i + 2 == text.size() || isBlank(text[i + 2]) || text[i + 2] == '|');
            if (!whole) {
                if (error) *error = "shell expansion in mode";
                return std::nullopt;
            }
            if (text[i + 1] == '1') {
                word = "-n";
                inWord = true;
                endWord();
            }
            placeholder = true;  // $2 is dropped; both must stand alone
            inWord = true;
            ++i;
        } else if (isPlainWordCharacter(c)) {
            word.push_back(c);
            inWord = true;
        } else {
            if (error) *error = std::string("character not allowed in mode: ") + c;
            return std::nullopt;
        }
    }
    // The last stage has no "|" after it, so it is closed here. Empty text or a trailing "|" fails
    // at this point.
    if (!endStage()) return std::nullopt;
    return stages;
}

std::optional<std::vector<ApertiumStage>> nullFlushPipeline(
    std::vector<ApertiumStage> stages, const std::vector<std::filesystem::path>& programDirectories,
    std::string* error) {
    std::vector<ApertiumStage> result;
    for (auto& stage : stages) {
        // A stage written as just $1 arrives as "-n" and is refused here, as an option is no
        // program.
        if (stage.argv.empty() || stage.argv[0].empty() || stage.argv[0][0] == '-') {
            if (error) *error = "stage without a program";
            return std::nullopt;
        }
        // The directory is cut off so that "/usr/bin/apertium-destxt" is dropped just like the
        // bare name.
        const std::string name = basename(stage.argv[0]);
        if (name.rfind("apertium-des", 0) == 0 || name.rfind("apertium-re", 0) == 0) continue;

        const std::string& program = stage.argv[0];
        std::optional<std::filesystem::path> resolved;
        // A slash rules out the folder search, so "./tool" is refused rather than looked up.
        if (program.find('/') != std::string::npos) {
            std::filesystem::path path(program);
            bool clean = path.is_absolute();
            for (const auto& part : path) {
                if (part == "." || part == "..") clean = false;
            }
            if (clean && isExecutableFile(path)) resolved = path;
        } else {
            // The first folder with a match wins, so their order matters.
            for (const auto& folder : programDirectories) {
                if (!folder.is_absolute()) continue;
                if (isExecutableFile(folder / program)) {
                    resolved = folder / program;
                    break;
                }
            }
        }
        if (!resolved) {
            if (error) *error = "program not found: " + program;
            return std::nullopt;
        }
        stage.argv[0] = resolved->string();

        bool hasNullFlush = false;
        for (size_t i = 1; i < stage.argv.size(); ++i) {
            if (stage.argv[i] == "-z" || stage.argv[i] == "--null-flush") hasNullFlush = true;
        }
        // Placed right after the program, ahead of any file arguments: "lt-proc -g x.bin" becomes
        // "/usr/bin/lt-proc -z -g x.bin".
        if (!hasNullFlush) stage.argv.insert(stage.argv.begin() + 1, "-z");
        result.push_back(std::move(stage));
    }
    // Reached when the mode held only deformatter and reformatter stages, or no stages were passed
    // in.
    if (result.empty()) {
        if (error) *error = "mode has no translation stage";
        return std::nullopt;
    }
    return result;
}

// Built on the first call and kept until the program ends, so callers may hold the reference.
const std::vector<std::filesystem::path>& systemProgramDirectories() {
    static const std::vector<std::filesystem::path> folders = {"/usr/bin", "/bin"};
    return folders;
}

}  // namespace ApertiumMode
}  // namespace tolvane
