#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/date.h"
#include "platform/foundation/dispatch.h"
#include "platform/foundation/user_defaults.h"

namespace tolvane {

// Per-day counts of events on the extension's decode path. Recording only touches memory; the
// counts are merged into the shared suite once, 20 s after the first event since the last flush.
namespace UsageCounters {

enum class Key { translated, samples, deadline, skipped, failed };

inline constexpr Key allKeys[] = {Key::translated, Key::samples, Key::deadline, Key::skipped,
                                  Key::failed};
inline constexpr const char* countersKey = "TolvaneUsage.Counters";
inline constexpr const char* enabledKey = "TolvaneUsage.Enabled";
inline constexpr double flushDelay = 20.0;
inline constexpr size_t keepDays = 14;
inline constexpr const char* queueLabel = "app.tolvane.mac.usage-counters";

using DayCounts = std::map<std::string, int64_t>;  // counter name -> count
using Table = std::map<std::string, DayCounts>;    // day key -> counts

const char* rawValue(Key key);
std::optional<Key> keyFromRawValue(const std::string& name);

void record(Key key, Date now);
void flush(UserDefaults& defaults);
Table load(const UserDefaults& defaults);
bool isEnabled(const UserDefaults& defaults);
std::vector<std::pair<std::string, DayCounts>> completedDays(
    const std::optional<std::string>& after, Date now, const UserDefaults& defaults);

// The events recorded but not flushed yet (tests).
Table pendingForTesting();
void resetForTesting();
std::shared_ptr<DispatchQueue> queueForTesting();

}  // namespace UsageCounters
}  // namespace tolvane
