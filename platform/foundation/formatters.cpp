/*
 * Turns dates, whole numbers and lists into UTF-8 text for the current locale through ICU. Each
 * function asks for the locale anew and builds its own ICU formatter, so a change of locale shows
 * at the next call and no state is shared. ICU failures never reach the caller as errors: it gets
 * either plainer text or an empty string.
 */
#include "platform/foundation/formatters.h"

#include <unicode/datefmt.h>
#include <unicode/listformatter.h>
#include <unicode/numfmt.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <cmath>
#include <memory>

#include "platform/foundation/locale.h"

namespace tolvane::Formatters {

namespace {

icu::Locale currentLocale() {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale locale = icu::Locale::forLanguageTag(Locale::currentIdentifier(), status);
    // A tag that ICU cannot parse falls back to US English, so the formatters always get a usable
    // locale.
    if (U_FAILURE(status) || locale.isBogus()) return icu::Locale("en_US");
    return locale;
}

std::string utf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

}  // namespace

std::string relativeDateTime(Date date, Date now) {
    const double seconds = date.timeIntervalSince(now);
    const double magnitude = std::fabs(seconds);
    struct Unit {
        double seconds;
        URelativeDateTimeUnit unit;
    };
    // Must stay ordered from largest to smallest, since the loop stops at the first unit that
    // fits. Months count as 30 days and years as 365, so 364 days give 12 months.
    static constexpr Unit units[] = {
        {365.0 * 86400.0, UDAT_REL_UNIT_YEAR}, {30.0 * 86400.0, UDAT_REL_UNIT_MONTH},
        {7.0 * 86400.0, UDAT_REL_UNIT_WEEK},   {86400.0, UDAT_REL_UNIT_DAY},
        {3600.0, UDAT_REL_UNIT_HOUR},          {60.0, UDAT_REL_UNIT_MINUTE},
    };
    double count = std::floor(magnitude);
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const auto& candidate : units) {
        if (magnitude >= candidate.seconds) {
            // Rounds down, never up: 5400 seconds (90 minutes) reach the hour entry, and 1.5
            // becomes 1 hour.
            count = std::floor(magnitude / candidate.seconds);
            unit = candidate.unit;
            break;
        }
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(currentLocale(), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status)) return {};
    icu::UnicodeString text;
    // The sign picks the direction: a negative count reads as past, a positive one as future.
    formatter.formatNumeric(seconds < 0 ? -count : count, unit, text, status);
    return U_SUCCESS(status) ? utf8(text) : std::string();
}

std::string abbreviatedDate(Date date) {
    std::unique_ptr<icu::DateFormat> format(
        icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, currentLocale()));
    if (!format) return {};
    icu::UnicodeString text;
    // ICU dates are milliseconds since 1970, hence the factor of 1000.
    format->format(date.timeIntervalSince1970() * 1000.0, text);
    return utf8(text);
}

std::string integer(int64_t value) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> format(
        icu::NumberFormat::createInstance(currentLocale(), status));
    // Without a formatter the digits are still shown, only ungrouped.
    if (U_FAILURE(status) || !format) return std::to_string(value);
    format->setMaximumFractionDigits(0);
    icu::UnicodeString text;
    format->format(static_cast<int64_t>(value), text);
    return utf8(text);
}

std::string andList(const std::vector<std::string>& items) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::ListFormatter> format(icu::ListFormatter::createInstance(
        currentLocale(), ULISTFMT_TYPE_AND, ULISTFMT_WIDTH_WIDE, status));
    std::vector<icu::UnicodeString> texts;
    for (const auto& item : items) texts.push_back(icu::UnicodeString::fromUTF8(item));
    // The fallback joins with commas alone, without a word for "and": "a, b, c".
    if (U_FAILURE(status) || !format) {
        std::string joined;
        for (size_t i = 0; i < items.size(); ++i) joined += (i ? ", " : "") + items[i];
        return joined;
    }
    icu::UnicodeString text;
    format->format(texts.data(), static_cast<int32_t>(texts.size()), text, status);
    return U_SUCCESS(status) ? utf8(text) : std::string();
}

}  // namespace tolvane::Formatters
