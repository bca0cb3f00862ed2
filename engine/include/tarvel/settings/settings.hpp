#pragma once
// The user's preference record: defaults, migration of stored records, loading, and the rules the
// editing screens keep. The record is JSON as stored; every function is pure.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "tarvel/result.hpp"

namespace tarvel::settings {

using Json = nlohmann::json;

// The storage version the interface writes.
inline constexpr int kStorageVersion = 17;
// Marks the built-in placeholder account and the sender before a real mailbox exists.
inline constexpr const char* kPlaceholderAddress = "jij@example.com";

inline constexpr const char* kUnknownSection = "unknown_section";
inline constexpr const char* kInvalidColor = "invalid_color";
inline constexpr const char* kInvalidDay = "invalid_day";

// A fresh copy of the complete default record.
Json defaults();
// The default of one section, or nullopt for a name that is no section.
std::optional<Json> sectionDefault(std::string_view section);

// Brings a stored state of `version` up to the current version; a non-object counts as empty.
Json migrate(const Json& state, int version);

struct Loaded {
  Json settings;
  bool rewrite = false;  // the stored text should be written back (migrated or unreadable)
};
// Parses stored `{state, version}` text (empty = nothing stored); never fails: unreadable text
// gives the defaults.
Loaded load(std::string_view storedText);
// Defaults under a migrated state: stored sections keep their values and gain missing fields.
Json mergeOverDefaults(const Json& state);

// The integration credentials live in the credential store, never in the stored record.
inline constexpr const char* kCredentialFields[] = {"slackWebhookUrl", "taskProviderApiKey",
                                                    "linearApiKey", "crmApiKey"};
struct SplitCredentials {
  Json settings;     // the record with every credential field empty
  Json credentials;  // field -> text, for each credential that was not empty
};
SplitCredentials splitCredentials(const Json& settings);

// Rules of the editing screens.
struct HourRange {
  std::int64_t start;
  std::int64_t end;
};
HourRange setStartHour(HourRange range, std::int64_t start);
HourRange setEndHour(HourRange range, std::int64_t end);
HourRange repairHourRange(HourRange range);  // as the screen does when shown

struct WaitingDays {
  std::int64_t warn;
  std::int64_t urgent;
};
WaitingDays setWarnDays(WaitingDays days, std::int64_t warn);
WaitingDays setUrgentDays(WaitingDays days, std::int64_t urgent);
WaitingDays repairWaitingDays(WaitingDays days);

std::int64_t roundUndoSendMs(double ms);
// JavaScript's Number() of the value, rounded and clamped to 0..365.
std::int64_t clampCacheDays(const Json& value);

Json toggleWorkday(const Json& workdays, int day);

// Categories: `random` is the four base-36 characters of the new id.
Result<Json> addCategory(const Json& categories, std::string_view name, std::string_view color,
                         std::int64_t nowMs, std::string_view random);
Json updateCategory(const Json& categories, std::string_view id, const Json& patch);
Json removeCategory(const Json& categories, std::string_view id);
Json reorderCategories(const Json& categories, const Json& ids);

Result<Json> resetSection(const Json& settings, std::string_view section);

// Appearance.
std::string resolveTheme(std::string_view theme, std::optional<bool> systemPrefersLight);
// The six accent colour tokens, or invalid_color unless "#" and six hex digits (after trimming).
Result<Json> accentTokens(std::string_view color);
Json accentSwatches();

}  // namespace tarvel::settings
