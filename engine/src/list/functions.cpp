#include "../accounts/codec.hpp"
#include "../bridge/modules.hpp"
#include "../mail/codec.hpp"
#include "../reminders/codec.hpp"
#include "codec.hpp"
#include "tarvel/bridge/args.hpp"
#include "tarvel/list/counts.hpp"
#include "tarvel/list/times.hpp"
#include "tarvel/mail/folders.hpp"
#include "tarvel/mail/mailbox.hpp"
#include "tarvel/text/utf.hpp"
#include "tarvel/time/iso.hpp"

namespace tarvel::bridge::detail {
namespace {

namespace ld = list::detail;
namespace md = mail::detail;
namespace ad = accounts::detail;

constexpr const char* kListNames[] = {"archive", "sent", "trash", "spam",
                                      "drafts",  "hits", "loaded"};

Shape threads() { return array(ld::listThreadShape()); }
Shape ids() { return array(md::threadIdShape()); }
Shape reminderList() { return array(reminders::detail::reminderShape()); }

const Json& field(const Json& o, const char* name) {
  static const Json kNull;
  auto it = o.find(name);
  return it == o.end() ? kNull : *it;
}

bool flag(const Json& o, const char* name, bool fallback = false) {
  const Json& v = field(o, name);
  return v.is_boolean() ? v.get<bool>() : fallback;
}

list::BuildInput decodeBuild(const Json& json) {
  Reader args(json);
  list::BuildInput in;
  in.view = args.string("view");
  in.searchActive = flag(json, "searchActive");
  const Json& latest = field(json, "latest");
  const Json& lists = field(json, "lists");
  if (field(lists, "main").is_array()) {
    in.lists.main = ld::decodeThreads(field(lists, "main"), latest);
  }
  std::vector<list::ListThread>* targets[] = {&in.lists.archive, &in.lists.sent,   &in.lists.trash,
                                              &in.lists.spam,    &in.lists.drafts, &in.lists.hits,
                                              &in.lists.loaded};
  for (std::size_t i = 0; i < std::size(kListNames); ++i) {
    *targets[i] = ld::decodeThreads(field(lists, kListNames[i]), latest);
  }
  in.reminders = ld::decodeReminders(field(json, "reminders"));
  in.pinned = ld::decodeIdSet(field(json, "pinnedThreadIds"));
  in.accounts = ad::decodeAccounts(args, "accounts");
  in.activeAccountId = args.string("activeAccountId");
  in.hideRead = flag(json, "hideRead");
  in.bundleNewsletters = flag(json, "bundleNewsletters");
  const Json& refine = field(json, "refine");
  in.refine = {flag(refine, "unread"), flag(refine, "attachment"), flag(refine, "recent"),
               flag(refine, "personal")};
  const Json& search = field(json, "search");
  in.search.matched = ld::decodeIdSet(field(search, "matchedIds"));
  in.search.snippets = ld::decodeIdSet(field(search, "snippetIds"));
  for (const auto& term : field(search, "terms")) {
    if (term.is_string()) in.search.terms.push_back(text::toLower(term.get<std::string>()));
  }
  in.storedReminderScope = args.optString("reminderMailboxScope");
  in.waitingSortByUrgency = flag(json, "waitingSortByUrgency", true);
  in.loadingTargets = ld::decodeIdSet(field(json, "loadingTargetIds"));
  in.now = static_cast<std::int64_t>(args.number("now"));
  return in;
}

Result<Json> sources(const Json& json) {
  Reader args(json);
  const auto s = list::sources(args.string("view"), args.optString("activeLabel").value_or(""),
                               args.optString("searchText").value_or(""),
                               args.optString("browseFolder").value_or(mail::kDefaultBrowseFolder),
                               !args.optString("subfolderId").value_or("").empty(),
                               args.boolean("providerSearches"));
  return Json{{"query", s.query},
              {"searchActive", s.searchActive},
              {"serviceSearch", s.serviceSearch},
              {"mainFolder", s.mainFolder},
              {"mainSpansLinked", s.mainSpansLinked},
              {"restrictToSubfolder", s.restrictToSubfolder},
              {"extras", s.extras}};
}

Result<Json> build(const Json& json) {
  const auto out = list::build(decodeBuild(json));
  Json groups = Json::array();
  for (const auto& g : out.groups) groups.push_back(ld::encodeGroup(g));
  return Json{{"ids", out.ids},
              {"bundle", out.bundle},
              {"prefiltered", out.prefiltered},
              {"groups", std::move(groups)},
              {"missingTargets", out.missingTargets},
              {"pending", out.pending},
              {"reminderScope", out.reminderScope}};
}

Result<Json> rows(const Json& json) {
  Reader args(json);
  list::RowContext c;
  c.view = list::viewOf(args.string("view"));
  c.now = static_cast<std::int64_t>(args.number("now"));
  c.accounts = ad::decodeAccounts(args, "accounts");
  c.self = args.optString("self").value_or("");
  c.pgpEncryption = flag(json, "pgpEncryption");
  c.searching = flag(json, "searching");
  for (const auto& term : field(json, "highlightTerms")) {
    if (term.is_string()) c.highlightTerms.push_back(text::toLower(term.get<std::string>()));
  }
  if (args.has("waitingWarnDays")) c.waitingWarnDays = args.integer("waitingWarnDays");
  if (args.has("waitingUrgentDays")) c.waitingUrgentDays = args.integer("waitingUrgentDays");
  const auto all = ld::decodeReminders(field(json, "reminders"));
  const auto index = list::indexByThread(all);
  static const std::vector<const list::Reminder*> kNone;
  Json out = Json::array();
  for (const auto& row : args.array("rows")) {
    const auto in = ld::decodeRow(row);
    auto it = index.find(in.thread.id);
    out.push_back(ld::encodeRow(list::row(in, it == index.end() ? kNone : it->second, c)));
  }
  return out;
}

std::size_t inScope(const Json& list, const list::BuildInput& in) {
  std::size_t n = 0;
  for (const auto& t : ld::decodeThreads(list, nullptr)) {
    if (mail::inActiveMailboxScope(mail::ThreadId(t.id), t.accountId, in.activeAccountId,
                                   in.accounts)) {
      ++n;
    }
  }
  return n;
}

Result<Json> counts(const Json& json) {
  list::BuildInput in = decodeBuild(json);
  const auto inbox = list::inboxCounts(in);
  // The label counts read the inbox base set: every thread of the list in the active mailbox.
  std::vector<std::vector<std::string>> labelSets;
  if (in.lists.main) {
    for (const auto& t : *in.lists.main) {
      if (t.labels && mail::inActiveMailboxScope(mail::ThreadId(t.id), t.accountId,
                                                 in.activeAccountId, in.accounts)) {
        labelSets.push_back(*t.labels);
      }
    }
  }
  Json tree = Json::array();
  for (const auto& node : list::labelTree(md::decodeStrings(Reader(json), "labels"), labelSets)) {
    tree.push_back(ld::encodeLabelNode(node));
  }
  std::unordered_set<std::string> known;
  std::unordered_set<std::string> present;
  for (const auto& t : ld::decodeThreads(field(json, "knownThreads"), nullptr)) {
    present.insert(t.id);
    if (mail::inLinkedMailboxScope(mail::ThreadId(t.id), t.accountId, in.accounts)) {
      known.insert(t.id);
    }
  }
  Json missing = Json::array();
  std::unordered_set<std::string> asked;
  for (const auto& r : in.reminders) {
    if (r.targetType != "thread" || !(list::isMine(r) || list::isWaiting(r))) continue;
    if (!present.contains(r.targetId) && asked.insert(r.targetId).second) {
      missing.push_back(r.targetId);
    }
  }
  return Json{{"inbox", inbox.unread},
              {"vip", inbox.vip},
              {"drafts", inScope(field(json, "drafts"), in)},
              {"spam", inScope(field(json, "spam"), in)},
              {"mine", ld::encodeBadge(list::reminderBadge(in.reminders, known, false))},
              {"waiting", ld::encodeBadge(list::reminderBadge(in.reminders, known, true))},
              {"labels", std::move(tree)},
              {"missingTargets", std::move(missing)}};
}

Result<Json> relativeTimes(const Json& json) {
  Reader args(json);
  const auto now = static_cast<std::int64_t>(args.number("now"));
  Json out = Json::array();
  for (const auto& t : md::decodeStrings(args, "times")) {
    auto ms = time::parseIso(t);
    out.push_back(ms ? list::relativeTime(ms.value(), now) : std::string());
  }
  return out;
}

Result<Json> bulkNotice(const Json& json) {
  Reader args(json);
  list::BulkResult r;
  r.action = args.string("action");
  r.ok = args.integer("ok");
  r.failed = args.integer("failed");
  if (args.has("unsubscribed")) r.unsubscribed = args.integer("unsubscribed");
  if (args.has("unsubscribeFailed")) r.unsubscribeFailed = args.integer("unsubscribeFailed");
  const auto n = list::bulkNotice(r);
  return Json{{"text", n.text}, {"durationMs", n.durationMs}};
}

}  // namespace

void registerListFunctions(Registry& r) {
  const Shape listsShape = object({{"main", threads().orNull()},
                                   opt("archive", threads()),
                                   opt("sent", threads()),
                                   opt("trash", threads()),
                                   opt("spam", threads()),
                                   opt("drafts", threads()),
                                   opt("hits", threads()),
                                   opt("loaded", threads())})
                               .named("ListSources");
  const Shape refine = object({opt("unread", boolean()), opt("attachment", boolean()),
                               opt("recent", boolean()), opt("personal", boolean())})
                           .named("ListRefine");
  const Shape search =
      object({opt("matchedIds", ids()), opt("snippetIds", ids()), opt("terms", array(string()))})
          .named("ListSearchOutcome");
  const Shape buildArgs = object({{"view", string()},
                                  opt("searchActive", boolean()),
                                  {"lists", listsShape},
                                  opt("latest", record(ld::latestStateShape())),
                                  {"reminders", reminderList()},
                                  opt("pinnedThreadIds", ids()),
                                  {"accounts", array(ad::accountShape())},
                                  {"activeAccountId", string()},
                                  opt("hideRead", boolean()),
                                  opt("bundleNewsletters", boolean()),
                                  opt("refine", refine),
                                  opt("search", search),
                                  opt("reminderMailboxScope", string()),
                                  opt("waitingSortByUrgency", boolean()),
                                  opt("loadingTargetIds", ids()),
                                  {"now", number()}})
                              .named("ListInput");

  r.add("list.sources",
        {"what the list of a view reads: the effective query, whether a search is active and "
         "goes to the service (2+ characters, not in reminder views), the main folder and the "
         "extra lists",
         object({{"view", string()},
                 opt("activeLabel", string()),
                 opt("searchText", string()),
                 opt("browseFolder", string()),
                 opt("subfolderId", string()),
                 {"providerSearches", boolean()}}),
         object({{"query", string()},
                 {"searchActive", boolean()},
                 {"serviceSearch", boolean()},
                 {"mainFolder", string()},
                 {"mainSpansLinked", boolean()},
                 {"restrictToSubfolder", boolean()},
                 {"extras", array(listed({"archive", "sent", "trash", "spam", "drafts"}))}})
             .named("ListPlan")},
        sources);
  r.add("list.build",
        {"the rows of a view in order (by group when grouped), the newsletter bundle, the "
         "threads whose latest message to load while searching, the reminder targets in no list, "
         "pending and the reminder scope; `search` is the query matcher's outcome",
         buildArgs,
         object({{"ids", ids()},
                 {"bundle", ids()},
                 {"prefiltered", ids()},
                 {"groups", array(ld::groupShape())},
                 {"missingTargets", ids()},
                 {"pending", boolean()},
                 {"reminderScope", string()}})
             .named("ListResult")},
        build);
  r.add("list.rows",
        {"the texts and marks of the rows to draw (a page at a time), with where the "
         "`highlightTerms` occur (UTF-16 ranges); `realAttachment` says whether the latest "
         "message has a real attachment, when the caller knows; else the latest message's "
         "attachments are judged by the inline-looking rule",
         object({{"view", string()},
                 {"now", number()},
                 {"rows", array(object({{"thread", ld::rowThreadShape()},
                                        opt("latest", ld::rowMessageShape()),
                                        opt("realAttachment", boolean()),
                                        opt("pinned", boolean()),
                                        opt("bulkSelected", boolean())}))},
                 {"reminders", reminderList()},
                 {"accounts", array(ad::accountShape())},
                 opt("self", string()),
                 opt("pgpEncryption", boolean()),
                 opt("searching", boolean()),
                 opt("highlightTerms", array(string())),
                 opt("waitingWarnDays", integer()),
                 opt("waitingUrgentDays", integer())}),
         array(ld::rowShape())},
        rows);
  r.add("list.counts",
        {"the sidebar's counts: unread and VIP rows of the inbox as the list shows them, drafts "
         "and spam in the active mailbox, the reminder badges over `knownThreads`, the label tree "
         "with its counts (a label counts under every path above it) and the reminder targets "
         "in no known thread",
         buildArgs.with({{"labels", array(string())},
                         opt("drafts", threads()),
                         opt("spam", threads()),
                         opt("knownThreads", threads())}),
         object({{"inbox", integer()},
                 {"vip", integer()},
                 {"drafts", integer()},
                 {"spam", integer()},
                 {"mine", ld::badgeShape()},
                 {"waiting", ld::badgeShape()},
                 {"labels", array(ld::labelNodeShape())},
                 {"missingTargets", ids()}})
             .named("SidebarCounts")},
        counts);
  r.add("list.relativeTimes",
        {"each ISO time as the list shows it (\"nu\", \"HH:MM\", \"gist · HH:MM\", weekday, date); "
         "empty for an unreadable time",
         object({{"times", array(string())}, {"now", number()}}), array(string())},
        relativeTimes);
  r.add("list.bulkNotice",
        {"the notice after a bulk action and how long it shows; keyTrash is the delete key's",
         object({{"action", listed({"archive", "trash", "spam", "spamNewsletter", "keyTrash"})},
                 {"ok", integer()},
                 {"failed", integer()},
                 opt("unsubscribed", integer()),
                 opt("unsubscribeFailed", integer())}),
         object({{"text", string()}, {"durationMs", integer()}})},
        bulkNotice);
  r.addConstant("threadList", "the list's drawing sizes (units), paging and search timing",
                object({{"rowHeight", integer()},
                        {"headerHeight", integer()},
                        {"overscan", integer()},
                        {"loadMoreWithin", integer()},
                        {"searchDebounceMs", integer()},
                        {"serviceSearchLimit", integer()},
                        {"dragType", string()}}),
                Json{{"rowHeight", 84},
                     {"headerHeight", 28},
                     {"overscan", 8},
                     {"loadMoreWithin", 10},
                     {"searchDebounceMs", 350},
                     {"serviceSearchLimit", 80},
                     {"dragType", "application/x-tarvel-thread-ids"}});
}

}  // namespace tarvel::bridge::detail
