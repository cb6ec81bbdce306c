#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

namespace tolvane {

enum class LogLevel { debug, info, defaultLevel, error, fault };

const char* logLevelName(LogLevel level);

// One argument of a log line. Formats use the platform's conversions: "%{public}s" shows a value,
// "%{private}s" redacts it as "<private>", and a bare "%s" counts as private for strings and public
// for numbers. "%d", "%ld", "%lld", "%u", "%f", "%.Nf" and "%@" are understood, with the same
// privacy prefixes. Private values are shown when TOLVANE_LOG_PRIVATE=1.
// (int64_t is `long` or `long long` depending on the platform, so both are listed, never int64_t
// itself: a type listed twice would make the variant ambiguous.)
using LogArg = std::variant<std::string, const char*, int, long, long long, unsigned, unsigned long,
                            unsigned long long, double, bool>;

struct LogRecord {
    std::string subsystem;
    std::string category;
    LogLevel level;
    std::string message;  // formatted, with private values already redacted
};

class Logger {
  public:
    Logger(std::string subsystem, std::string category);

    const std::string& subsystem() const { return subsystem_; }
    const std::string& category() const { return category_; }

    void log(LogLevel level, const char* format, std::initializer_list<LogArg> args = {}) const;
    void debug(const char* format, std::initializer_list<LogArg> args = {}) const {
        log(LogLevel::debug, format, args);
    }
    void info(const char* format, std::initializer_list<LogArg> args = {}) const {
        log(LogLevel::info, format, args);
    }
    // The platform's "default" level.
    void notice(const char* format, std::initializer_list<LogArg> args = {}) const {
        log(LogLevel::defaultLevel, format, args);
    }
    void error(const char* format, std::initializer_list<LogArg> args = {}) const {
        log(LogLevel::error, format, args);
    }
    void fault(const char* format, std::initializer_list<LogArg> args = {}) const {
        log(LogLevel::fault, format, args);
    }

    // Formats a line as log() would, without writing it.
    static std::string format(const char* format, std::initializer_list<LogArg> args,
                              bool showPrivate);

  private:
    std::string subsystem_;
    std::string category_;
};

// Collects every log line written while it lives (tests). Lines still go to standard error only
// when TOLVANE_LOG_STDERR=1 is set during a capture.
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogRecord> records() const;
    // Lines whose message contains `text`.
    std::vector<LogRecord> matching(const std::string& text) const;
    void clear();

  private:
    struct State;
    State* state_;
};

}  // namespace tolvane
