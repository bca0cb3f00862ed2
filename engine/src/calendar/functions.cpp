/*
 * Offers feed expansion and lane layout to callers that speak JSON. registerCalendarFunctions adds
 * both handlers with their schemas, plus the limits as a constant. expandFeed takes the feed as
 * bytes and the range as ISO text, works in UTC milliseconds inside, and formats the times as ISO
 * again on the way out. lanes takes and returns plain JSON, with its times already in
 * milliseconds. Neither handler keeps state between calls.
 */
#include "../bridge/modules.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/calendar/calendar.hpp"
#include "tarvel/time/iso.hpp"

namespace tarvel::bridge::detail {
namespace {

// Text that does not parse as a time becomes an error naming the argument's path, which expandFeed
// returns as its own result before it touches the feed.
Result<std::int64_t> isoArg(const Reader& args, std::string_view field) {
  auto ms = time::parseIso(args.string(field));
  if (!ms) return Error{kBadArguments, args.pathOf(field) + " is not an ISO time"};
  return ms.value();
}

Result<Json> expandFeed(Bytes bytes, const Json& json) {
  Reader args(json);
  const auto start = isoArg(args, "rangeStart");
  if (!start) return start.error();
  const auto end = isoArg(args, "rangeEnd");
  if (!end) return end.error();
  // The qualifier is needed: inside this function the bare name would find the handler itself.
  // Errors from reading the feed are handed on unchanged.
  auto expansion = calendar::expandFeed(bytes, start.value(), end.value());
  if (!expansion) return expansion.error();
  // Starts as an explicit array, so that a range without events yields [] and not null.
  Json events = Json::array();
  for (const auto& e : expansion.value().events) {
    Json event = {{"key", e.key},
                  {"title", e.title},
                  {"startAt", time::formatIso(e.startMs).value()},
                  {"endAt", time::formatIso(e.endMs).value()},
                  {"allDay", e.allDay},
                  {"recurring", e.recurring}};
    // Empty texts are left out, in line with the schema, where location and description are
    // optional. The title is required there and is written even when empty.
    if (!e.location.empty()) event["location"] = e.location;
    if (!e.description.empty()) event["description"] = e.description;
    events.push_back(std::move(event));
  }
  return Json{{"events", std::move(events)}, {"truncated", expansion.value().truncated}};
}

Result<Json> lanes(const Json& json) {
  Reader args(json);
  const Json& list = args.array("events");
  std::vector<calendar::LaneInput> input;
  input.reserve(list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Reader e = args.element("events", list, i);
    // Times arrive as JSON numbers and may have a fraction, which the cast cuts off: 1500.9
    // becomes 1500.
    input.push_back({e.string("id"), static_cast<std::int64_t>(e.number("startMs")),
                     static_cast<std::int64_t>(e.number("endMs"))});
  }
  Json out = Json::array();
  for (const auto& l : calendar::layoutLanes(input)) {
    out.push_back({{"id", l.id}, {"lane", l.lane}, {"lanes", l.lanes}});
  }
  return out;
}

}  // namespace

void registerCalendarFunctions(Registry& r) {
  // Registered with addBytes because its handler takes the raw feed beside the JSON arguments,
  // while calendar.lanes takes JSON alone.
  r.addBytes(
      "calendar.expandFeed",
      {"the events of an iCal feed that overlap [rangeStart, rangeEnd), recurring ones expanded "
       "(RRULE, EXDATE, RDATE, RECURRENCE-ID) in their VTIMEZONE; all-day events from UTC "
       "midnight to UTC midnight; at most calendarLimits.maxOccurrences (truncated says so); "
       "errors too_large, not_ics, too_many_events",
       object({{"rangeStart", string()}, {"rangeEnd", string()}}),
       object({{"events", array(object({{"key", string()},
                                        {"title", string()},
                                        {"startAt", string()},
                                        {"endAt", string()},
                                        {"allDay", boolean()},
                                        {"recurring", boolean()},
                                        opt("location", string()),
                                        opt("description", string())})
                                    .named("FeedOccurrence"))},
               {"truncated", boolean()}})},
      expandFeed);
  r.add("calendar.lanes",
        {"side-by-side columns for one day's timed events: lane and the cluster's lane count, "
         "in the input's order",
         object({{"events", array(object({{"id", string()},
                                          {"startMs", number()},
                                          {"endMs", number()}}))}}),
         array(object({{"id", string()}, {"lane", integer()}, {"lanes", integer()}})
                   .named("EventLane"))},
        lanes);
  // The values are the constants that the expansion itself applies, so a caller can check a feed's
  // size beforehand or explain a truncated result without copying the numbers.
  r.addConstant("calendarLimits", "the ceilings of reading and expanding iCal feeds",
                object({{"maxFeedBytes", integer()},
                        {"maxOccurrences", integer()},
                        {"maxOccurrencesPerEvent", integer()}}),
                Json{{"maxFeedBytes", calendar::kMaxFeedBytes},
                     {"maxOccurrences", calendar::kMaxOccurrences},
                     {"maxOccurrencesPerEvent", calendar::kMaxOccurrencesPerEvent}});
}

}  // namespace tarvel::bridge::detail
