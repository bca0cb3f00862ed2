/*
 * Builds the display data of one thread row in a mail list. row first picks the reminder to show,
 * because the indicator, the name in the reminder views, the follow-up count and the preview
 * depend on it. Names go through person, which prefers a filled-in name over the address. The
 * texts are completed before highlights marks the search terms, since its ranges are positions in
 * the final text. Lengths and ranges count UTF-16 units, although the strings are stored as bytes.
 */
#include "tarvel/list/rows.hpp"

#include <algorithm>

#include "tarvel/list/times.hpp"
#include "tarvel/mail/ids.hpp"
#include "tarvel/text/utf.hpp"
#include "tarvel/time/iso.hpp"

namespace tarvel::list {
namespace {

using mail::Participant;

constexpr std::size_t kPreviewUnits = 90;
constexpr std::size_t kReasonUnits = 140;

bool sameAddress(std::string_view a, std::string_view b) {
  return text::toLower(text::trim(a)) == text::toLower(text::trim(b));
}

std::string person(const Participant& p) {
  if (p.name) {
    auto name = text::trim(*p.name);
    if (!name.empty()) return std::string(name);
  }
  return std::string(text::trim(p.email));
}

const Participant* firstOther(const std::vector<Participant>& people, std::string_view self) {
  for (const auto& p : people) {
    if (!sameAddress(p.email, self)) return &p;
  }
  return nullptr;
}

// An explicit awaited address wins: its name is looked up among the thread's participants, then
// among the latest recipients, and the bare address is used if neither has it. Without one, the
// person is inferred from who wrote last.
std::string awaitedPerson(const RowInput& in, const Reminder& r, std::string_view self) {
  const RowThread& t = in.thread;
  if (r.awaitedRecipientEmail && !r.awaitedRecipientEmail->empty()) {
    const std::string& email = *r.awaitedRecipientEmail;
    for (const auto& p : t.participants) {
      if (sameAddress(p.email, email)) return person(p);
    }
    if (in.latest) {
      for (const auto& p : in.latest->recipients) {
        if (sameAddress(p.email, email)) return person(p);
      }
    }
    return std::string(text::trim(email));
  }
  const Participant* found = nullptr;
  // When the user wrote last, the answer is awaited from a recipient of that mail; otherwise from
  // the first other participant, or from the latest sender if the participants hold nobody but the
  // user.
  if (in.latest && sameAddress(in.latest->from.email, self)) {
    found = firstOther(in.latest->recipients, self);
  } else {
    found = firstOther(t.participants, self);
    if (found == nullptr && !sameAddress(t.latestFrom.email, self)) found = &t.latestFrom;
  }
  if (found == nullptr) return "—";
  auto shown = person(*found);
  return shown.empty() ? "—" : shown;
}

std::string senderName(const Participant& from) {
  auto shown = person(from);
  return shown.empty() ? "—" : shown;
}

// Every row of the sent folder would name the user; it names whom the mail went to instead.
std::string recipientName(const RowInput& in, std::string_view self) {
  const Participant* found = in.latest ? firstOther(in.latest->recipients, self) : nullptr;
  if (found == nullptr) found = firstOther(in.thread.participants, self);
  if (found == nullptr) return senderName(in.thread.latestFrom);
  auto shown = person(*found);
  return shown.empty() ? "—" : shown;
}

bool startsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Both texts are lowered first, so the two markers have to stay in lower case here to be found at
// all.
bool locked(const LatestMessage& m) {
  return text::toLower(m.bodyText).find("-----begin pgp") != std::string::npos ||
         text::toLower(m.subject).find("[encrypted]") != std::string::npos;
}

std::string followUpTitle(std::int64_t count) {
  return count == 1 ? "1× follow-up verstuurd" : std::to_string(count) + "× follow-up verstuurd";
}

Row::Preview reminderPreview(const Reminder& r, const RowContext& c) {
  Row::Preview p;
  p.kind = "reminder";
  const std::string note = r.reminderText.value_or("");
  bool agenda = true;
  std::string kind = "Reminder";
  // The note's prefix alone decides the kind. agenda stays true for the two planned kinds and
  // selects the calendar icon, unless a follow-up was sent.
  if (startsWith(note, "Ingepland:")) {
    kind = "In agenda";
  } else if (startsWith(note, "Te doen:")) {
    kind = "Te doen";
  } else {
    agenda = false;
  }
  const bool automatic = r.source == "auto";
  const bool followedUp = automatic && r.followUpSentCount > 0;
  p.icon = followedUp ? "return" : agenda ? "calendar" : "clock";
  const std::string when = r.returnAtMs ? returnTime(*r.returnAtMs, c.now) : "nu";
  // The order of the branches matters: a sent follow-up goes before the returned state, and both
  // go before the automatic reason. With 2 sent and a check tomorrow at nine the text is "2×
  // follow-up verstuurd · volgende check morgen 09:00".
  if (followedUp) {
    p.text = followUpTitle(r.followUpSentCount) + " · volgende check " + when;
  } else if (r.state == "returned") {
    p.text = kind + " — terug";
  } else if (automatic && r.autoReason && !r.autoReason->empty()) {
    p.text = text::cutUtf16(*r.autoReason, kReasonUnits);
  } else {
    p.text = kind + " " + when;
  }
  if (automatic) p.lane = lane(r, c.now, c.waitingWarnDays, c.waitingUrgentDays);
  return p;
}

std::string sourceTag(std::string_view source) {
  if (source == "subject") return "onderwerp";
  if (source == "from") return "afzender";
  if (source == "attachment") return "bijlage";
  return "tekst";
}

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so the "&" made from "&amp;" is not examined
  // again. from must not be empty, as an empty text matches at every position and the loop would
  // not end.
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
}

}  // namespace

// Terms are compared as given with the lowered text, so they must already be in lower case. The
// result is sorted and free of overlap, as start and end offsets in UTF-16 units.
Row::Ranges highlights(std::string_view text, const std::vector<std::string>& terms) {
  Row::Ranges out;
  if (terms.empty()) return out;
  std::string lower;
  std::vector<std::size_t> units;  // the UTF-16 offset of each byte of `lower`, and of its end
  std::size_t unit = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto cp = text::codePointAt(text, i);
    const std::string part = text::toLower(text.substr(i, cp.len));
    // Lowering can change a character's byte length, so each lowered byte gets the unit offset of
    // its source character. For "éa" in UTF-8, units becomes 0, 0, 1 and then the end 2, and a hit
    // on "a" gives 1 to 2.
    units.insert(units.end(), part.size(), unit);
    lower += part;
    unit += cp.cp >= 0x10000 ? 2 : 1;
    i += cp.len;
  }
  units.push_back(unit);
  for (const auto& term : terms) {
    if (term.empty()) continue;
    for (auto at = lower.find(term); at != std::string::npos;
         at = lower.find(term, at + term.size())) {
      out.emplace_back(units[at], units[at + term.size()]);
    }
  }
  std::sort(out.begin(), out.end());
  Row::Ranges merged;
  for (const auto& r : out) {
    // Because the starts are sorted, comparing with the last merged range is enough. Touching
    // ranges join as well: 0 to 3 and 3 to 5 become 0 to 5.
    if (!merged.empty() && r.first <= merged.back().second) {
      merged.back().second = std::max(merged.back().second, r.second);
    } else {
      merged.push_back(r);
    }
  }
  return merged;
}

std::string previewText(std::string_view body) {
  std::string s(body);
  // One entity after the other, in this order: "&amp;lt;" ends as "<", as the list always did.
  static constexpr std::pair<std::string_view, std::string_view> kEntities[] = {
      {"&nbsp;", " "}, {"&#160;", " "},  {"&amp;", "&"}, {"&lt;", "<"},
      {"&gt;", ">"},   {"&quot;", "\""}, {"&#39;", "'"}};
  for (const auto& [from, to] : kEntities) replaceAll(s, from, to);
  // Collapsing comes after the entities, so spaces made from "&nbsp;" merge too, and the length is
  // measured on the text to be shown. The ellipsis comes on top of the 90 units.
  s = text::collapseWhitespace(s);
  if (text::utf16Length(s) <= kPreviewUnits) return s;
  return text::cutUtf16(s, kPreviewUnits) + "…";
}

Row row(const RowInput& in, const std::vector<const Reminder*>& reminders, const RowContext& c) {
  const RowThread& t = in.thread;
  Row out;
  out.id = t.id;
  const Reminder* shown = reminderToShow(reminders, c.view);
  const auto& status = in.latest && in.latest->status ? in.latest->status : t.latestStatus;
  out.unread = c.view != View::Sent && c.view != View::Drafts && status == "unread";
  out.indicator = in.bulkSelected ? "selected"
                  : shown         ? "reminder"
                  : out.unread    ? "unread"
                                  : "none";
  if (isReminderView(c.view) && shown && shown->source == "auto") {
    out.name = awaitedPerson(in, *shown, c.self);
  } else if (c.view == View::Sent) {
    out.name = recipientName(in, c.self);
  } else {
    out.name = senderName(t.latestFrom);
  }
  out.subject = t.subject;
  out.label = out.name + ": " + out.subject;

  if (isReminderView(c.view)) {
    int linked = 0;
    const accounts::Account* own = nullptr;
    for (const auto& a : c.accounts) {
      if (!a.linked()) continue;
      ++linked;
      if (*a.providerConnectionId == t.accountId) own = &a;
    }
    // The mailbox is named only from two linked accounts up, where it tells rows apart, and only
    // if one of them owns the thread.
    if (linked > 1 && own != nullptr) out.mailbox = *own;
  }
  out.pinned = in.pinned;
  out.locked = c.pgpEncryption && in.latest && locked(*in.latest);
  if (t.messageCount > 1) out.count = " (" + std::to_string(t.messageCount) + ")";

  if (auto at = time::parseIso(t.lastActiveAt)) out.time = relativeTime(at.value(), c.now);
  if (shown && shown->followUpSentCount > 0) {
    out.followUps = shown->followUpSentCount;
    out.followUpTitle = followUpTitle(out.followUps);
  }
  if (t.userActionType == "replied" || t.userActionType == "forwarded") {
    out.action = t.userActionType;
  }
  const bool latestHasNone = !in.latest || in.latest->attachmentCount == 0;
  const bool real =
      in.latest && in.latest->attachmentCount > 0 && in.latest->realAttachment.value_or(true);
  // The thread's own flag is required. A single message with 2 attachments and realAttachment
  // false shows no mark, while a thread of several messages does, because another message may hold
  // a real one. An unset realAttachment counts as real.
  out.attachment = t.hasAttachments && (latestHasNone || real || t.messageCount > 1);
  if (c.searching) out.hitCount = t.searchHitCount;

  // A reminder's text goes before the search snippet, and the snippet before the body, so the
  // preview has one source.
  if (shown) {
    out.preview = reminderPreview(*shown, c);
  } else if (c.searching && t.searchSnippet) {
    out.preview.kind = "match";
    out.preview.tag = sourceTag(t.searchSnippetSource.value_or("body"));
    out.preview.text = *t.searchSnippet;
  } else {
    out.preview.kind = "text";
    const bool body = in.latest && !in.latest->bodyText.empty();
    out.preview.text = previewText(body ? in.latest->bodyText : t.latestSnippet);
  }
  out.draggable = !mail::isLocalDraftThreadId(mail::ThreadId(t.id));
  out.nameHighlights = highlights(out.name, c.highlightTerms);
  out.subjectHighlights = highlights(out.subject, c.highlightTerms);
  out.previewHighlights = highlights(out.preview.text, c.highlightTerms);
  return out;
}

}  // namespace tarvel::list
