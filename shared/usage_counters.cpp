/*
 * Counts events in an in-memory table guarded by one mutex and merges them into the shared
 * defaults in batches. record adds to the table and, for the first event of a batch, schedules
 * flush on a serial queue; flush takes the whole table and folds it into the stored counts. load
 * and completedDays read stored counts alone, so events still in memory do not show there. The
 * isEnabled switch is consulted when flushing, not when recording.
 */
#include "shared/usage_counters.h"

#include <mutex>

#include "platform/foundation/dispatch.h"
#include "platform/foundation/enum_table.h"
#include "shared/calendar_keys.h"
#include "shared/json_encoding.h"
#include "shared/translation_settings.h"

namespace tolvane::UsageCounters {
namespace {

struct PendingState {
    std::mutex lock;
    Table pending;
    bool flushScheduled = false;
};

// Allocated once and never deleted, so a delayed flush that runs while the process is exiting
// still finds a live mutex and table.
PendingState& state() {
    static PendingState* instance = new PendingState();
    return *instance;
}

std::shared_ptr<DispatchQueue> queue() {
    static std::shared_ptr<DispatchQueue> instance =
        DispatchQueue::makeSerial(queueLabel, QoS::utility);
    return instance;
}

// The counts a stored value holds; entries of other kinds are skipped.
Table decode(const std::optional<PropertyValue>& value) {
    Table table;
    const auto* stored = value ? value->get<PropertyValue::Dictionary>() : nullptr;
    if (!stored) return table;
    for (const auto& [day, dayValue] : *stored) {
        const auto* counts = dayValue.get<PropertyValue::Dictionary>();
        if (!counts) continue;
        // The day is entered before its counts are checked, so a day without a usable number stays
        // as an empty entry and still takes one of the keepDays places.
        DayCounts& dayCounts = table[day];
        for (const auto& [name, count] : *counts) {
            if (auto number = count.asInteger(); number && !count.is<bool>())
                dayCounts[name] = *number;
        }
    }
    return table;
}

}  // namespace

namespace {

constexpr auto keyWords = makeEnumTable<Key>({
    {Key::translated, "translated"},
    {Key::samples, "samples"},
    {Key::deadline, "deadline"},
    {Key::skipped, "skipped"},
    {Key::failed, "failed"},
});

}  // namespace

const char* rawValue(Key key) {
    return keyWords.textOr(key, "failed");
}

std::optional<Key> keyFromRawValue(const std::string& name) {
    return keyWords.value(name);
}

void record(Key key, Date now) {
    const std::string day = dayKey(now);
    bool alreadyScheduled;
    {
        auto& s = state();
        std::lock_guard guard(s.lock);
        s.pending[day][rawValue(key)] += 1;
        // Tested and set under the same lock as the count, so one caller per batch schedules the
        // flush. Of events at 0, 5 and 12 s, the first schedules and the flush at 20 s takes all
        // three.
        alreadyScheduled = s.flushScheduled;
        s.flushScheduled = true;
    }
    if (alreadyScheduled) return;
    queue()->after(flushDelay, [] {
        auto defaults = TranslationSettings::sharedDefaults();
        flush(*defaults);
    });
}

void flush(UserDefaults& defaults) {
    Table taken;
    {
        auto& s = state();
        std::lock_guard guard(s.lock);
        // Emptying the table and clearing the flag must share one locked section: an event
        // recorded between them would see a flush as scheduled and wait for one that has already
        // passed. The lock is released before the store is touched, so record never waits for the
        // write.
        taken.swap(s.pending);
        s.flushScheduled = false;
    }
    // With statistics off, the counts taken above are dropped, not held back for a later flush.
    if (taken.empty() || !isEnabled(defaults)) return;

    // Merged into the counts stored at the moment of the write, under the suite's lock, so the
    // counts another process flushed meanwhile are kept.
    defaults.update(countersKey, [&](const std::optional<PropertyValue>& current) {
        // Trimming follows the merge, so 14 stored days plus a new one leave 14, and the smallest
        // key goes even if it was just added.
        Table merged = decode(current);
        for (const auto& [day, counts] : taken) {
            for (const auto& [name, count] : counts) {
                // Stored counts come from a file anyone can edit: hold at the top rather than
                // overflow.
                int64_t& total = merged[day][name];
                total = saturatingAdd(total, count);
            }
        }
        while (merged.size() > keepDays) merged.erase(merged.begin());  // std::map sorts days

        PropertyValue::Dictionary stored;
        for (const auto& [day, counts] : merged) {
            PropertyValue::Dictionary dayValue;
            for (const auto& [name, count] : counts) dayValue.emplace(name, PropertyValue(count));
            stored.emplace(day, PropertyValue(std::move(dayValue)));
        }
        return std::optional<PropertyValue>(std::in_place, std::move(stored));
    });
}

Table load(const UserDefaults& defaults) {
    return decode(defaults.object(countersKey));
}

bool isEnabled(const UserDefaults& defaults) {
    auto value = defaults.object(enabledKey);
    if (!value) return true;
    // Only a boolean, or a number read as one (non-zero is on), can switch statistics off; text
    // and other kinds count as unreadable, which means on.
    if (value->is<std::string>()) return true;
    return value->asBool().value_or(true);
}

std::vector<std::pair<std::string, DayCounts>> completedDays(
    const std::optional<std::string>& after, Date now, const UserDefaults& defaults) {
    const std::string today = dayKey(now);
    std::vector<std::pair<std::string, DayCounts>> result;
    for (auto& [day, counts] : load(defaults)) {
        // Both ends are exclusive: today is left out because its counts can still grow, and the
        // day in `after` is not returned again. Keys are compared as text.
        if (day < today && (!after || day > *after)) result.emplace_back(day, counts);
    }
    return result;
}

Table pendingForTesting() {
    auto& s = state();
    std::lock_guard guard(s.lock);
    return s.pending;
}

std::shared_ptr<DispatchQueue> queueForTesting() {
    return queue();
}

// A flush already queued is not cancelled; it still runs and takes whatever has been recorded by
// then.
void resetForTesting() {
    auto& s = state();
    std::lock_guard guard(s.lock);
    s.pending.clear();
    s.flushScheduled = false;
}

}  // namespace tolvane::UsageCounters
