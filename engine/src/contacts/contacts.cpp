/*
 * Keeps an address book for autocomplete as one JSON object keyed by e-mail address: record()
 * folds a batch of people into it, and migrate() turns stored state into the current form. Both
 * work on copies and return a new value, which the caller has to store. Addresses go through
 * keyOf() first, so spelling variants of one address meet under one key, and the stored entries
 * they work on go through cleanEntry().
 */
#include "tarvel/contacts/contacts.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>

#include "tarvel/text/utf.hpp"

namespace tarvel::contacts {
namespace {

using json = nlohmann::json;

// Earlier versions seeded the autocomplete with the people of the demo mailbox.
constexpr std::array<std::string_view, 6> kDemoPeople = {
    "sanne@northstar.example", "lisa@noordwind.example", "joris@noordwind.example",
    "pieter@netwerk.example",  "femke@mail.example",     "daan@kapitaal.example",
};

std::string keyOf(std::string_view email) { return text::toLower(text::trim(email)); }

// A missing, non-numeric or negative field counts as 0, so record() can add to a count without
// checking it.
double numberOr(const json& entry, const char* field) {
  const auto it = entry.find(field);
  return it != entry.end() && it->is_number() && *it >= 0 ? it->get<double>() : 0;
}

// One stored entry in its current form, or null when it cannot be one.
json cleanEntry(const std::string& key, const json& entry) {
  if (!entry.is_object()) return nullptr;
  const auto email = entry.find("email");
  // The entry's own email wins over the key it was stored under; the key is the fallback for
  // entries without one.
  const std::string address =
      email != entry.end() && email->is_string() ? keyOf(email->get<std::string>()) : key;
  if (address.find('@') == std::string::npos) return nullptr;
  json out{{"email", address},
           {"count", numberOr(entry, "count")},
           {"lastUsedAt", numberOr(entry, "lastUsedAt")}};
  const auto name = entry.find("name");
  if (name != entry.end() && name->is_string() && !text::trim(name->get<std::string>()).empty()) {
    out["name"] = std::string(text::trim(name->get<std::string>()));
  }
  return out;
}

}  // namespace

json record(const json& known, const json& people, double now, bool heard) {
  json out = known.is_object() ? known : json::object();
  if (!people.is_array()) return out;
  for (const auto& person : people) {
    if (!person.is_object() || !person.contains("email") || !person["email"].is_string()) continue;
    const std::string key = keyOf(person["email"].get<std::string>());
    if (key.find('@') == std::string::npos) continue;
    // A damaged entry under this key comes back as null and is started afresh below. The result is
    // written to out[key] within the loop, so an address that appears twice in one sent batch
    // counts twice.
    json entry = out.contains(key) ? cleanEntry(key, out[key]) : json(nullptr);
    const bool known = !entry.is_null();
    if (!known) entry = {{"email", key}, {"count", 0}, {"lastUsedAt", heard ? now : 0}};
    if (!heard) {
      // A new address goes from 0 to 1 here; with `heard` it stays at 0.
      entry["count"] = entry["count"].get<double>() + 1;
      entry["lastUsedAt"] = now;
    }
    const auto name = person.find("name");
    if (name != person.end() && name->is_string() &&
        !text::trim(name->get<std::string>()).empty() && (!heard || !entry.contains("name"))) {
      entry["name"] = std::string(text::trim(name->get<std::string>()));
    }
    out[key] = std::move(entry);
  }
  return out;
}

json migrate(const json& state, int version) {
  const json s = state.is_object() ? state : json::object();
  json contacts = json::object();
  // Kept in named values: a range over a temporary's items() would outlive it.
  const json value = s.value("contacts", json::object());
  const json stored = value.is_object() ? value : json::object();
  for (const auto& [key, entry] : stored.items()) {
    json clean = cleanEntry(keyOf(key), entry);
    if (clean.is_null()) continue;
    const std::string email = clean["email"].get<std::string>();
    if (version < 2 &&
        std::find(kDemoPeople.begin(), kDemoPeople.end(), email) != kDemoPeople.end()) {
      continue;
    }
    // If two stored keys come down to the same address, the later one replaces the earlier; their
    // counts are not added up.
    contacts[email] = std::move(clean);
  }
  json backfilled = json::object();
  const json flags = s.value("backfilledAccounts", json::object());
  const json marks = flags.is_object() ? flags : json::object();
  for (const auto& [account, flag] : marks.items()) {
    // The flag must be the boolean true; a 1 or the string "true" is dropped.
    if (flag == true) backfilled[account] = true;
  }
  return {{"contacts", std::move(contacts)}, {"backfilledAccounts", std::move(backfilled)}};
}

}  // namespace tarvel::contacts
