/*
 * Offers the search engine to callers that speak JSON. Registration ties each function name to a
 * description, an argument shape, a result shape and a handler. A handler reads its arguments
 * through a Reader, turns them into search types, calls the engine and builds the JSON answer.
 * Parsing, matching, snippets, highlighting and the panel work on what the call brings along. The
 * index functions share one index that lives as long as the process, and each takes indexLock
 * before touching it, so that adds, removals and queries run one after another.
 */
#include <mutex>

#include "../bridge/modules.hpp"
#include "../mail/codec.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/search/builder.hpp"
#include "tarvel/search/index.hpp"
#include "tarvel/search/match.hpp"
#include "tarvel/search/query.hpp"
#include "tarvel/search/rewrite.hpp"
#include "tarvel/text/utf.hpp"
#include "tarvel/time/iso.hpp"

namespace tarvel::bridge::detail {
namespace {

namespace s = tarvel::search;
namespace md = mail::detail;

// The interface's one index; calls come one at a time from its thread, natively from any.
std::mutex indexLock;
// Built on the first call and kept until the program ends. Use the reference only with indexLock
// held: C++ guards the construction of a static, not the calls made on it afterwards.
s::Index& sharedIndex() {
  static s::Index index;
  return index;
}

// Only the id is required. threadFields decides what a left-out field means: subject and snippet
// become empty, hasAttachments becomes false, while latestStatus and latestLabels stay unknown. A
// field added here has no effect until threadFields or lastMailId reads it.
Shape threadShape() {
  return object({{"id", md::threadIdShape()},
                 opt("accountId", string()),
                 opt("subject", string()),
                 opt("mailIds", array(md::messageIdShape())),
                 opt("participants", array(md::participantShape())),
                 opt("hasAttachments", boolean()),
                 opt("lastActiveAt", string()),
                 opt("latestStatus", string()),
                 opt("latestLabels", array(string())),
                 opt("latestSnippet", string())})
      .named("SearchThread");
}

// Serves both as an item's `latest` and as an entry of search.indexAdd. The id matters only to the
// second, which stores the message under it; latestMessage does not read it.
Shape messageShape() {
  return object({{"id", md::messageIdShape()},
                 opt("to", array(md::participantShape())),
                 opt("labels", array(string())),
                 opt("bodyText", string()),
                 opt("status", string())})
      .named("SearchMessage");
}

// With `latest` left out, the thread is judged by its own latestStatus, latestLabels and
// latestSnippet.
Shape itemsShape() {
  return array(object({{"thread", threadShape()}, opt("latest", messageShape().orNull())}));
}

// The sources are the strings s::snippet gives, in the order it tries them. The result of
// search.indexQuery repeats the list, so a new source has to be added in both places.
Shape snippetShape() {
  return object({{"snippet", string()}, {"source", listed({"subject", "from", "body"})}})
      .named("SearchSnippet");
}

Shape refineShape() {
  return object({opt("unread", boolean()), opt("attachment", boolean()), opt("recent", boolean()),
                 opt("personal", boolean())})
      .named("SearchRefine");
}

// Keeps the given order. A person without a name gets an empty one, which the matcher and the
// snippets take as having only an address.
std::vector<s::Person> people(const Reader& r, std::string_view field) {
  std::vector<s::Person> out;
  const Json& list = r.array(field, true);
  for (std::size_t i = 0; i < list.size(); ++i) {
    Reader p = r.element(field, list, i);
    out.push_back({p.string("email"), p.optString("name").value_or("")});
  }
  return out;
}

// A missing field and an empty list both come back as an empty vector. Where the difference
// counts, as for latestLabels, the caller has to ask r.has first.
std::vector<std::string> strings(const Reader& r, std::string_view field) {
  return r.has(field) ? md::decodeStrings(r, field) : std::vector<std::string>{};
}

s::ThreadFields threadFields(const Reader& r) {
  s::ThreadFields t;
  t.id = r.string("id");
  t.accountId = r.optString("accountId").value_or("");
  t.subject = r.optString("subject").value_or("");
  t.participants = people(r, "participants");
  t.hasAttachments = r.optBoolean("hasAttachments").value_or(false);
  if (auto at = r.optString("lastActiveAt")) {
    // A time that does not parse leaves lastActiveMs at its default, as a missing one does,
    // instead of failing the call.
    if (auto ms = time::parseIso(*at)) t.lastActiveMs = ms.value();
  }
  t.latestStatus = r.optString("latestStatus");
  // Set only when the field is there. Unknown labels leave a label condition undecided, which
  // passes; an empty list says the thread has none, and the condition fails.
  if (r.has("latestLabels")) t.latestLabels = strings(r, "latestLabels");
  t.latestSnippet = r.optString("latestSnippet").value_or("");
  return t;
}

// An empty status counts as not given, and prepare then falls back on the thread's latestStatus.
// Labels have no such fallback: left out, they count as none.
s::LatestMessage latestMessage(const Reader& r) {
  return {people(r, "to"), strings(r, "labels"), r.optString("bodyText").value_or(""),
          r.optString("status").value_or("")};
}

// The last entry names the message the thread is matched with. Without mailIds the result is
// empty, and the index then links the thread to no message.
std::string lastMailId(const Reader& r) {
  const auto ids = strings(r, "mailIds");
  return ids.empty() ? std::string() : ids.back();
}

// Without `refine` the result is a default Refine. Inside it, a flag left out reads as false and
// so filters nothing.
s::Refine refineOf(const Reader& args) {
  s::Refine f;
  if (!args.has("refine")) return f;
  Reader r = args.object("refine");
  f.unread = r.optBoolean("unread").value_or(false);
  f.attachment = r.optBoolean("attachment").value_or(false);
  f.recent = r.optBoolean("recent").value_or(false);
  f.personal = r.optBoolean("personal").value_or(false);
  return f;
}

// No snippet becomes null rather than being dropped, so that the answer keeps one entry per item.
Json snippetJson(const std::optional<s::Snippet>& snip) {
  if (!snip) return nullptr;
  return {{"snippet", snip->text}, {"source", snip->source}};
}

// Each item's thread with its latest message, read once.
template <class F>
Json eachItem(const Reader& args, F&& f) {
  Json out = Json::array();
  const Json& items = args.array("items");
  for (std::size_t i = 0; i < items.size(); ++i) {
    Reader item = args.element("items", items, i);
    const auto thread = threadFields(item.object("thread"));
    // Lives for one turn of the loop. f gets a pointer to it, or null without a latest message,
    // and may use it during the call but not keep it. Results are pushed in item order, so entry k
    // answers item k.
    std::optional<s::LatestMessage> latest;
    if (item.has("latest")) latest = latestMessage(item.object("latest"));
    out.push_back(f(thread, latest ? &*latest : nullptr));
  }
  return out;
}

Result<Json> parse(const Json& json) {
  const auto q = s::parse(Reader(json).string("query"));
  // A list of alternatives, each a list of conditions that must hold together: [[a, b], [c]] reads
  // as (a and b) or c, just as s::matches evaluates it.
  Json groups = Json::array();
  for (const auto& g : q.groups) {
    Json group = Json::array();
    for (const auto& c : g) {
      group.push_back({{"field", s::fieldName(c.field)}, {"value", c.value}, {"not", c.negated}});
    }
    groups.push_back(std::move(group));
  }
  return Json{{"text", q.text},     {"from", q.from},     {"to", q.to},
              {"label", q.label},   {"hasAttachment", q.hasAttachment},
              {"isRaw", q.isRaw},   {"groups", groups}};
}

Result<Json> matches(const Json& json) {
  Reader args(json);
  // Parsed once for the whole call; only prepare and the match itself run per item. The time comes
  // in as an argument, so before, after and age conditions use the same moment for each item.
  const auto q = s::parse(args.string("query"));
  const auto now = args.integer("now");
  return eachItem(args, [&](const s::ThreadFields& t, const s::LatestMessage* latest) {
    return Json(s::matches(s::prepare(t, latest), q, now));
  });
}

Result<Json> snippets(const Json& json) {
  Reader args(json);
  const auto terms = strings(args, "terms");
  return eachItem(args, [&](const s::ThreadFields& t, const s::LatestMessage* latest) {
    return snippetJson(s::snippet(t, latest, terms));
  });
}

Result<Json> highlight(const Json& json) {
  Reader args(json);
  std::vector<std::string> terms;
  // The search runs over lower-cased text, so "Mail" has to become "mail" here or it would not be
  // found.
  for (const auto& term : strings(args, "terms")) terms.push_back(text::toLower(term));
  Json out = Json::array();
  for (const auto& t : strings(args, "texts")) {
    // A text without a match still gets its empty list, so that list k belongs to text k.
    Json ranges = Json::array();
    for (const auto& [a, b] : s::highlights(t, terms)) ranges.push_back({a, b});
    out.push_back(std::move(ranges));
  }
  return out;
}

Result<Json> filterQuery(const Json& json) {
  Reader args(json);
  std::vector<s::FilterCondition> conditions;
  const Json& list = args.array("conditions");
  for (std::size_t i = 0; i < list.size(); ++i) {
    Reader c = args.element("conditions", list, i);
    conditions.push_back({c.string("field"), c.string("value"), c.boolean("not")});
  }
  // Anything but "OR" joins with AND; the registered shape lists just these two.
  return Json(s::filterQuery(conditions, args.string("operator") == "OR"));
}

// Does not use the shared index, so it takes no lock. A provider or connectionId left out arrives
// as an empty string.
Result<Json> panel(const Json& json) {
  Reader args(json);
  return s::panel({args.string("text"), refineOf(args), strings(args, "recent"),
                   args.optString("provider").value_or(""),
                   args.optString("connectionId").value_or("")});
}

Json statsJson(const s::IndexStats& st) {
  return {{"threads", st.threads}, {"messages", st.messages}, {"words", st.words},
          {"bytes", st.bytes}};
}

Result<Json> indexAdd(const Json& json) {
  Reader args(json);
  // Held over the whole batch, so that a query from another thread sees the index before or after
  // this call, not half of it.
  std::lock_guard lock(indexLock);
  auto& index = sharedIndex();
  // Messages first, so that threads added in the same call find their latest message.
  const Json& messages = args.array("messages", true);
  for (std::size_t i = 0; i < messages.size(); ++i) {
    Reader m = args.element("messages", messages, i);
    // A known id is replaced. When the message is linked to an indexed thread as its latest, that
    // thread is indexed again at once, so an updated message needs no new thread entry.
    index.addMessage(m.string("id"), latestMessage(m));
  }
  const Json& threads = args.array("threads", true);
  for (std::size_t i = 0; i < threads.size(); ++i) {
    Reader t = args.element("threads", threads, i);
    index.addThread(threadFields(t), lastMailId(t));
  }
  return statsJson(index.stats());
}

// Ids the index does not hold are passed over. Removing a message leaves its thread in place,
// matched from then on by the thread's own snippet, labels and status.
Result<Json> indexRemove(const Json& json) {
  Reader args(json);
  std::lock_guard lock(indexLock);
  auto& index = sharedIndex();
  for (const auto& id : strings(args, "threadIds")) index.removeThread(id);
  for (const auto& id : strings(args, "messageIds")) index.removeMessage(id);
  return statsJson(index.stats());
}

Result<Json> indexQuery(const Json& json) {
  Reader args(json);
  s::IndexQuery q;
  q.query = s::parse(args.string("query"));
  q.now = args.integer("now");
  q.refine = refineOf(args);
  q.accountIds = strings(args, "accountIds");
  // Clamped before the cast, because -1 as std::size_t would be the largest limit there is. Zero
  // returns no hits but still the total. Without `limit` the default of IndexQuery stays.
  if (args.has("limit")) q.limit = static_cast<std::size_t>(std::max<std::int64_t>(0, args.integer("limit")));
  // Taken after the arguments are read, so that parsing does not hold up other threads.
  std::lock_guard lock(indexLock);
  const auto answer = sharedIndex().query(q);
  Json hits = Json::array();
  for (const auto& h : answer.hits) {
    Json hit{{"id", h.id}};
    // Both fields go in together or not at all. They are absent, for example, when the query
    // yields no terms to look for.
    if (h.snippet) {
      hit["snippet"] = h.snippet->text;
      hit["source"] = h.snippet->source;
    }
    hits.push_back(std::move(hit));
  }
  // The terms are computed from the same parsed query that Index::query built the snippets from,
  // so a caller can mark them in the hits.
  return Json{{"total", answer.total}, {"terms", s::termsOf(q.query)}, {"hits", hits}};
}

}  // namespace

// Shapes and handlers have to change together: the handler's Reader calls name the fields of the
// argument shape, and the JSON it builds has the fields of the result shape.
void registerSearchFunctions(Registry& r) {
  const Shape texts = array(string());
  const Shape stats = object({{"threads", integer()}, {"messages", integer()}, {"words", integer()},
                              {"bytes", integer()}})
                          .named("SearchIndexStats");
  // search.parse puts the names from s::fieldName into `field`, so a new search field needs its
  // name in this list too.
  const Shape field = listed({"text", "from", "to", "label", "subject", "body", "has", "is",
                              "before", "after", "age", "ai"});
  r.add("search.parse",
        {"the query's alternatives of conditions, and the summary: free text, from/to/label "
         "values, has:attachment, isRaw when no key:value token was found",
         object({{"query", string()}}),
         object({{"text", string()},
                 {"from", texts},
                 {"to", texts},
                 {"label", texts},
                 {"hasAttachment", boolean()},
                 {"isRaw", boolean()},
                 {"groups", array(array(object(
                                {{"field", field}, {"value", string()}, {"not", boolean()}})))}})
            .named("ParsedQuery")},
        parse);
  r.add("search.terms",
        {"the distinct kept free words of 2 or more characters, lower case, in order",
         object({{"query", string()}}), texts},
        [](const Json& json) -> Result<Json> { return Json(s::terms(Reader(json).string("query"))); });
  r.add("search.matches",
        {"per item, whether the thread (with its latest message when given) holds the query",
         object({{"query", string()}, {"now", integer()}, {"items", itemsShape()}}),
         array(boolean())},
        matches);
  r.add("search.snippets",
        {"per item, where a term shows (subject, participants, or around it in the body); null "
         "for none",
         object({{"terms", texts}, {"items", itemsShape()}}), array(snippetShape().orNull())},
        snippets);
  r.add("search.highlight",
        {"per text, every occurrence of any term in any letter case as [start, end) in UTF-16 "
         "units, merged",
         object({{"texts", texts}, {"terms", texts}}), array(array(array(integer())))},
        highlight);
  r.add("search.translate",
        {"the Dutch phrases of a typed search as query tokens, in rule order, then the rest",
         object({{"text", string()}}), object({{"query", string()}, {"found", boolean()}})},
        [](const Json& json) -> Result<Json> {
          const auto t = s::translate(Reader(json).string("text"));
          return Json{{"query", t.query}, {"found", t.found}};
        });
  r.add("search.filterQuery",
        {"the filter builder's query: blank values skipped, values with a blank quoted, NOT in "
         "front of negated ones, joined by AND or OR",
         object({{"conditions",
                  array(object({{"field", string()}, {"value", string()}, {"not", boolean()}}))},
                 {"operator", listed({"AND", "OR"})}}),
         string()},
        filterQuery);
  r.add("search.recentLoad",
        {"the stored recent searches of any shape: non-blank strings, at most 10",
         object({opt("stored", any())}), texts},
        [](const Json& json) -> Result<Json> { return Json(s::recentLoad(Reader(json).raw("stored"))); });
  // Nothing is kept between calls: the caller passes its current list and gets the new one back.
  r.add("search.recentAdd",
        {"the trimmed text in front (moved when known), at most 10; under 2 characters: unchanged",
         object({{"recent", texts}, {"text", string()}}), texts},
        [](const Json& json) -> Result<Json> {
          Reader args(json);
          return Json(s::recentAdd(strings(args, "recent"), args.string("text")));
        });
  r.add("search.panel",
        {"what the refine bar and the empty state offer for this search",
         object({{"text", string()},
                 opt("refine", refineShape()),
                 opt("recent", texts),
                 opt("provider", string()),
                 opt("connectionId", string())}),
         object({{"refineBar", boolean()},
                 {"refineReset", boolean()},
                 {"providerName", listed({"Gmail", "Outlook"})},
                 {"deepSearch", boolean()},
                 {"backfill", boolean()},
                 {"emptyHint", listed({"refine", "cache"})},
                 {"emptyResetRefine", boolean()},
                 {"recentChips", texts}})
             .named("SearchPanel")},
        panel);
  r.add("search.indexAdd",
        {"adds or replaces threads and messages in the search index (a thread is matched with "
         "the message named last in its mailIds)",
         object({opt("threads", array(threadShape())), opt("messages", array(messageShape()))}),
         stats},
        indexAdd);
  r.add("search.indexRemove",
        {"removes threads and messages from the search index by id",
         object({opt("threadIds", texts), opt("messageIds", texts)}), stats},
        indexRemove);
  r.add("search.indexClear", {"empties the search index", object(), stats},
        [](const Json&) -> Result<Json> {
          // Held over both calls, so that the numbers are those of the emptied index and not of
          // what another thread adds in between.
          std::lock_guard lock(indexLock);
          sharedIndex().clear();
          return statsJson(sharedIndex().stats());
        });
  r.add("search.indexStats", {"what the search index holds and about how many bytes", object(), stats},
        [](const Json&) -> Result<Json> {
          std::lock_guard lock(indexLock);
          return statsJson(sharedIndex().stats());
        });
  r.add("search.indexQuery",
        {"the indexed threads that hold the query and the refine flags (of the given accounts): "
         "the total, the terms, and the newest `limit` (200) with their snippets",
         object({{"query", string()},
                 {"now", integer()},
                 opt("refine", refineShape()),
                 opt("accountIds", texts),
                 opt("limit", integer())}),
         object({{"total", integer()},
                 {"terms", texts},
                 {"hits", array(object({{"id", md::threadIdShape()},
                                        opt("snippet", string()),
                                        opt("source", listed({"subject", "from", "body"}))}))}})
             .named("SearchAnswer")},
        indexQuery);
}

}  // namespace tarvel::bridge::detail
