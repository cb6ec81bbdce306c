/*
 * Writes and reads the text of desktop entries. On the way out, execLine joins arguments quoted by
 * quoteArgument, escapeValue protects a value for the file, and render lays out the lines. render
 * writes values as given, so a caller escapes them first; parse undoes those escapes but leaves
 * Exec quoting in place.
 */
#include "platform/appkit/desktop_entry.h"

#include <sstream>

namespace tolvane::DesktopEntry {

namespace {

constexpr std::string_view kReserved = " \t\n\"'\\><~|&;$*?#()`";

}  // namespace

std::optional<std::string> quoteArgument(const std::string& argument) {
    // Unsigned, so that the bytes of UTF-8 text, 0x80 and above, do not count as negative and fail
    // the control character test.
    for (unsigned char c : argument) {
        if (c < 0x20 || c == 0x7f) return std::nullopt;
    }
    // A single "%" would start a field code. It does not call for quotes by itself: 50% becomes
    // 50%% unquoted.
    std::string doubledPercent;
    for (char c : argument) {
        doubledPercent += c;
        if (c == '%') doubledPercent += '%';
    }
    // An empty argument needs quotes too, or it would vanish from the line.
    const bool needsQuotes =
        argument.empty() || argument.find_first_of(kReserved) != std::string::npos;
    if (!needsQuotes) return doubledPercent;
    std::string quoted = "\"";
    for (char c : doubledPercent) {
        // These four stay special inside double quotes: a $b becomes "a \$b".
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::optional<std::string> execLine(const std::string& program,
                                    const std::vector<std::string>& arguments,
                                    const std::string& fieldCode) {
    auto line = quoteArgument(program);
    // An empty program would quote to a valid-looking pair of quotes, so it is refused separately.
    if (!line || program.empty()) return std::nullopt;
    for (const auto& argument : arguments) {
        auto quoted = quoteArgument(argument);
        if (!quoted) return std::nullopt;
        *line += ' ' + *quoted;
    }
    // Added without quoteArgument, which would double its "%" and turn the code into plain text.
    // With program /opt/My App/run, argument --open and code %u the line is "/opt/My App/run"
    // --open %u.
    if (!fieldCode.empty()) *line += ' ' + fieldCode;
    return line;
}

std::string escapeValue(const std::string& value) {
    std::string escaped;
    for (char c : value) {
        switch (c) {
            case '\\':
                escaped += "\\\\";
                break;
            case '\n':
                escaped += "\\n";
                break;
            case '\t':
                escaped += "\\t";
                break;
            case '\r':
                escaped += "\\r";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

std::string render(const std::vector<std::pair<std::string, std::string>>& keys) {
    std::string text = "[Desktop Entry]\n";
    for (const auto& [key, value] : keys) text += key + "=" + value + "\n";
    return text;
}

std::map<std::string, std::string> parse(const std::string& text) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    std::string line;
    bool inGroup = false;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Any other header, such as [Desktop Action new], ends the group, so its keys do not
            // mix with the main ones.
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inGroup) continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        std::string key = line.substr(0, equals);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        std::string raw = line.substr(equals + 1);
        while (!raw.empty() && raw.front() == ' ') raw.erase(raw.begin());
        std::string value;
        for (size_t i = 0; i < raw.size(); ++i) {
            // Escapes are read left to right in one pass, so two backslashes and an n give a
            // backslash and an n, not a line break. A lone backslash at the end is kept.
            if (raw[i] == '\\' && i + 1 < raw.size()) {
                const char next = raw[++i];
                value += next == 'n'   ? '\n'
                         : next == 't' ? '\t'
                         : next == 'r' ? '\r'
                         : next == 's' ? ' '
                                       : next;
            } else {
                value += raw[i];
            }
        }
        // emplace keeps the first value when a key comes twice.
        keys.emplace(std::move(key), std::move(value));
    }
    return keys;
}

}  // namespace tolvane::DesktopEntry
