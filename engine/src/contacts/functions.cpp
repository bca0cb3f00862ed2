/*
 * Exposes the contacts code to callers of the bridge by adding two functions and one constant to
 * the registry. The lambdas read their arguments through Reader and leave the work to
 * contacts::record() and contacts::migrate(). The contacts come in as an argument and go out as
 * the result, so nothing is kept here between calls.
 */
#include "../bridge/modules.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/contacts/contacts.hpp"

namespace tarvel::bridge::detail {
namespace {

Shape knownShape() {
  return object({{"email", string()},
                 opt("name", string()),
                 {"count", number()},
                 {"lastUsedAt", number()}})
      .named("StoredContact");
}

}  // namespace

void registerContactFunctions(Registry& r) {
  r.add("contacts.record",
        {"the contacts with one more use of each given address that holds \"@\" (trimmed, lower "
         "case); a given name wins, lastUsedAt becomes now; `heard` (mail received) adds new "
         "addresses unused and only fills missing names",
         object({{"contacts", record(knownShape())},
                 {"people", array(object({{"email", string()}, opt("name", string())}))},
                 {"now", number()},
                 opt("heard", boolean())}),
         record(knownShape())},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          // Without `heard` the people count as written to, so their use counts go up.
          return contacts::record(args.raw("contacts"), args.raw("people"), args.number("now"),
                                  args.optBoolean("heard").value_or(false));
        });
  r.add("contacts.migrate",
        {"a stored contacts record of any version as the current one (version 1 loses the demo "
         "mailbox's people)",
         object({{"state", any()}, {"version", integer()}}),
         object({{"contacts", record(knownShape())}, {"backfilledAccounts", record(boolean())}})
             .named("ContactsState")},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          return contacts::migrate(args.raw("state"), static_cast<int>(args.integer("version")));
        });
  // Tells callers the storage key and the current version; the version passed to contacts.migrate
  // is the one the state was saved with.
  r.addConstant("contactsStore", "where the contacts record is stored and its version",
                object({{"key", string()}, {"version", integer()}}),
                Json{{"key", "tarvel-contacts"}, {"version", contacts::kStoreVersion}});
}

}  // namespace tarvel::bridge::detail
