/*
 * Keeps a JSON record of activity in the user defaults: when the extension was last seen, what it
 * last translated and how many messages it counted. Writers decode the current record, change it
 * and encode it again within one defaults update. A time stamp held in the process, guarded by a
 * mutex, limits how often markSeen() writes and tells restoreSeen() what to put back. Readers work
 * on a decoded copy, and a record that does not decode counts as empty.
 */
#include "shared/extension_status.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <mutex>

#include <nlohmann/json.hpp>

#include "shared/calendar_keys.h"
#include "shared/json_encoding.h"
#include "shared/translation_settings.h"
#include "shared/usage_counters.h"
#include "shared/utf8_text.h"

namespace tolvane {
namespace {

struct ProcessState {
    std::mutex lock;
    // The latest stamp this process set; it is empty until the first one and knows nothing of
    // stamps written by other processes.
    std::optional<Date> lastWrite;
};

ProcessState& processState() {
    // The state is deliberately not deleted, so it stays valid for code that still runs while the
    // process exits.
    static ProcessState* state = new ProcessState();
    return *state;
}

// The record stored now, decoded; an empty record when none decodes.
ExtensionStatus decodeStored(const std::optional<PropertyValue>& value) {
    const Data* data = value ? value->get<Data>() : nullptr;
    if (!data) return {};
    return ExtensionStatus::fromJSON(
               std::string_view(reinterpret_cast<const char*>(data->data()), data->size()))
        .value_or(ExtensionStatus{});
}

// Changes the stored record under the suite's lock, so two processes recording at once (the mail
// client and a decode run beside it) each build on the other's record.
void store(UserDefaults& defaults, const std::function<void(ExtensionStatus&)>& change) {
    defaults.update(
        ExtensionStatus::defaultsKey,
        [&](const std::optional<PropertyValue>& current) -> std::optional<PropertyValue> {
            ExtensionStatus status = decodeStored(current);
            change(status);
            auto json = status.toJSON();
            if (!json) return std::nullopt;
            return PropertyValue(Data(json->begin(), json->end()));
        });
}

// Reads one optional field; false when the value is present with the wrong JSON type.
template <typename T, typename Check, typename Convert>
bool readField(const nlohmann::json& object, const char* key, std::optional<T>& field, Check check,
               Convert convert) {
    auto it = object.find(key);
    // An absent key and a JSON null both leave the field empty and count as success, so a record
    // without some of the fields still decodes.
    if (it == object.end() || it->is_null()) return true;
    if (!check(*it)) return false;
    field = convert(*it);
    return true;
}

bool isStringArray(const nlohmann::json& value) {
    // Each element is checked because converting an array with a non-string element to strings
    // would throw. An empty array passes.
    return value.is_array() && std::all_of(value.begin(), value.end(),
                                           [](const auto& item) { return item.is_string(); });
}

}  // namespace

std::optional<std::string> ExtensionStatus::toJSON() const {
    nlohmann::json object = nlohmann::json::object();
    auto date = [&](const char* key, const std::optional<Date>& value) {
        // Fields without a value are left out of the object instead of being written as null.
        if (value) object[key] = value->millisecondsSince1970();
    };
    date("lastSeen", lastSeen);
    date("firstTranslation", firstTranslation);
    date("lastTranslation", lastTranslation);
    if (lastTranslatedLanguage) object["lastTranslatedLanguage"] = *lastTranslatedLanguage;
    date("lastSampleTranslation", lastSampleTranslation);
    if (lastSampleLanguage) object["lastSampleLanguage"] = *lastSampleLanguage;
    if (month) object["month"] = *month;
    if (monthCount) object["monthCount"] = *monthCount;
    if (monthMessages) object["monthMessages"] = *monthMessages;
    if (totalCount) object["totalCount"] = *totalCount;
    if (activeDays) object["activeDays"] = *activeDays;
    return encodeCompactJSON(object);
}

std::optional<ExtensionStatus> ExtensionStatus::fromJSON(std::string_view json) {
    auto parsed = decodeJSON(std::string(json));
    if (!parsed || !parsed->is_object()) return std::nullopt;
    const auto& o = *parsed;
    ExtensionStatus s;
    auto isNumber = [](const nlohmann::json& v) { return v.is_number(); };
    auto isString = [](const nlohmann::json& v) { return v.is_string(); };
    auto isInteger = [](const nlohmann::json& v) { return isInt64(v); };
    auto toDate = [](const nlohmann::json& v) {
        return Date::fromMillisecondsSince1970(v.get<double>());
    };
    auto toString = [](const nlohmann::json& v) { return v.get<std::string>(); };
    auto toInteger = [](const nlohmann::json& v) { return v.get<int64_t>(); };
    auto toStrings = [](const nlohmann::json& v) { return v.get<std::vector<std::string>>(); };
    // The chain stops at the first field of the wrong type, and then the whole record is refused,
    // not just that field. For example, a lastSeen of "x" beside a monthCount of 3 gives no
    // record, and decodeStored() turns that into an empty one. Unknown keys are ignored here and
    // are therefore gone after the next write.
    bool ok =
        readField(o, "lastSeen", s.lastSeen, isNumber, toDate) &&
        readField(o, "firstTranslation", s.firstTranslation, isNumber, toDate) &&
        readField(o, "lastTranslation", s.lastTranslation, isNumber, toDate) &&
        readField(o, "lastTranslatedLanguage", s.lastTranslatedLanguage, isString, toString) &&
        readField(o, "lastSampleTranslation", s.lastSampleTranslation, isNumber, toDate) &&
        readField(o, "lastSampleLanguage", s.lastSampleLanguage, isString, toString) &&
        readField(o, "month", s.month, isString, toString) &&
        readField(o, "monthCount", s.monthCount, isInteger, toInteger) &&
        readField(o, "monthMessages", s.monthMessages, isStringArray, toStrings) &&
        readField(o, "totalCount", s.totalCount, isInteger, toInteger) &&
        readField(o, "activeDays", s.activeDays, isStringArray, toStrings);
    if (!ok) return std::nullopt;
    return s;
}

ExtensionStatus ExtensionStatus::load(const UserDefaults& defaults) {
    return decodeStored(defaults.object(defaultsKey));
}

void ExtensionStatus::markSeen(Date now, UserDefaults& defaults) {
    auto& state = processState();
    std::lock_guard guard(state.lock);
    // The first call in a process has no stamp to compare with and goes on to write. After that,
    // calls closer to the last stamp than the interval return without touching the defaults.
    if (state.lastWrite && now.timeIntervalSince(*state.lastWrite) < markSeenInterval) return;
    state.lastWrite = now;
    store(defaults, [&](ExtensionStatus& status) { status.lastSeen = now; });
}

// Puts this process's last stamp back when the stored record holds neither it nor a later one. A
// process that has set no stamp has nothing to restore.
void ExtensionStatus::restoreSeen(UserDefaults& defaults) {
    auto& state = processState();
    std::lock_guard guard(state.lock);
    if (!state.lastWrite) return;
    const Date seen = *state.lastWrite;
    // Within a millisecond: the record keeps milliseconds, which read back may differ from the
    // stamp in the last bit.
    auto holdsSeen = [&](const ExtensionStatus& status) {
        // A later stamp from another process passes and is not moved back. A difference of -0.0001
        // seconds counts as equal, while -0.01 counts as an older stamp.
        return status.lastSeen && status.lastSeen->timeIntervalSince(seen) > -0.001;
    };
    // Read first without the lock: most changes of the file keep the record.
    if (holdsSeen(load(defaults))) return;
    defaults.update(
        defaultsKey,
        [&](const std::optional<PropertyValue>& current) -> std::optional<PropertyValue> {
            ExtensionStatus status = decodeStored(current);
            // Checked again on the current value, because another process may have written between
            // the first read and this update.
            if (holdsSeen(status)) return std::nullopt;
            status.lastSeen = seen;
            auto json = status.toJSON();
            if (!json) return std::nullopt;
            return PropertyValue(Data(json->begin(), json->end()));
        });
}

void ExtensionStatus::recordTranslation(const std::optional<std::string>& language,
                                        std::string_view data, const std::string& messageKey,
                                        Date now, UserDefaults& defaults) {
    auto& state = processState();
    // The mutex is held until the method returns and is not recursive, so nothing called from here
    // may come back into markSeen(), restoreSeen() or recordTranslation() on the same thread.
    std::lock_guard guard(state.lock);
    // A translation is recorded whatever the interval says, and its stamp also puts off the next
    // write by markSeen().
    state.lastWrite = now;
    const auto sample = sampleLanguage(data);
    // Carried out of the closure so that the usage counter moves only for a message that was not
    // yet counted this month.
    bool counted = false;
    store(defaults, [&](ExtensionStatus& status) {
        status.lastSeen = now;
        if (!status.firstTranslation) status.firstTranslation = now;
        status.lastTranslation = now;
        status.lastTranslatedLanguage = language;
        // A sample sets its own two fields besides the general ones above, but leaves the message
        // counts and active days alone.
        if (sample) {
            status.lastSampleTranslation = now;
            status.lastSampleLanguage = *sample;
        } else {
            counted = status.countMessage(messageKey, now);
        }
    });
    if (sample) {
        UsageCounters::record(UsageCounters::Key::samples, now);
    } else if (counted) {
        UsageCounters::record(UsageCounters::Key::translated, now);
    }
}

// Counts a message once per month, recognising it by its mark, and returns whether it was new.
bool ExtensionStatus::countMessage(const std::string& messageKey, Date now) {
    const std::string currentMonth = monthKey(now);
    // A new month clears the month's count and marks, while the total and the active days carry
    // on. A message counted in May and opened again in June is therefore counted again, in the
    // total too.
    if (!month || *month != currentMonth) {
        month = currentMonth;
        monthCount = 0;
        monthMessages = std::vector<std::string>{};
    }
    // The mark is the key's last 16 characters; keys are ASCII, so characters are bytes here.
    const std::string mark = messageKey.size() > markLength
                                 ? messageKey.substr(messageKey.size() - markLength)
                                 : messageKey;
    std::vector<std::string> marks = monthMessages.value_or(std::vector<std::string>{});
    // A repeated message changes nothing further, so opening it again on another day does not add
    // that day to the active days.
    if (std::find(marks.begin(), marks.end(), mark) != marks.end()) return false;
    marks.push_back(mark);
    // The oldest marks are at the front and go first. Only the marks are trimmed, not the count,
    // so monthCount can be larger than the list. A message whose mark has been dropped would count
    // as new again.
    if (marks.size() > maxMonthMessages) marks.erase(marks.begin(), marks.end() - maxMonthMessages);
    monthMessages = std::move(marks);
    monthCount = saturatingAdd(monthCount.value_or(0), 1);
    totalCount = saturatingAdd(totalCount.value_or(0), 1);

    const std::string day = dayKey(now);
    std::vector<std::string> days = activeDays.value_or(std::vector<std::string>{});
    // Days are appended as they occur and listed once, so trimming from the front keeps the most
    // recently added ones.
    if (std::find(days.begin(), days.end(), day) == days.end()) days.push_back(day);
    if (days.size() > maxActiveDays) days.erase(days.begin(), days.end() - maxActiveDays);
    activeDays = std::move(days);
    return true;
}

int64_t ExtensionStatus::translationsInMonth(Date date) const {
    // The stored count belongs to the stored month only. Asking for another month gives 0 and
    // leaves the record as it is, even if no message has been counted since the month changed.
    if (month && *month == monthKey(date)) return monthCount.value_or(0);
    return 0;
}

bool ExtensionStatus::wasSeen(std::optional<double> within, Date now) const {
    if (!lastSeen) return false;
    if (!within) return true;
    // The limit is inclusive: with 60 seconds allowed, an age of exactly 60 still counts as seen.
    // Without a limit, any stored stamp is enough.
    return now.timeIntervalSince(*lastSeen) <= *within;
}

std::optional<std::string> ExtensionStatus::sampleLanguage(std::string_view data) {
    // Only the beginning of the message is searched, so a header that starts beyond the window, or
    // is cut off by its end, is not found.
    const std::string_view window = data.substr(0, std::min(data.size(), sampleWindow));
    const size_t marker = window.find(sampleHeaderPrefix);
    if (marker == std::string_view::npos) return std::nullopt;
    std::string_view value =
        window.substr(marker + std::char_traits<char>::length(sampleHeaderPrefix));
    value = value.substr(0, std::min(value.size(), sampleValueLength));
    // Without a line end the search gives npos, and the minimum turns that into the whole value. A
    // value of " es \r\nTo:" is cut to " es " here and trimmed to "es" below.
    value = value.substr(0, std::min(value.find_first_of("\r\n"), value.size()));
    std::u32string code = Utf8::trimSpaces(Utf8::decodeLossy(value));
    // A header with a blank value is treated like no header, so recordTranslation() counts the
    // message as an ordinary one.
    if (code.empty()) return std::nullopt;
    return Utf8::encode(code);
}

void ExtensionStatus::resetProcessStateForTesting() {
    auto& state = processState();
    std::lock_guard guard(state.lock);
    // Without this, a stamp left by an earlier test could make markSeen() skip its write in the
    // next one.
    state.lastWrite.reset();
}

}  // namespace tolvane
