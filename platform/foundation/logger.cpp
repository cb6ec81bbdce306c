/*
 * Formats log lines and hands them to active captures, standard error and the systemd journal.
 * Logger::log() builds one record through Logger::format(), which parses each conversion, prints
 * the next argument by its actual type and redacts private values. Captures receive the record
 * before any level check; an active capture keeps it from the journal, and from standard error
 * unless the environment asks otherwise. The capture registry is shared by all threads and
 * guarded, with the collected records, by its one mutex.
 */
#include "platform/foundation/logger.h"
#include "platform/foundation/enum_table.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tolvane {

namespace {

constexpr auto levelWords = makeEnumTable<LogLevel>({
    {LogLevel::debug, "debug"},
    {LogLevel::info, "info"},
    {LogLevel::defaultLevel, "default"},
    {LogLevel::error, "error"},
    {LogLevel::fault, "fault"},
});

}  // namespace

const char* logLevelName(LogLevel level) {
    return levelWords.textOr(level, "default");
}

namespace {

bool environmentIs(const char* name, const char* value) {
    // Read from the environment on each call, so a change takes effect with the next line logged.
    const char* set = std::getenv(name);
    return set != nullptr && std::strcmp(set, value) == 0;
}

// The lowest level written to standard error: TOLVANE_LOG_LEVEL=debug or =info lets the quieter
// levels through.
LogLevel lowestWrittenLevel() {
    if (environmentIs("TOLVANE_LOG_LEVEL", "debug")) return LogLevel::debug;
    if (environmentIs("TOLVANE_LOG_LEVEL", "info")) return LogLevel::info;
    return LogLevel::defaultLevel;
}

// One conversion of a format: the part that printf understands, its conversion character and the
// privacy the format asked for.
struct Conversion {
    std::string flags;  // flags, width and precision, e.g. "-8" or ".2"
    char conversion = 's';
    // Unstated is kept apart from the other two because its meaning depends on the argument: a
    // string is then hidden and a number shown.
    enum class Privacy { unstated, isPublic, isPrivate } privacy = Privacy::unstated;
    bool isBool = false;  // "{bool}": the value reads "true" or "false"
};

bool isStringConversion(char c) {
    return c == 's' || c == '@';
}
bool isFloatConversion(char c) {
    return c == 'f' || c == 'F' || c == 'e' || c == 'E' || c == 'g' || c == 'G';
}

// The pattern's conversion must match the type of `value`, which the format functions below ensure
// by casting and by choosing the length modifier themselves.
std::string printfString(const std::string& pattern, auto value) {
    char buffer[128];
    int n = std::snprintf(buffer, sizeof buffer, pattern.c_str(), value);
    if (n < 0) return {};
    // snprintf returns the length the whole text needs, without the terminator. A longer result,
    // such as 1e300 under "%f" with its 301 digits before the point, is printed again into a
    // string of exact size, with one extra byte for the terminator that is then cut off.
    if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), pattern.c_str(), value);
    text.resize(static_cast<size_t>(n));
    return text;
}

// Flags, width and precision rebuilt in printf's order with small bounds, so a format can never
// hand printf anything but a well-formed conversion of the one argument given here.
std::string safeFlags(const std::string& flags) {
    std::string kept;
    size_t i = 0;
    while (i < flags.size() && std::strchr("-+ #0", flags[i])) {
        // Each flag is kept once, so repeated flags cannot make the pattern grow.
        if (kept.find(flags[i]) == std::string::npos) kept.push_back(flags[i]);
        ++i;
    }
    size_t widthStart = i;
    while (i < flags.size() && std::isdigit(static_cast<unsigned char>(flags[i]))) ++i;
    // At most three digits of width and two of precision survive: "-08.123" becomes "-08.12", and
    // "12345" becomes "123". This limits how much output a format can request.
    kept += flags.substr(widthStart, std::min<size_t>(i - widthStart, 3));
    if (i < flags.size() && flags[i] == '.') {
        ++i;
        size_t precisionStart = i;
        while (i < flags.size() && std::isdigit(static_cast<unsigned char>(flags[i]))) ++i;
        kept += "." + flags.substr(precisionStart, std::min<size_t>(i - precisionStart, 2));
    }
    return kept;
}

// The argument's type is settled and the conversion only chooses the notation, so "%.1f" with the
// integer 3 prints "3.0" instead of making printf read an integer as a double.
std::string formatInteger(const Conversion& conversion, long long value) {
    std::string flags = safeFlags(conversion.flags);
    if (isFloatConversion(conversion.conversion)) {
        return printfString("%" + flags + conversion.conversion, static_cast<double>(value));
    }
    char c = conversion.conversion;
    if (c == 'x' || c == 'X' || c == 'o' || c == 'u') {
        // The value was widened to 64 bits with its sign, so an int of -1 under "%x" prints
        // sixteen f digits.
        return printfString("%" + flags + "ll" + c, static_cast<unsigned long long>(value));
    }
    // Precision limits the length of a string but pads an integer with zeros: "%.3s" with 7 would
    // print "007". The flags are therefore dropped here.
    if (isStringConversion(c)) flags.clear();
    return printfString("%" + flags + "lld", value);
}

std::string formatUnsigned(const Conversion& conversion, unsigned long long value) {
    std::string flags = safeFlags(conversion.flags);
    char c = conversion.conversion;
    if (isFloatConversion(c)) return printfString("%" + flags + c, static_cast<double>(value));
    if (c == 'x' || c == 'X' || c == 'o') return printfString("%" + flags + "ll" + c, value);
    if (isStringConversion(c)) flags.clear();
    // Signed conversions such as "%d" also end here, so a value above the signed maximum is not
    // printed as negative.
    return printfString("%" + flags + "llu", value);
}

std::string formatDouble(const Conversion& conversion, double value) {
    std::string flags = safeFlags(conversion.flags);
    char c = conversion.conversion;
    if (isFloatConversion(c)) return printfString("%" + flags + c, value);
    // Integer conversions round to a whole number: 2.7 under "%d" prints "3". Any other non-float
    // conversion prints the short "%g" form. Neither uses the format's flags.
    if (c == 'd' || c == 'i' || c == 'u') return printfString("%.0f", value);
    return printfString("%g", value);
}

// `isString` tells Logger::format() whether a value with no stated privacy must be hidden.
struct Formatted {
    std::string text;
    bool isString;
};

Formatted formatArgument(const Conversion& conversion, const LogArg& argument) {
    if (conversion.isBool) {
        // Truth follows the argument's type: a string is true when it is not empty, a number when
        // it is not zero.
        bool truth = std::visit(
            [](const auto& v) -> bool {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, std::string>) {
                    return !v.empty();
                } else if constexpr (std::is_same_v<T, const char*>) {
                    return v != nullptr && v[0] != '\0';
                } else {
                    return v != 0;
                }
            },
            argument);
        // Marked as no string even when the argument was one, so without a stated privacy the word
        // is shown: it reveals only whether there was a value.
        return {truth ? "true" : "false", false};
    }
    return std::visit(
        [&](const auto& v) -> Formatted {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return {v, true};
            } else if constexpr (std::is_same_v<T, const char*>) {
                // Constructing a std::string from a null pointer is undefined, so null gets a text
                // of its own. It still counts as a string and is redacted like one.
                return {v ? std::string(v) : std::string("(null)"), true};
            } else if constexpr (std::is_same_v<T, bool>) {
                // Booleans need their own branch before the integer one: "%@" and "%s" print "YES"
                // or "NO", other conversions "1" or "0".
                if (isStringConversion(conversion.conversion)) return {v ? "YES" : "NO", false};
                return {v ? "1" : "0", false};
            } else if constexpr (std::is_same_v<T, double>) {
                return {formatDouble(conversion, v), false};
            } else if constexpr (std::is_same_v<T, unsigned> || std::is_same_v<T, unsigned long> ||
                                 std::is_same_v<T, unsigned long long>) {
                return {formatUnsigned(conversion, v), false};
            } else {
                // The signed types int, long and long long arrive here, since the branches above
                // took the rest.
                return {formatInteger(conversion, static_cast<long long>(v)), false};
            }
        },
        argument);
}

// Reads one conversion after a '%'; returns the position after it, or npos when the text there
// is not a conversion.
size_t parseConversion(std::string_view format, size_t at, Conversion& conversion) {
    size_t i = at;
    if (i < format.size() && format[i] == '{') {
        size_t close = format.find('}', i);
        if (close == std::string_view::npos) return std::string_view::npos;
        std::string_view modifiers = format.substr(i + 1, close - i - 1);
        // Tested first, so a format that names both private and public is treated as private.
        if (modifiers.find("private") != std::string_view::npos) {
            conversion.privacy = Conversion::Privacy::isPrivate;
        } else if (modifiers.find("public") != std::string_view::npos) {
            conversion.privacy = Conversion::Privacy::isPublic;
        }
        conversion.isBool = modifiers.find("bool") != std::string_view::npos;
        i = close + 1;
    }
    // strchr also finds the zero that ends its list, hence the separate test for '\0'. Length
    // modifiers that follow are skipped and not stored, because the argument's own type decides
    // the length.
    while (i < format.size() && std::strchr("-+ #0123456789.", format[i]) && format[i] != '\0') {
        conversion.flags.push_back(format[i]);
        ++i;
    }
    while (i < format.size() && std::strchr("hlqjzt", format[i]) && format[i] != '\0') ++i;
    if (i >= format.size()) return std::string_view::npos;
    char c = format[i];
    if (!std::strchr("sd@iufFeEgGxXoc", c) || c == '\0') return std::string_view::npos;
    conversion.conversion = c;
    return i + 1;
}

// MARK: - Captures

struct CaptureRegistry {
    std::mutex mutex;
    std::vector<std::vector<LogRecord>*> active;  // guarded by `mutex`, with their contents
};

CaptureRegistry& captures() {
    // Allocated once and not freed, so lines logged during process exit still find a valid
    // registry and mutex.
    static auto* registry = new CaptureRegistry();
    return *registry;
}

// MARK: - Journal

// The journal's native protocol over its socket; nothing when no journal runs, or when standard
// error already goes to it.
void sendToJournal(const LogRecord& record) {
    static const char* socketPath = "/run/systemd/journal/socket";
    if (std::getenv("JOURNAL_STREAM") != nullptr || access(socketPath, W_OK) != 0) return;
    // The journal uses syslog severities, where a lower number is more urgent, so the order runs
    // opposite to LogLevel.
    int priority = 5;
    switch (record.level) {
        case LogLevel::debug:
            priority = 7;
            break;
        case LogLevel::info:
            priority = 6;
            break;
        case LogLevel::defaultLevel:
            priority = 5;
            break;
        case LogLevel::error:
            priority = 3;
            break;
        case LogLevel::fault:
            priority = 2;
            break;
    }
    std::string payload;
    auto field = [&](const std::string& name, const std::string& value) {
        if (value.find('\n') == std::string::npos) {
            payload += name + "=" + value + "\n";
            return;
        }
        // Values with line breaks carry their length (64-bit little-endian) instead.
        payload += name + "\n";
        uint64_t size = value.size();
        // A size of 300 is sent as the bytes 2c 01 followed by six zero bytes. The shifts give
        // this order on any processor.
        for (int i = 0; i < 8; ++i) payload.push_back(static_cast<char>((size >> (8 * i)) & 0xff));
        payload += value + "\n";
    };
    field("MESSAGE", "[" + record.subsystem + ":" + record.category + "] " + record.message);
    field("PRIORITY", std::to_string(priority));
    field("SYSLOG_IDENTIFIER", "tolvane");
    field("TOLVANE_SUBSYSTEM", record.subsystem);
    field("TOLVANE_CATEGORY", record.category);
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most one byte less than the array holds; the address was zeroed above, so the path
    // stays terminated.
    std::strncpy(address.sun_path, socketPath, sizeof address.sun_path - 1);
    // The result is ignored: a record the journal does not take is lost without disturbing the
    // caller.
    sendto(fd, payload.data(), payload.size(), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&address),
           sizeof address);
    close(fd);
}

}  // namespace

std::string Logger::format(const char* format, std::initializer_list<LogArg> args,
                           bool showPrivate) {
    std::string_view text = format ? format : "";
    std::string out;
    auto next = args.begin();
    size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c != '%') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            out.push_back('%');
            i += 2;
            continue;
        }
        Conversion conversion;
        size_t end = parseConversion(text, i + 1, conversion);
        if (end == std::string_view::npos) {
            // Only the '%' is printed and scanning goes on with the next character, so "%5" at the
            // end of a format appears unchanged. No argument is used up.
            out.push_back('%');
            ++i;
            continue;
        }
        i = end;
        if (next == args.end()) continue;  // a conversion without an argument shows nothing
        // Arguments are taken strictly in order, and a redacted one is used up as well, so the
        // later ones keep their places. Arguments left over at the end are ignored.
        Formatted value = formatArgument(conversion, *next++);
        bool isPrivate = conversion.privacy == Conversion::Privacy::isPrivate ||
                         (conversion.privacy == Conversion::Privacy::unstated && value.isString);
        out += (isPrivate && !showPrivate) ? std::string("<private>") : value.text;
    }
    return out;
}

Logger::Logger(std::string subsystem, std::string category)
    : subsystem_(std::move(subsystem)), category_(std::move(category)) {}

void Logger::log(LogLevel level, const char* format, std::initializer_list<LogArg> args) const {
    LogRecord record{subsystem_, category_, level,
                     Logger::format(format, args, environmentIs("TOLVANE_LOG_PRIVATE", "1"))};
    bool captured = false;
    {
        auto& registry = captures();
        std::lock_guard lock(registry.mutex);
        // Each capture gets its own copy, including of levels that standard error would leave out.
        for (auto* records : registry.active) records->push_back(record);
        captured = !registry.active.empty();
    }
    if (captured && !environmentIs("TOLVANE_LOG_STDERR", "1")) return;
    // Relies on LogLevel being declared from least to most severe. This check also keeps quieter
    // levels out of the journal, as it stands before both outputs.
    if (level < lowestWrittenLevel()) return;
    std::string line = std::string(logLevelName(level)) + " [" + subsystem_ + ":" + category_ +
                       "] " + record.message + "\n";
    // One write per line, so lines of different threads never interleave.
    size_t written = 0;
    // write() may accept only part of the line, so the loop sends the rest. On an error the
    // remainder is dropped, since a logger has no better place to report it.
    while (written < line.size()) {
        ssize_t n = ::write(STDERR_FILENO, line.data() + written, line.size() - written);
        if (n <= 0) break;
        written += static_cast<size_t>(n);
    }
    if (!captured) sendToJournal(record);
}

// MARK: - LogCapture

struct LogCapture::State {
    std::vector<LogRecord> records;
};

LogCapture::LogCapture() : state_(new State()) {
    auto& registry = captures();
    std::lock_guard lock(registry.mutex);
    // The registry holds a pointer into the heap-allocated state, which stays put for as long as
    // the capture lives.
    registry.active.push_back(&state_->records);
}

LogCapture::~LogCapture() {
    {
        auto& registry = captures();
        std::lock_guard lock(registry.mutex);
        auto& active = registry.active;
        // Taken out of the registry under the lock before the state is deleted. Otherwise a log()
        // on another thread could append to freed memory.
        active.erase(std::remove(active.begin(), active.end(), &state_->records), active.end());
    }
    delete state_;
}

std::vector<LogRecord> LogCapture::records() const {
    std::lock_guard lock(captures().mutex);
    // Returns a copy made under the lock, because other threads may append as soon as it is
    // released.
    return state_->records;
}

std::vector<LogRecord> LogCapture::matching(const std::string& text) const {
    std::lock_guard lock(captures().mutex);
    std::vector<LogRecord> found;
    for (const auto& record : state_->records) {
        if (record.message.find(text) != std::string::npos) found.push_back(record);
    }
    return found;
}

void LogCapture::clear() {
    std::lock_guard lock(captures().mutex);
    state_->records.clear();
}

}  // namespace tolvane
