#include "mail_client/mail_date.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace tolvane::mail_client {
namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// Index of `word` in `names` (any case), or -1.
template <std::size_t N>
int indexOf(std::string_view word, const std::array<std::string_view, N>& names) {
    for (std::size_t i = 0; i < N; ++i) {
        if (sameLetters(word, names[i])) return static_cast<int>(i);
    }
    return -1;
}

constexpr std::array<std::string_view, 7> kDayNames{"mon", "tue", "wed", "thu",
                                                    "fri", "sat", "sun"};
constexpr std::array<std::string_view, 12> kMonthNames{"jan", "feb", "mar", "apr", "may", "jun",
                                                       "jul", "aug", "sep", "oct", "nov", "dec"};

struct NamedZone {
    std::string_view name;
    int offsetMinutes;
};
constexpr std::array<NamedZone, 10> kNamedZones{{{"ut", 0},
                                                 {"gmt", 0},
                                                 {"est", -5 * 60},
                                                 {"edt", -4 * 60},
                                                 {"cst", -6 * 60},
                                                 {"cdt", -5 * 60},
                                                 {"mst", -7 * 60},
                                                 {"mdt", -6 * 60},
                                                 {"pst", -8 * 60},
                                                 {"pdt", -7 * 60}}};

// Walks the header's text part by part; every step that finds nothing it can use says so, and
// the whole reading fails.
class Reader {
  public:
    explicit Reader(std::string_view text) : text_(text) {}

    // White space and comments; false for a comment that never closes.
    bool skipSpaceAndComments() {
        while (position_ < text_.size()) {
            const char c = text_[position_];
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
                ++position_;
            } else if (c == '(') {
                if (!skipComment()) return false;
            } else {
                break;
            }
        }
        return true;
    }

    std::size_t position() const { return position_; }
    bool atEnd() const { return position_ == text_.size(); }
    bool take(char c) {
        if (position_ >= text_.size() || text_[position_] != c) return false;
        ++position_;
        return true;
    }
    char peek() const { return position_ < text_.size() ? text_[position_] : '\0'; }

    // A run of letters; empty when there is none.
    std::string_view letters() {
        const std::size_t start = position_;
        while (position_ < text_.size() && isLetter(text_[position_])) ++position_;
        return text_.substr(start, position_ - start);
    }

    // A run of `minimum` to `maximum` digits as a number; nothing for a shorter or longer run.
    std::optional<int> number(std::size_t minimum, std::size_t maximum) {
        const std::size_t start = position_;
        int value = 0;
        while (position_ < text_.size() && isDigit(text_[position_])) {
            if (position_ - start == maximum) return std::nullopt;
            value = value * 10 + (text_[position_] - '0');
            ++position_;
        }
        if (position_ - start < minimum) return std::nullopt;
        return value;
    }

  private:
    // Comments nest and hide a character behind a backslash; counted, not recursed, so no depth
    // of nesting can exhaust the stack.
    bool skipComment() {
        int depth = 0;
        while (position_ < text_.size()) {
            const char c = text_[position_++];
            if (c == '\\') {
                if (position_ == text_.size()) return false;
                ++position_;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')') {
                if (--depth == 0) return true;
            }
        }
        return false;
    }

    std::string_view text_;
    std::size_t position_ = 0;
};

// The zone's offset east of UTC in minutes; 0 also where the zone does not say where the sender is.
std::optional<int> readZone(Reader& reader) {
    const char sign = reader.peek();
    if (sign == '+' || sign == '-') {
        reader.take(sign);
        const std::optional<int> digits = reader.number(4, 4);
        if (!digits || *digits % 100 > 59) return std::nullopt;
        const int minutes = *digits / 100 * 60 + *digits % 100;
        return sign == '-' ? -minutes : minutes;
    }
    const std::string_view name = reader.letters();
    for (const NamedZone& zone : kNamedZones) {
        if (sameLetters(name, zone.name)) return zone.offsetMinutes;
    }
    // A military letter (any but J), or a name of three to five letters this reader does not
    // know: the time is kept, the place is not.
    if (name.size() == 1 && lower(name[0]) != 'j') return 0;
    if (name.size() >= 3 && name.size() <= 5) return 0;
    return std::nullopt;
}

// Two-digit years are 1950–2049, three-digit ones count from 1900.
int fullYear(int year, std::size_t digits) {
    if (digits == 2) return year < 50 ? 2000 + year : 1900 + year;
    if (digits == 3) return 1900 + year;
    return year;
}

struct Fields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int offsetMinutes = 0;
};

std::optional<Fields> readFields(std::string_view text) {
    Reader reader(text);
    Fields fields;
    if (!reader.skipSpaceAndComments()) return std::nullopt;
    if (isLetter(reader.peek())) {
        if (indexOf(reader.letters(), kDayNames) < 0) return std::nullopt;
        if (!reader.skipSpaceAndComments() || !reader.take(',')) return std::nullopt;
        if (!reader.skipSpaceAndComments()) return std::nullopt;
    }
    const std::optional<int> day = reader.number(1, 2);
    if (!day || !reader.skipSpaceAndComments()) return std::nullopt;
    fields.day = *day;
    fields.month = indexOf(reader.letters(), kMonthNames) + 1;
    if (fields.month == 0 || !reader.skipSpaceAndComments()) return std::nullopt;
    // Up to four digits: a year past 9999 is no date a reader means.
    const std::size_t yearStart = reader.position();
    const std::optional<int> year = reader.number(2, 4);
    if (!year) return std::nullopt;
    fields.year = fullYear(*year, reader.position() - yearStart);
    if (!reader.skipSpaceAndComments()) return std::nullopt;

    const std::optional<int> hour = reader.number(2, 2);
    if (!hour || !reader.skipSpaceAndComments() || !reader.take(':') ||
        !reader.skipSpaceAndComments()) {
        return std::nullopt;
    }
    const std::optional<int> minute = reader.number(2, 2);
    if (!minute || !reader.skipSpaceAndComments()) return std::nullopt;
    fields.hour = *hour;
    fields.minute = *minute;
    if (reader.take(':')) {
        if (!reader.skipSpaceAndComments()) return std::nullopt;
        const std::optional<int> second = reader.number(2, 2);
        if (!second || !reader.skipSpaceAndComments()) return std::nullopt;
        fields.second = *second;
    }
    // No zone at all is read as an unknown one, as Mail always read it.
    const std::optional<int> offset = reader.atEnd() ? 0 : readZone(reader);
    if (!offset || !reader.skipSpaceAndComments() || !reader.atEnd()) return std::nullopt;
    fields.offsetMinutes = *offset;
    return fields;
}

}  // namespace

QDateTime readMailDate(QByteArrayView text) {
    const std::optional<Fields> fields =
        readFields(std::string_view(text.data(), static_cast<std::size_t>(text.size())));
    if (!fields || fields->year < 1900 || fields->hour > 23 || fields->minute > 59 ||
        fields->second > 60) {
        return {};
    }
    using namespace std::chrono;
    const year_month_day date{year{fields->year}, month{static_cast<unsigned>(fields->month)},
                              day{static_cast<unsigned>(fields->day)}};
    if (!date.ok()) return {};
    // A leap second is shown as the second before it.
    const int second = fields->second == 60 ? 59 : fields->second;
    const std::int64_t local = std::int64_t{sys_days(date).time_since_epoch().count()} * 86400 +
                               fields->hour * 3600 + fields->minute * 60 + second;
    const int offsetSeconds = fields->offsetMinutes * 60;
    return QDateTime::fromSecsSinceEpoch(local - offsetSeconds, Qt::OffsetFromUTC, offsetSeconds);
}

}  // namespace tolvane::mail_client
