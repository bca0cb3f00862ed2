// The contacts the recipient autocomplete ranks: recording uses and the stored record's migration.
#include "tarvel/contacts/contacts.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using nlohmann::json;
namespace contacts = tarvel::contacts;

// The stored object is keyed by the trimmed, lower-cased address, so differently written forms of
// one address share an entry.
TEST(Contacts, RecordingCountsEachAddressOnceLowerCasedAndAGivenNameWins) {
  json known = {
      {"anna@x.nl", {{"email", "anna@x.nl"}, {"name", "Anna"}, {"count", 2}, {"lastUsedAt", 5}}}};
  known = contacts::record(known,
                           json::array({{{"email", " Anna@X.nl "}},
                                        {{"email", "bob@y.nl"}, {"name", "Bob"}},
                                        {{"email", "geen-adres"}, {"name", "X"}}}),
                           100);
  // "geen-adres" has no @ and adds no entry, leaving Anna and Bob. The size is checked before the
  // lookups because operator[] on a non-const json object inserts a missing key.
  EXPECT_EQ(known.size(), 2U);
  EXPECT_EQ(known["anna@x.nl"]["count"], 3);
  EXPECT_EQ(known["anna@x.nl"]["name"], "Anna");
  EXPECT_EQ(known["anna@x.nl"]["lastUsedAt"], 100);
  EXPECT_EQ(known["bob@y.nl"]["count"], 1);
  // A name in the new use replaces the stored one, while the nameless use above left "Anna" in
  // place.
  known = contacts::record(known,
                           json::array({{{"email", "anna@x.nl"}, {"name", "Anna de Vries"}}}), 200);
  EXPECT_EQ(known["anna@x.nl"]["name"], "Anna de Vries");
}

TEST(Contacts, MigrationDropsTheDemoPeopleFromVersionOneAndMalformedEntries) {
  const json stored = {
      {"contacts",
       {{"sanne@northstar.example", {{"email", "sanne@northstar.example"}, {"count", 4}}},
        {"Kees@Werk.nl", {{"email", "Kees@Werk.nl"}, {"count", 1}, {"lastUsedAt", 9}}},
        {"kapot", 3}}},
      {"backfilledAccounts", {{"acc-1", true}, {"acc-2", "ja"}}}};
  const json v1 = contacts::migrate(stored, 1);
  // From version 1 the northstar.example address goes, and so does "kapot", whose value is a
  // number instead of an object. Only Kees remains, under a lower-cased key.
  EXPECT_EQ(v1["contacts"].size(), 1U);
  EXPECT_EQ(v1["contacts"]["kees@werk.nl"]["count"], 1);
  // A backfill flag survives only as a real true, so "ja" is dropped.
  EXPECT_EQ(v1["backfilledAccounts"], (json{{"acc-1", true}}));
  // The same address stays when the record is already at version 2: the demo clean-up depends on
  // the version passed in.
  EXPECT_TRUE(contacts::migrate(stored, 2)["contacts"].contains("sanne@northstar.example"));
  // Input that is no object gives both empty maps, not an error.
  EXPECT_EQ(contacts::migrate("kapot", 1),
            (json{{"contacts", json::object()}, {"backfilledAccounts", json::object()}}));
}

TEST(Contacts, MailReceivedAddsPeopleUnusedAndOnlyFillsMissingNames) {
  json known = {
      {"anna@x.nl", {{"email", "anna@x.nl"}, {"name", "Anna"}, {"count", 2}, {"lastUsedAt", 5}}},
      {"kees@x.nl", {{"email", "kees@x.nl"}, {"count", 1}, {"lastUsedAt", 5}}}};
  // The last argument marks the addresses as received, not used: Anna keeps her count of 2, her
  // lastUsedAt of 5 and her name.
  known = contacts::record(known,
                           json::array({{{"email", "anna@x.nl"}, {"name", "A. Jansen"}},
                                        {{"email", "kees@x.nl"}, {"name", "Kees"}},
                                        {{"email", "nieuw@x.nl"}}}),
                           100, true);
  EXPECT_EQ(known["anna@x.nl"],
            (json{{"email", "anna@x.nl"}, {"name", "Anna"}, {"count", 2}, {"lastUsedAt", 5}}));
  EXPECT_EQ(known["kees@x.nl"]["name"], "Kees");
  EXPECT_EQ(known["kees@x.nl"]["count"], 1);
  // A new address starts at count 0 yet gets the time of the call, 100, as lastUsedAt.
  EXPECT_EQ(known["nieuw@x.nl"]["count"], 0);
  EXPECT_EQ(known["nieuw@x.nl"]["lastUsedAt"], 100);
}
