/*
 * Turns os-release text and uname output into the strings that describe the running system. A file
 * goes through readFields, which cuts it into keys and values, and then nameFrom, which chooses
 * the fields to show; both displayName forms rest on that pair and supply "Linux" when it yields
 * no name. The kernel release takes its own path: kernelRelease fetches it and versionNumbers
 * reduces it to three numbers.
 */
#include "platform/foundation/operating_system.h"

#include <sys/utsname.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace tolvane::OperatingSystem {
namespace {

// Reading stops after this many bytes, which bounds the memory used whatever the path leads to; a
// longer file is cut there, perhaps in mid-line.
constexpr std::size_t maxFileSize = 64 * 1024;

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    const auto last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// A value as the file's shell-like syntax writes it: bare, or in single or double quotes (where a
// backslash keeps the next character).
std::string unquoted(const std::string& raw) {
    if (raw.empty() || (raw.front() != '"' && raw.front() != '\'')) return raw;
    const char quote = raw.front();
    std::string value;
    // Text after the closing quote is dropped, and a missing closing quote takes the rest of the
    // line. Only double quotes honour the backslash: "a\"b" x gives a"b.
    for (std::size_t i = 1; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == quote) break;
        if (quote == '"' && c == '\\' && i + 1 < raw.size()) {
            value += raw[++i];
            continue;
        }
        value += c;
    }
    return value;
}

// Bytes from 0x80 up are kept, so UTF-8 names survive; the loop variable is unsigned because a
// signed char would make those bytes negative and drop them. Trimming comes last, as quotes may
// have protected outer spaces.
std::string printable(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c != 0x7f) out += static_cast<char>(c);
    }
    return trimmed(out);
}

std::optional<std::map<std::string, std::string>> readFields(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    if (!stream) return std::nullopt;
    std::string text(maxFileSize, '\0');
    stream.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(stream.gcount()));
    std::map<std::string, std::string> fields;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        line = trimmed(line);
        if (line.empty() || line.front() == '#') continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos || equals == 0) continue;
        // A key that occurs twice keeps its last value.
        fields[line.substr(0, equals)] = printable(unquoted(line.substr(equals + 1)));
    }
    return fields;
}

// None covers both an unreadable file and one without a usable name, so displayName() moves on to
// the fallback in either case.
std::optional<std::string> nameFrom(const std::filesystem::path& file) {
    const auto fields = readFields(file);
    if (!fields) return std::nullopt;
    auto field = [&fields](const char* key) -> std::string {
        auto found = fields->find(key);
        return found == fields->end() ? "" : found->second;
    };
    if (!field("PRETTY_NAME").empty()) return field("PRETTY_NAME");
    if (field("NAME").empty()) return std::nullopt;
    if (field("VERSION_ID").empty()) return field("NAME");
    return field("NAME") + " " + field("VERSION_ID");
}

}  // namespace

std::string displayName(const std::filesystem::path& osRelease) {
    return nameFrom(osRelease).value_or("Linux");
}

std::string displayName() {
    for (const char* file : {osReleaseFile, fallbackOSReleaseFile}) {
        if (auto name = nameFrom(file)) return *name;
    }
    return "Linux";
}

std::string versionNumbers(const std::string& kernelRelease) {
    long numbers[3] = {0, 0, 0};
    std::size_t at = 0;
    for (int part = 0; part < 3; ++part) {
        if (part > 0) {
            if (at >= kernelRelease.size() || kernelRelease[at] != '.') break;
            ++at;
        }
        const std::size_t start = at;
        long value = 0;
        // At most nine digits are taken, so a part never exceeds 999999999 and fits even a 32-bit
        // long.
        while (at < kernelRelease.size() && kernelRelease[at] >= '0' && kernelRelease[at] <= '9' &&
               at - start < 9) {
            value = value * 10 + (kernelRelease[at] - '0');
            ++at;
        }
        // A missing first number gives "0.0.0", but a later one just ends the parse: "6.x" reads
        // 6, passes the dot, finds no digit and yields "6.0.0".
        if (at == start) {
            if (part == 0) return "0.0.0";
            break;
        }
        numbers[part] = value;
    }
    return std::to_string(numbers[0]) + "." + std::to_string(numbers[1]) + "." +
           std::to_string(numbers[2]);
}

std::string kernelRelease() {
    utsname name{};
    if (uname(&name) != 0) return "";
    return name.release;
}

}  // namespace tolvane::OperatingSystem
