#pragma once
// The people the user writes to and hears from, as the recipient autocomplete ranks them: a map
// from lower-cased address to {email, name, count, lastUsedAt}.

#include <nlohmann/json.hpp>

namespace tarvel::contacts {

inline constexpr int kStoreVersion = 2;

// `known` with one more use of every given person whose address contains "@" (trimmed and
// lower-cased): a given name wins over the kept one, lastUsedAt becomes `now`. People the user
// only heard from (`heard`) are added unused when new and only lend a missing name otherwise, so
// reading mail never outranks writing to someone.
nlohmann::json record(const nlohmann::json& known, const nlohmann::json& people, double now,
                      bool heard = false);

// A stored record of any version as the current one: malformed entries dropped; from version 1
// the demo mailbox's people are removed.
nlohmann::json migrate(const nlohmann::json& state, int version);

}  // namespace tarvel::contacts
