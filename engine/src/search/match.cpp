/*
 * Decides whether a thread meets a query and shows where its terms occur. prepare lower-cases a
 * thread and its latest message into one text with marked parts, matches runs each condition of
 * the query against that through detail::holds, and snippet and highlights search the terms in the
 * original texts. Search values and terms have to arrive in lower case, since they are compared as
 * they are.
 */
#include "tarvel/search/match.hpp"

#include <algorithm>

#include "fold.hpp"
#include "holds.hpp"
#include "tarvel/mail/labels.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::search {
namespace {

bool contains(std::string_view hay, std::string_view needle) {
  return hay.find(needle) != std::string_view::npos;
}

// Without a name the blank still stands before the address, so a value that begins with a blank
// can meet both kinds of people.
std::string person(const Person& p) { return p.name.empty() ? " " + p.email : p.name + " " + p.email; }

}  // namespace

namespace detail {

std::optional<bool> holds(const Prepared& d, const Condition& c, std::int64_t now) {
  switch (c.field) {
    case Field::Text: return contains(d.haystack(), c.value);
    case Field::From: return contains(d.participants(), c.value);
    case Field::Subject: return contains(d.subject(), c.value);
    case Field::Body: return contains(d.body(), c.value);
    case Field::To:
      if (!d.to) return std::nullopt;
      return contains(*d.to, c.value);
    case Field::Label:
      if (!d.labels) return std::nullopt;
      return std::any_of(d.labels->begin(), d.labels->end(),
                         [&](const std::string& l) { return mail::labelUnder(l, c.value); });
    case Field::Has:
      if (c.value != "attachment" && c.value != "attachments") return std::nullopt;
      return d.hasAttachments;
    case Field::Is:
      if (c.value != "unread" && c.value != "read") return std::nullopt;
      if (!d.status) return std::nullopt;
      // Any known status other than "unread" counts as read: with status "sent", is:read gives
      // false == false and holds.
      return (*d.status == "unread") == (c.value == "unread");
    case Field::Ai: {
      if (c.value != "newsletter" && c.value != "person") return std::nullopt;
      if (!d.labels) return std::nullopt;
      const auto markers = mail::labelMarkers(*d.labels);
      return markers.bulk() == (c.value == "newsletter");
    }
    case Field::Before:
    case Field::After:
    case Field::Age: {
      auto bound = timeBound(c, now);
      if (!bound) return std::nullopt;
      // A thread exactly at the bound belongs to the newer side.
      return bound->newerThan ? d.lastActiveMs >= bound->ms : d.lastActiveMs < bound->ms;
    }
  }
  return std::nullopt;
}

}  // namespace detail

Prepared prepare(const ThreadFields& t, const LatestMessage* latest) {
  Prepared d;
  // The line feeds keep words of neighbouring parts from running together, and the end marks count
  // them: subject "Hi" gives "hi" and a line feed, so subjectEnd is 3.
  d.text = text::toLower(t.subject) + "\n";
  d.subjectEnd = static_cast<std::uint32_t>(d.text.size());
  for (const auto& p : t.participants) d.text += text::toLower(person(p)) + "\n";
  d.participantsEnd = static_cast<std::uint32_t>(d.text.size());
  d.text += text::toLower(latest != nullptr ? latest->bodyText : t.latestSnippet);
  d.bodySearched = latest != nullptr;
  if (latest != nullptr) {
    std::string to;
    for (const auto& p : latest->to) to += (to.empty() ? "" : " ") + text::toLower(person(p));
    d.to = std::move(to);
    // Set even when the message has no labels: that is known to be none, so a label condition
    // fails instead of staying undecided.
    d.labels.emplace();
    for (const auto& l : latest->labels) d.labels->push_back(text::toLower(l));
    if (!latest->status.empty()) d.status = latest->status;
  } else if (t.latestLabels) {
    d.labels.emplace();
    for (const auto& l : *t.latestLabels) d.labels->push_back(text::toLower(l));
  }
  if (!d.status) d.status = t.latestStatus;
  d.hasAttachments = t.hasAttachments;
  d.lastActiveMs = t.lastActiveMs;
  return d;
}

bool matches(const Prepared& doc, const Query& query, std::int64_t now) {
  if (query.groups.empty()) return true;
  return std::any_of(query.groups.begin(), query.groups.end(), [&](const Group& group) {
    return std::all_of(group.begin(), group.end(), [&](const Condition& c) {
      auto result = detail::holds(doc, c, now);
      // What cannot be decided passes, negated or not, so missing data does not hide a thread.
      return !result || *result != c.negated;
    });
  });
}

std::optional<Snippet> snippet(const ThreadFields& t, const LatestMessage* latest,
                               const std::vector<std::string>& terms) {
  if (terms.empty()) return std::nullopt;
  auto hasTerm = [&](std::string_view s) {
    const auto lower = text::toLower(s);
    return std::any_of(terms.begin(), terms.end(), [&](const auto& w) { return contains(lower, w); });
  };
  if (hasTerm(t.subject)) return Snippet{t.subject, "subject"};
  std::string people;
  for (const auto& p : t.participants) {
    people += (people.empty() ? "" : ", ") + (p.name.empty() ? "" : p.name) + " <" + p.email + ">";
  }
  if (hasTerm(people)) return Snippet{people, "from"};
  const std::string& body = latest != nullptr ? latest->bodyText : t.latestSnippet;
  const auto folded = detail::fold(body);
  std::size_t best = std::string::npos, bestEnd = 0;
  for (const auto& w : terms) {
    const auto at = folded.text.find(w);
    // The earliest hit wins whatever the order of the terms; at the same place the term listed
    // first does.
    if (at != std::string::npos && at < best) {
      best = at;
      bestEnd = at + w.size();
    }
  }
  if (best == std::string::npos) return std::nullopt;
  // Lower-casing can change byte lengths, so origin leads back to the body. bestEnd may equal the
  // text's size, for which origin has an entry too.
  const auto cut = detail::window(body, folded.origin[best], folded.origin[bestEnd], 30, 50);
  std::string out = text::collapseWhitespace(body.substr(cut.first, cut.second - cut.first));
  if (cut.first > 0) out = "…" + out;
  if (cut.second < body.size()) out += "…";
  return Snippet{out, "body"};
}

std::vector<std::pair<std::size_t, std::size_t>> highlights(std::string_view s,
                                                            const std::vector<std::string>& terms) {
  std::vector<std::pair<std::size_t, std::size_t>> bytes;
  const auto folded = detail::fold(s);
  for (const auto& w : terms) {
    // An empty term would be found at each position and add ranges of no length.
    if (w.empty()) continue;
    // Moving on by one byte also finds overlaps: "aa" in "aaa" gives [0, 2) and [1, 3), merged
    // below to [0, 3).
    for (auto at = folded.text.find(w); at != std::string::npos; at = folded.text.find(w, at + 1)) {
      bytes.emplace_back(folded.origin[at], folded.origin[at + w.size()]);
    }
  }
  std::sort(bytes.begin(), bytes.end());
  std::vector<std::pair<std::size_t, std::size_t>> out;
  for (const auto& [a, b] : bytes) {
    if (!out.empty() && a <= out.back().second) {
      out.back().second = std::max(out.back().second, b);
    } else {
      out.emplace_back(a, b);
    }
  }
  // Byte offsets to UTF-16 units, walking the text once.
  std::size_t byte = 0, units = 0;
  // Only moves forward, so targets must ascend, as the sorted and merged ranges do. For "😀x" the x
  // at bytes [4, 5) becomes units [2, 3).
  auto toUnits = [&](std::size_t target) {
    while (byte < target) {
      const auto cp = text::codePointAt(s, byte);
      units += cp.cp >= 0x10000 ? 2 : 1;
      byte += cp.len;
    }
    return units;
  };
  for (auto& [a, b] : out) {
    a = toUnits(a);
    b = toUnits(b);
  }
  return out;
}

}  // namespace tarvel::search
