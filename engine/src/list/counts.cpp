#include "tarvel/list/counts.hpp"

#include <algorithm>
#include <map>
#include <set>

#include "tarvel/mail/labels.hpp"

namespace tarvel::list {
namespace {

constexpr std::int64_t kNoticeMs = 2800;
constexpr std::int64_t kKeyNoticeMs = 2500;
constexpr std::int64_t kFailureMs = 4500;

std::string plural(std::size_t n, std::string_view word) {
  return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

// The path and every path above it: "a/b/c" gives "a", "a/b", "a/b/c".
template <class Fn>
void eachPrefix(std::string_view path, Fn fn) {
  for (std::size_t at = path.find('/'); at != std::string_view::npos; at = path.find('/', at + 1)) {
    fn(path.substr(0, at));
  }
  fn(path);
}

}  // namespace

InboxCounts inboxCounts(const BuildInput& in) {
  BuildInput inbox = in;
  inbox.view = "inbox";
  inbox.searchActive = false;
  const BuildOutput shown = build(inbox);
  std::unordered_map<std::string_view, const ListThread*> byId;
  if (in.lists.main) {
    for (const auto& t : *in.lists.main) byId.emplace(t.id, &t);
  }
  InboxCounts out;
  for (const auto& id : shown.ids) {
    const ListThread* t = byId.at(id);
    if (t->status != "unread") continue;
    ++out.unread;
    if (t->labels && mail::labelMarkers(*t->labels).vip) ++out.vip;
  }
  return out;
}

std::vector<LabelNode> labelTree(const std::vector<std::string>& labels,
                                 const std::vector<std::vector<std::string>>& threadLabels) {
  std::set<std::string, std::less<>> paths;
  for (const auto& label : labels) {
    if (!label.empty()) eachPrefix(label, [&](std::string_view p) { paths.emplace(p); });
  }
  std::map<std::string, std::size_t, std::less<>> counts;
  for (const auto& threadSet : threadLabels) {
    std::set<std::string_view> under;
    for (const auto& label : threadSet)
      eachPrefix(label, [&](std::string_view p) { under.insert(p); });
    for (auto p : under) {
      if (paths.contains(p)) ++counts[std::string(p)];
    }
  }
  std::map<std::string, std::vector<std::string>, std::less<>> children;
  std::vector<std::string> roots;
  for (const auto& p : paths) {
    const auto slash = p.rfind('/');
    if (slash == std::string::npos) {
      roots.push_back(p);
    } else {
      children[p.substr(0, slash)].push_back(p);
    }
  }
  std::vector<LabelNode> out;
  out.reserve(paths.size());
  // Depth first, so each node is followed by its subtree; returns the subtree's size.
  auto visit = [&](auto&& self, const std::string& path, const std::string& parent) -> std::size_t {
    const std::size_t at = out.size();
    LabelNode node;
    node.path = path;
    const auto slash = path.rfind('/');
    node.name = slash == std::string::npos ? path : path.substr(slash + 1);
    node.depth = static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
    node.parent = parent;
    auto kids = children.find(path);
    node.children = kids == children.end() ? 0 : kids->second.size();
    auto c = counts.find(path);
    node.count = c == counts.end() ? 0 : c->second;
    out.push_back(std::move(node));
    std::size_t size = 0;
    if (kids != children.end()) {
      for (const auto& kid : kids->second) size += self(self, kid, path);
    }
    out[at].descendants = size;
    return size + 1;
  };
  for (const auto& root : roots) visit(visit, root, "");
  return out;
}

ReminderBadge reminderBadge(const std::vector<Reminder>& reminders,
                            const std::unordered_set<std::string>& knownInScope, bool waiting) {
  ReminderBadge out;
  std::unordered_set<std::string> threads;
  for (const auto& r : reminders) {
    if (r.targetType != "thread" || !(waiting ? isWaiting(r) : isMine(r))) continue;
    if (!knownInScope.contains(r.targetId)) continue;
    threads.insert(r.targetId);
    if (r.state == "returned") ++out.returned;
    if (r.state == "pending") ++out.pending;
  }
  out.threads = threads.size();
  out.title = plural(out.threads, "thread");
  if (out.returned > 0) {
    out.title += " · " + plural(out.returned, "reminder") + " terug + " +
                 std::to_string(out.pending) + " open";
  } else {
    out.title += waiting ? " wacht op reactie" : " met reminder";
  }
  return out;
}

Notice bulkNotice(const BulkResult& r) {
  const std::string ok = std::to_string(r.ok);
  const std::string failed = std::to_string(r.failed);
  const std::string all = std::to_string(r.ok + r.failed);
  const bool someFailed = r.failed > 0;
  const std::int64_t plain = r.action == "keyTrash" ? kKeyNoticeMs : kNoticeMs;
  Notice n;
  n.durationMs = someFailed ? kFailureMs : plain;
  if (r.action == "archive") {
    n.text =
        someFailed ? ok + " gearchiveerd, " + failed + " mislukt" : all + " mails gearchiveerd";
  } else if (r.action == "trash") {
    n.text = someFailed ? ok + " verwijderd, " + failed + " mislukt — lijst ververst"
                        : all + " mails verwijderd";
  } else if (r.action == "keyTrash") {
    n.text = someFailed ? ok + " verwijderd, " + failed + " mislukt" : all + " mails verwijderd";
  } else if (r.action == "spam") {
    n.text = someFailed ? ok + " als spam, " + failed + " mislukt"
                        : all + " als spam gemarkeerd (Junk/Spam bij provider)";
  } else {
    n.text = ok + " naar spam/reclame.";
    if (someFailed) n.text += " " + failed + " mislukt.";
    if (r.unsubscribed > 0) n.text += " " + std::to_string(r.unsubscribed) + " afmelding OK.";
    if (r.unsubscribeFailed > 0) {
      n.text += " " + std::to_string(r.unsubscribeFailed) + "× afmelden mislukt.";
      n.durationMs = kFailureMs;
    }
  }
  return n;
}

}  // namespace tarvel::list
