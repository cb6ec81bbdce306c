/*
 * Turns the kernel's /proc text into a thread's run state, CPU time and average CPU use, and into
 * a short load-average string. sample() reads one thread's stat file and passes it to parseStat()
 * with the tick rate and the time since boot; describe() then renders the result. Reading is kept
 * apart from parsing, so the parsers work on any text and depend on no system state. Failures come
 * back as an absent value, "unknown" or "?" rather than as an error. No state is kept between
 * calls.
 */
#include "extension/host/thread_facts.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <vector>

namespace tolvane::ThreadFacts {

namespace {

// Reads a small /proc file whole; absent when it cannot be opened or read.
std::optional<std::string> readProcFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    char buffer[1024];
    // One read may return only part of the file, so reading goes on until end of file. The size
    // test stops it once 16384 bytes are held, and text beyond that is left out without an error.
    while (text.size() < 16384) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return text;
}

// Accepts only text that is a number from first to last character; a sign, trailing characters or
// overflow give false. Use value only after true, since "12x" stores 12 and still fails.
bool parseUnsigned(std::string_view text, uint64_t& value) {
    if (text.empty()) return false;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// The returned views point into text, so its storage must outlive them. Runs of spaces and
// newlines count as one separator, and no empty field is produced.
std::vector<std::string_view> splitSpaces(std::string_view text) {
    std::vector<std::string_view> fields;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\n')) ++i;
        size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\n') ++i;
        if (i > start) fields.push_back(text.substr(start, i - start));
    }
    return fields;
}

// CLOCK_BOOTTIME also counts time spent suspended, which matches the start time in a stat line. On
// failure the 0 makes parseStat() skip the usage figure.
double secondsSinceBoot() {
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) != 0) return 0;
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

}  // namespace

// This is the kernel's thread id, the one that names entries under /proc/self/task; a pthread_t
// would not work there.
pid_t currentThread() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

std::optional<ThreadSample> parseStat(std::string_view stat, long ticksPerSecond,
                                      double sinceBoot) {
    if (ticksPerSecond <= 0) return std::nullopt;
    // The thread's name (field 2) sits in parentheses and may itself hold spaces and ')', so the
    // fields are counted from the last ')'.
    size_t open = stat.find('(');
    size_t close = stat.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
        return std::nullopt;
    }
    auto fields = splitSpaces(stat.substr(close + 1));
    // fields[0] is field 3 (state); utime and stime are fields 14 and 15, starttime field 22.
    if (fields.size() < 20 || fields[0].size() != 1) return std::nullopt;
    uint64_t utime = 0, stime = 0, startTicks = 0;
    if (!parseUnsigned(fields[11], utime) || !parseUnsigned(fields[12], stime) ||
        !parseUnsigned(fields[19], startTicks)) {
        return std::nullopt;
    }
    const auto ticks = static_cast<uint64_t>(ticksPerSecond);
    // With each value held to this limit, the sum times 1000 below still fits in 64 bits.
    if (utime > UINT64_MAX / 2 / 1000 || stime > UINT64_MAX / 2 / 1000) return std::nullopt;
    ThreadSample sample;
    sample.runState = fields[0][0];
    // Multiplying before dividing keeps fractions of a second: 3 ticks at 100 a second give 30 ms,
    // where dividing first would give 0.
    sample.cpuMs = (utime + stime) * 1000 / ticks;
    double alive = sinceBoot - static_cast<double>(startTicks) / static_cast<double>(ticks);
    // A thread that started within the current tick, or a failed boot clock, can give zero or less
    // here, and there is then no lifetime to divide by.
    if (alive > 0) {
        double perMille = static_cast<double>(sample.cpuMs) / (alive * 1000.0) * 1000.0;
        // The average covers the thread's whole life, not recent load. The cap keeps the
        // conversion in range when the lifetime is tiny.
        sample.cpuUsagePerMille = perMille > 0 ? static_cast<uint64_t>(std::min(perMille, 1e9)) : 0;
    }
    return sample;
}

std::optional<ThreadSample> sample(pid_t thread) {
    if (thread <= 0) return std::nullopt;
    // The path goes through /proc/self, so only threads of this process can be found.
    auto text = readProcFile("/proc/self/task/" + std::to_string(thread) + "/stat");
    if (!text) return std::nullopt;
    // sysconf() returns -1 on failure, which parseStat() rejects.
    return parseStat(*text, sysconf(_SC_CLK_TCK), secondsSinceBoot());
}

std::string describe(const std::optional<ThreadSample>& sample) {
    if (!sample) return "unknown";
    std::string text;
    switch (sample->runState) {
        case 'R':
            text = "running";
            break;
        case 'T':
        case 't':
            text = "stopped";
            break;
        case 'S':
        case 'I':
            text = "waiting";
            break;
        case 'D':
            text = "uninterruptible";
            break;
        case 'Z':
        case 'X':
        case 'x':
            text = "halted";
            break;
        default:
            // An unlisted letter is kept in the text, so 'W' reads "stateW".
            text = std::string("state") + sample->runState;
            break;
    }
    return text + "/cpu" + std::to_string(sample->cpuUsagePerMille / 10) + "pm";
}

std::string formatLoadAverage(std::string_view procLoadavg) {
    auto fields = splitSpaces(procLoadavg);
    if (fields.size() < 3) return "?";
    double values[3];
    for (int i = 0; i < 3; ++i) {
        auto field = fields[static_cast<size_t>(i)];
        auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), values[i]);
        // Written as !(x >= 0) because NaN fails every comparison and would slip past x < 0. The
        // upper bound also shuts out infinity and keeps the three numbers well within the buffer
        // below.
        if (error != std::errc() || end != field.data() + field.size() || !(values[i] >= 0) ||
            values[i] > 1e9) {
            return "?";
        }
    }
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%.1f/%.1f/%.1f", values[0], values[1], values[2]);
    return buffer;
}

std::string loadAverage() {
    auto text = readProcFile("/proc/loadavg");
    return text ? formatLoadAverage(*text) : "?";
}

bool darwinBackground() {
    return false;
}

}  // namespace tolvane::ThreadFacts
