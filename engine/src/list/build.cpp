/*
 * Builds the thread list of a view from lists, reminders and search results that are already
 * loaded. build() gathers candidates with prefilter, narrows them with filter, orders them with
 * sort and writes ids, grouped by age or mailbox where that applies. Until the ids are written,
 * the steps pass pointers into the input lists, so these must not change during the call.
 * sources() works out separately which folders and which query a view needs, using the same view
 * classification as build().
 */
#include "tarvel/list/build.hpp"

#include <algorithm>
#include <limits>
#include <unordered_map>

#include "tarvel/list/times.hpp"
#include "tarvel/mail/folders.hpp"
#include "tarvel/mail/ids.hpp"
#include "tarvel/mail/labels.hpp"
#include "tarvel/mail/mailbox.hpp"
#include "tarvel/text/utf.hpp"
#include "tarvel/time/iso.hpp"

namespace tarvel::list {
namespace {

using accounts::Account;
using mail::ThreadId;

// Needs the 64-bit type, as the value exceeds the largest signed 32-bit number, 2,147,483,647.
constexpr std::int64_t kRecentMs = 2'592'000'000;  // 30 days
// Stands for an absent time and sorts behind every real one.
constexpr std::int64_t kNever = std::numeric_limits<std::int64_t>::max();

// A thread without labels is never bulk mail.
bool bulkMail(const ListThread& t) { return t.labels && mail::labelMarkers(*t.labels).bulk(); }

std::optional<std::int64_t> ms(std::string_view iso) {
  auto parsed = time::parseIso(iso);
  if (!parsed) return std::nullopt;
  return parsed.value();
}

// The threads in order of first appearance over several lists, each kept by `keep`.
class Collector {
 public:
  template <class Keep>
  void add(const std::vector<ListThread>& list, Keep keep) {
    for (const auto& t : list) {
      // A thread that `keep` refuses is not marked as seen, so a copy of it in a later list can
      // still be accepted. Of several acceptable copies the first one counts.
      if (seen_.contains(t.id) || !keep(t)) continue;
      seen_.insert(t.id);
      // Stores the address of the list's own element, so the list passed in must outlive the
      // collector's result.
      threads_.push_back(&t);
    }
  }
  // Empties the collector; it is meant as the last call.
  std::vector<const ListThread*> take() { return std::move(threads_); }

 private:
  std::unordered_set<std::string> seen_;
  std::vector<const ListThread*> threads_;
};

// What the steps of one build share. It refers to the input instead of copying it, and the index
// holds pointers to reminders, so it must not outlive the BuildInput.
struct Context {
  const BuildInput& in;
  View view;
  bool reminders;
  ReminderIndex index;

  [[nodiscard]] bool inActiveScope(const ListThread& t) const {
    return mail::inActiveMailboxScope(ThreadId(t.id), t.accountId, in.activeAccountId, in.accounts);
  }
  // Used for the reminder views, which span the linked mailboxes, where inActiveScope judges
  // against the active account.
  [[nodiscard]] bool inLinkedScope(const ListThread& t) const {
    return mail::inLinkedMailboxScope(ThreadId(t.id), t.accountId, in.accounts);
  }
  [[nodiscard]] bool snoozed(const std::string& id) const {
    auto it = index.find(id);
    if (it == index.end()) return false;
    return std::any_of(it->second.begin(), it->second.end(),
                       [](const Reminder* r) { return isSnooze(*r); });
  }
};

// The ids with a reminder of the view's class, limited to one connection when the scope names
// one.
std::unordered_set<std::string> reminderTargets(const Context& c, const std::string& scope) {
  std::unordered_set<std::string> targets;
  for (const auto& r : c.in.reminders) {
    if (r.targetType != "thread" || !qualifies(r, c.view)) continue;
    // Scope "merged" admits every connection; any other scope is a connection id that the one in
    // the target id must equal.
    if (scope != "merged" && mail::connectionIdOf(r.targetId) != std::string_view(scope)) continue;
    targets.insert(r.targetId);
  }
  return targets;
}

std::vector<const ListThread*> prefilter(const Context& c,
                                         const std::unordered_set<std::string>& targets) {
  const Lists& l = c.in.lists;
  // Static, so that `main` can refer to a lasting empty list when the main folder is not loaded.
  // Both sides of the conditional are lvalues, which avoids a copy; pointers into a copy would
  // dangle after the return.
  static const std::vector<ListThread> kNone;
  const auto& main = l.main ? *l.main : kNone;
  Collector out;
  // Tested before search, so a search inside a reminder view starts from the reminder targets in
  // all lists; filter() applies the search afterwards.
  if (c.reminders) {
    auto keep = [&](const ListThread& t) { return targets.contains(t.id) && c.inLinkedScope(t); };
    for (const auto* list : {&main, &l.archive, &l.sent, &l.trash, &l.spam, &l.drafts, &l.loaded}) {
      out.add(*list, keep);
    }
    return out.take();
  }
  auto active = [&](const ListThread& t) { return c.inActiveScope(t); };
  // Snoozed threads are not left out here, so a search finds them even though the inbox hides
  // them.
  if (c.in.searchActive) {
    out.add(main, active);
    out.add(l.archive, active);
    out.add(l.sent, active);
    out.add(l.hits, active);
    return out.take();
  }
  if (c.view == View::Inbox || c.view == View::OutlookSubfolders || c.view == View::Sent) {
    out.add(main, [&](const ListThread& t) { return active(t) && !c.snoozed(t.id); });
    return out.take();
  }
  out.add(main, active);
  return out.take();
}

bool passesRefine(const ListThread& t, const Refine& refine, std::int64_t now) {
  // A thread without a status fails this test, whereas the hideRead test in filter() lets it
  // through.
  if (refine.unread && t.status != "unread") return false;
  if (refine.attachment && !t.hasAttachments) return false;
  if (refine.recent) {
    auto at = ms(t.lastActiveAt);
    // A time that cannot be parsed fails. Exactly 30 days still passes, and so does a time in the
    // future, as the difference is negative.
    if (!at || now - *at > kRecentMs) return false;
  }
  if (refine.personal && bulkMail(t)) return false;
  return true;
}

std::vector<const ListThread*> filter(const Context& c, std::vector<const ListThread*> threads) {
  const BuildInput& in = c.in;
  const bool plainInbox = c.view == View::Inbox && !in.searchActive;
  std::unordered_set<std::string> hits;
  if (in.searchActive) {
    // Hits from outside the active mailbox do not count. The ids in search.matched are used
    // without that test.
    for (const auto& t : in.lists.hits) {
      if (c.inActiveScope(t)) hits.insert(t.id);
    }
  }
  auto keep = [&](const ListThread* t) {
    if (in.searchActive) {
      // In a search a thread first needs a hit from the service or a local match. If there are
      // terms, it also needs evidence to show: an entry in search.snippets or its own snippet
      // containing a term.
      if (!hits.contains(t->id) && !in.search.matched.contains(t->id)) return false;
      if (!in.search.terms.empty() && !in.search.snippets.contains(t->id) &&
          !(t->searchSnippet && containsTerm(*t->searchSnippet, in.search.terms))) {
        return false;
      }
      // The refinements apply only while a search is active; in a plain view they have no effect.
      if (!passesRefine(*t, in.refine, in.now)) return false;
    }
    if (plainInbox && in.hideRead && t->status && *t->status != "unread") return false;
    // Bundled newsletters leave the rows here; build() collects them into out.bundle from the
    // unfiltered candidates.
    if (plainInbox && in.bundleNewsletters && bulkMail(*t)) return false;
    return true;
  };
  std::erase_if(threads, [&](const ListThread* t) { return !keep(t); });
  return threads;
}

struct SortKey {
  bool pinned = false;
  std::int64_t nextReturn = kNever;
  std::int64_t firstCreated = kNever;  // earliest creation among the reminders due first
};

// Takes the earliest return time among the view's reminders and, for that time, the earliest
// creation. Returns at 500 (created 90), 300 (created 80) and 300 (created 20) give 300 and 20.
// Reminders without a return time are skipped, and outside the reminder views only the pin is
// filled in.
SortKey sortKey(const Context& c, const ListThread& t) {
  SortKey key;
  key.pinned = c.in.pinned.contains(t.id);
  if (!c.reminders) return key;
  auto it = c.index.find(t.id);
  if (it == c.index.end()) return key;
  for (const Reminder* r : it->second) {
    if (!qualifies(*r, c.view) || !r->returnAtMs) continue;
    const std::int64_t created = r->createdAtMs.value_or(kNever);
    if (*r->returnAtMs < key.nextReturn) {
      key.nextReturn = *r->returnAtMs;
      key.firstCreated = created;
    } else if (*r->returnAtMs == key.nextReturn) {
      key.firstCreated = std::min(key.firstCreated, created);
    }
  }
  return key;
}

void sort(const Context& c, std::vector<const ListThread*>& threads) {
  // Computed once per thread, so the comparison does not walk the reminders again. The pointers
  // are safe as keys because sorting moves the pointers, not the threads.
  std::unordered_map<const ListThread*, SortKey> keys;
  keys.reserve(threads.size());
  for (const auto* t : threads) keys.emplace(t, sortKey(c, *t));
  const bool byUrgency = c.view == View::Waiting && c.in.waitingSortByUrgency;
  std::stable_sort(threads.begin(), threads.end(), [&](const ListThread* a, const ListThread* b) {
    const SortKey& ka = keys.at(a);
    const SortKey& kb = keys.at(b);
    // The return time outranks the pin in reminder views, so a pinned thread moves ahead only of
    // those due at the same moment. Urgency in turn decides only when return time and pin are both
    // equal.
    if (c.reminders && ka.nextReturn != kb.nextReturn) return ka.nextReturn < kb.nextReturn;
    if (ka.pinned != kb.pinned) return ka.pinned;
    // Open longer means created earlier.
    if (byUrgency && ka.firstCreated != kb.firstCreated) return ka.firstCreated < kb.firstCreated;
    // Compares the time strings as text, which gives newest first as long as they share one
    // format. Full ties keep the order in which prefilter found them.
    return a->lastActiveAt > b->lastActiveAt;
  });
}

void groupByAge(const BuildInput& in, BuildOutput& out,
                const std::vector<const ListThread*>& rows) {
  std::vector<std::string> buckets[4];
  for (const auto* t : rows) {
    auto at = ms(t->lastActiveAt);
    // A time that cannot be parsed lands in the last bucket. ageGroup has to return 0 to 3,
    // because its result is used as an index unchecked.
    buckets[at ? ageGroup(*at, in.now) : 3].push_back(t->id);
  }
  for (int g = 0; g < 4; ++g) {
    if (buckets[g].empty()) continue;
    out.groups.push_back({"age", kAgeGroupLabels[g], kAgeGroupLabels[g], "", buckets[g].size()});
    // The ids follow the order of the groups, so the counts divide them: counts 2 and 3 mean that
    // ids 0 to 1 belong to the first group and 2 to 4 to the second. Within a group the sorted
    // order stays.
    out.ids.insert(out.ids.end(), buckets[g].begin(), buckets[g].end());
  }
}

void groupByMailbox(const std::vector<const Account*>& mailboxes, BuildOutput& out,
                    const std::vector<const ListThread*>& rows) {
  for (const Account* a : mailboxes) {
    // Dereferences providerConnectionId without a test; build() passes only accounts for which
    // linked() holds.
    Group g{"mailbox", *a->providerConnectionId, mail::accountShortLabel(*a), a->color, 0};
    for (const auto* t : rows) {
      // Rows are matched by accountId, so one that belongs to none of the mailboxes appears in
      // neither the ids nor a group.
      if (t->accountId != g.key) continue;
      out.ids.push_back(t->id);
      ++g.count;
    }
    if (g.count > 0) out.groups.push_back(std::move(g));
  }
}

}  // namespace

Sources sources(std::string_view view, std::string_view activeLabel, std::string_view searchText,
                std::string_view browseFolder, bool hasSubfolder, bool providerSearches) {
  Sources s;
  const std::string text(text::trim(searchText));
  // An active label becomes part of the query: "klanten" with "factuur" gives "label:klanten
  // factuur", and with no text the outer trim leaves "label:klanten". A label alone therefore
  // makes the search active.
  s.query = activeLabel.empty()
                ? text
                : std::string(text::trim("label:" + std::string(activeLabel) + " " + text));
  s.searchActive = !s.query.empty();
  const View v = viewOf(view);
  const bool reminders = isReminderView(v);
  s.mainFolder = mail::folderForView(view, browseFolder);
  s.mainSpansLinked = reminders;
  s.restrictToSubfolder = v == View::OutlookSubfolders && hasSubfolder &&
                          mail::acceptsSubfolderRestriction(s.mainFolder);
  if (reminders || s.searchActive) s.extras = {"archive", "sent"};
  if (reminders) s.extras.insert(s.extras.end(), {"trash", "spam", "drafts"});
  // Looks at the typed text, not the query, so a label alone does not call on the service. The
  // length is in UTF-16 units: "a" is too short, "ab" is enough.
  s.serviceSearch = providerSearches && !reminders && text::utf16Length(text) >= 2;
  return s;
}

// Lowers the text but not the terms, so these must arrive in lower case. Empty terms are skipped,
// as find() would report them in any text; with no terms the answer is false.
bool containsTerm(std::string_view text, const std::vector<std::string>& terms) {
  const std::string lower = text::toLower(text);
  return std::any_of(terms.begin(), terms.end(), [&](const std::string& term) {
    return !term.empty() && lower.find(term) != std::string::npos;
  });
}

BuildOutput build(const BuildInput& in) {
  const View view = viewOf(in.view);
  // The members are filled in the order in which Context declares them.
  Context c{in, view, isReminderView(view), indexByThread(in.reminders)};
  BuildOutput out;
  out.reminderScope = accounts::mailboxScope(in.accounts, in.storedReminderScope);

  std::unordered_set<std::string> targets;
  if (c.reminders) {
    targets = reminderTargets(c, out.reminderScope);
    // Collects the ids in all lists, whatever their mailbox, so a target counts as missing only
    // when no list holds it at all.
    std::unordered_set<std::string> present;
    const Lists& l = in.lists;
    for (const auto* list : {&l.archive, &l.sent, &l.trash, &l.spam, &l.drafts, &l.loaded}) {
      for (const auto& t : *list) present.insert(t.id);
    }
    if (l.main) {
      for (const auto& t : *l.main) present.insert(t.id);
    }
    // Walks the reminders rather than `targets`, whose order is unspecified, so the missing ids
    // come out in a stable order.
    for (const auto& r : in.reminders) {
      if (targets.contains(r.targetId) && !present.contains(r.targetId)) {
        present.insert(r.targetId);  // once
        out.missingTargets.push_back(r.targetId);
      }
    }
  }

  auto pre = prefilter(c, targets);
  if (in.searchActive) {
    out.prefiltered.reserve(pre.size());
    // Taken before filter(), so it also holds candidates that do not match the search.
    for (const auto* t : pre) out.prefiltered.push_back(t->id);
  }
  // `pre` is copied rather than moved, because the newsletter bundle below still needs the
  // candidates that filter() drops.
  auto rows = filter(c, pre);
  sort(c, rows);
  if (c.reminders && out.reminderScope != "merged") {
    // The target's id already had to name this connection; here the thread's own accountId must
    // agree as well.
    std::erase_if(rows, [&](const ListThread* t) { return t->accountId != out.reminderScope; });
  }
  // Drawn from `pre`, so hideRead does not thin out the bundle, and its ids keep list order
  // instead of the sorted one.
  if (view == View::Inbox && in.bundleNewsletters && !in.searchActive) {
    for (const auto* t : pre) {
      if (bulkMail(*t)) out.bundle.push_back(t->id);
    }
  }

  std::vector<const Account*> mailboxes;
  for (const auto& a : in.accounts) {
    if (a.linked()) mailboxes.push_back(&a);
  }
  // Search comes first, so results are grouped by age even in a merged reminder view. Mailbox
  // groups need at least two linked accounts; in the remaining cases the ids stay one flat list
  // without groups.
  if (in.searchActive) {
    groupByAge(in, out, rows);
  } else if (c.reminders && out.reminderScope == "merged" && mailboxes.size() > 1) {
    groupByMailbox(mailboxes, out, rows);
  } else {
    out.ids.reserve(rows.size());
    for (const auto* t : rows) out.ids.push_back(t->id);
  }

  // An unloaded main list was treated as empty above, so this flag is what tells "nothing there"
  // from "not there yet". In reminder views a target that is still loading has the same effect.
  out.pending = !in.lists.main.has_value();
  if (c.reminders) {
    for (const auto& id : targets) {
      if (in.loadingTargets.contains(id)) out.pending = true;
    }
  }
  return out;
}

}  // namespace tarvel::list
