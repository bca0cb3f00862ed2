/*
 * Makes the query cache's rules callable with JSON arguments. registerCacheFunctions adds one
 * constant, built at registration, and two functions, each with a schema of its arguments and
 * result. The handlers read typed values through a Reader, call into tarvel::cache and wrap the
 * answer as JSON again. They keep no state between calls.
 */
#include "../bridge/modules.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/cache/query_cache.hpp"

namespace tarvel::bridge::detail {
namespace {

namespace c = tarvel::cache;

std::vector<std::string> strings(const Reader& args, std::string_view field) {
  const Json& list = args.array(field, true);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (!list[i].is_string()) {
      // One wrong entry fails the whole call instead of being skipped. The index is part of the
      // message, so a bad second entry is reported as "[1] must be a string" after the field's
      // path.
      throw ArgumentError(args.pathOf(field) + "[" + std::to_string(i) + "] must be a string");
    }
    out.push_back(list[i].get<std::string>());
  }
  return out;
}

// {queries: [{key, status}], excludeKinds?} -> {indexes}
Result<Json> select(const Json& json) {
  Reader args(json);
  const Json& list = args.array("queries");
  std::vector<c::CachedQuery> queries;
  queries.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    Reader q = args.element("queries", list, i).requireObject();
    // Each element is pushed, whatever its status, so that a position in the vector equals the
    // position in the caller's array. Skipping one here would shift the returned indexes.
    queries.push_back({q.array("key"), q.string("status")});
  }
  return Json{{"indexes", c::selectForDisk(queries, strings(args, "excludeKinds"))}};
}

// {record, now} -> bool
Result<Json> restorable(const Json& json) {
  Reader args(json);
  // The record goes through raw because c::restorable checks its shape itself and answers false
  // for a bad one. The current time is the caller's; no clock is read here.
  return Json(c::restorable(args.raw("record"), args.number("now")));
}

Json constants() {
  // These are the same constants that the checks use: a record must carry this version to be
  // restorable, and select stops at this maxEntries.
  return Json{{"version", c::kRecordVersion},
              {"maxAgeMs", c::kMaxAgeMs},
              {"maxEntries", c::kMaxEntries},
              {"saveDelayMs", c::kSaveDelayMs},
              {"database", c::kDatabase},
              {"databaseVersion", c::kDatabaseVersion},
              {"store", c::kStore},
              {"key", c::kRecordKey},
              {"persistedKinds", c::persistedKinds()}};
}

}  // namespace

void registerCacheFunctions(Registry& r) {
  r.addConstant("queryCache", "what of the query cache goes to disk, where and for how long",
                object({{"version", integer()},
                        {"maxAgeMs", integer()},
                        {"maxEntries", integer()},
                        {"saveDelayMs", integer()},
                        {"database", string()},
                        {"databaseVersion", integer()},
                        {"store", string()},
                        {"key", string()},
                        {"persistedKinds", array(string())}})
                    .named("QueryCacheConstants"),
                constants());
  r.add("queryCache.select",
        {"positions, in cache order, of the queries to write to disk (successful, of a persisted "
         "kind not excluded, at most maxEntries)",
         object({{"queries", array(object({{"key", array(any())},
                                           {"status", listed({"success", "error", "pending"})}}))},
                 opt("excludeKinds", array(string()))}),
         object({{"indexes", array(integer())}})},
        select);
  r.add("queryCache.restorable",
        {"a stored record of the current version, at most maxAgeMs old, with a list of entries",
         object({{"record", any()}, {"now", number()}}), boolean()},
        restorable);
}

}  // namespace tarvel::bridge::detail
