#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/clock.h"
#include "platform/foundation/user_defaults.h"

namespace tolvane {

// The extension's small status record in the shared suite, from which the application tells
// whether the extension runs, when it translated and whether the sample message was translated.
// The extension is its only writer.
struct ExtensionStatus {
    std::optional<Date> lastSeen;
    std::optional<Date> firstTranslation;
    std::optional<Date> lastTranslation;
    std::optional<std::string> lastTranslatedLanguage;
    std::optional<Date> lastSampleTranslation;
    std::optional<std::string> lastSampleLanguage;
    std::optional<std::string> month;
    std::optional<int64_t> monthCount;
    std::optional<std::vector<std::string>> monthMessages;
    std::optional<int64_t> totalCount;
    std::optional<std::vector<std::string>> activeDays;

    bool operator==(const ExtensionStatus&) const = default;

    static constexpr const char* defaultsKey = "TolvaneExtension.Status";
    static constexpr const char* sampleHeaderPrefix = "X-Tolvane-Sample: ";
    static constexpr double markSeenInterval = 30.0;
    static constexpr size_t maxMonthMessages = 500;
    static constexpr size_t maxActiveDays = 60;
    static constexpr size_t markLength = 16;
    static constexpr size_t sampleWindow = 16384;
    static constexpr size_t sampleValueLength = 16;

    static ExtensionStatus load(const UserDefaults& defaults);
    // Stamps lastSeen, at most once per 30 seconds per process.
    static void markSeen(Date now, UserDefaults& defaults);
    // Writes this process's last stamp of lastSeen again when the stored record lacks it or holds
    // an older one: the settings file was moved away or replaced by a copy, taking the record
    // with it, while the mail client goes on running the extension. Nothing when this process
    // never stamped, or the file cannot be read.
    static void restoreSeen(UserDefaults& defaults);
    // `language` is the source language of the translation; none leaves lastTranslatedLanguage
    // absent.
    static void recordTranslation(const std::optional<std::string>& language, std::string_view data,
                                  const std::string& messageKey, Date now, UserDefaults& defaults);

    // The language code of the sample message's header, or none for any other message.
    static std::optional<std::string> sampleLanguage(std::string_view data);

    bool countMessage(const std::string& messageKey, Date now);
    int64_t translationsInMonth(Date date) const;
    bool wasSeen(std::optional<double> within, Date now) const;

    // The stored JSON: dates as milliseconds since 1970, absent fields left out. None when the
    // record cannot be encoded.
    std::optional<std::string> toJSON() const;
    static std::optional<ExtensionStatus> fromJSON(std::string_view json);

    // Forgets this process's last write time (tests start each case as a new process would).
    static void resetProcessStateForTesting();
};

}  // namespace tolvane
