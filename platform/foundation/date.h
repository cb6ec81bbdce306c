#pragma once

#include <compare>
#include <cstdint>

namespace tolvane {

// A point in time with sub-second precision, counted in seconds since 1970-01-01 00:00:00 UTC.
// Stored records use two encodings of it: milliseconds since 1970, and the platform's default
// (seconds since 2001-01-01 00:00:00 UTC, the "reference date").
class Date {
  public:
    static constexpr double referenceDateOffset = 978307200.0;  // 2001-01-01 in 1970 seconds

    constexpr Date() = default;
    static constexpr Date fromTimeIntervalSince1970(double seconds) { return Date(seconds); }
    static constexpr Date fromTimeIntervalSinceReferenceDate(double seconds) {
        return Date(seconds + referenceDateOffset);
    }
    static constexpr Date fromMillisecondsSince1970(double ms) { return Date(ms / 1000.0); }
    // The start of the year 1 (Gregorian), the platform's "distant past".
    static constexpr Date distantPast() { return Date(-62135596800.0); }

    constexpr double timeIntervalSince1970() const { return seconds_; }
    constexpr double timeIntervalSinceReferenceDate() const {
        return seconds_ - referenceDateOffset;
    }
    constexpr double millisecondsSince1970() const { return seconds_ * 1000.0; }

    constexpr Date addingTimeInterval(double seconds) const { return Date(seconds_ + seconds); }
    // Seconds from `other` to this date (negative when this date is earlier).
    constexpr double timeIntervalSince(Date other) const { return seconds_ - other.seconds_; }

    constexpr auto operator<=>(const Date&) const = default;
    constexpr bool operator==(const Date&) const = default;

  private:
    constexpr explicit Date(double seconds) : seconds_(seconds) {}
    double seconds_ = 0.0;
};

}  // namespace tolvane
