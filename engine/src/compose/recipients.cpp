/*
 * Turns typed or pasted address fields into recipient lists and works out who a reply, reply-all
 * or forward goes to. eachPiece splits a field and looksLikeAddress judges each piece;
 * parseRecipients keeps what passes and invalidRecipients what fails. currentToken feeds both
 * suggestions and pickSuggestion, so they agree on which text is being completed. finalRecipients
 * combines typed fields with an already chosen reply target and reply-all lists. Addresses are
 * compared in lowercase, so case doesn't make two of them differ.
 */
#include "tarvel/compose/recipients.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "tarvel/text/utf.hpp"

namespace tarvel::compose {
namespace {

bool isSeparator(char c) {
  return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' ||
         c == '\v';
}

// Blank-free text, "@", text, ".", text: the shape a field piece must have to count.
bool looksLikeAddress(std::string_view piece) {
  const auto at = piece.find('@');
  if (at == std::string_view::npos || at == 0) return false;
  const auto dot = piece.rfind('.');
  return dot != std::string_view::npos && dot > at + 1 && dot + 1 < piece.size();
}

// The cast matters where char is signed: UTF-8 bytes above 0x7F would be negative, compare below '
// ' and be cut off the end of the text.
std::string_view trimRight(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

std::string lowered(std::string_view s) { return text::toLower(text::trim(s)); }

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

std::string localPart(std::string_view email) {
  return std::string(email.substr(0, email.find('@')));
}

bool hasName(const Contact& c) { return c.name && !text::trim(*c.name).empty(); }

}  // namespace

namespace {

// "<jan@x.nl>" and "Jan"<jan@x.nl> name the address inside the angle brackets.
std::string_view unbracketed(std::string_view piece) {
  if (piece.empty() || piece.back() != '>') return piece;
  const auto open = piece.rfind('<');
  return open == std::string_view::npos ? piece : piece.substr(open + 1, piece.size() - open - 2);
}

// The pieces of a field between runs of separators.
template <typename Visit>
void eachPiece(std::string_view text, Visit visit) {
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isSeparator(text[i])) ++i;
    std::size_t end = i;
    while (end < text.size() && !isSeparator(text[end])) ++end;
    if (end > i) visit(text.substr(i, end - i));
    i = end;
  }
}

}  // namespace

std::vector<std::string> parseRecipients(std::string_view text) {
  std::vector<std::string> out;
  std::unordered_set<std::string> seen;
  eachPiece(text, [&](std::string_view raw) {
    std::string piece = lowered(unbracketed(raw));
    if (looksLikeAddress(piece) && seen.insert(piece).second) out.push_back(std::move(piece));
  });
  return out;
}

// Returns the pieces as typed, brackets and case included. Because blanks separate too, a display
// name in front of an address is reported as its own piece.
std::vector<std::string> invalidRecipients(std::string_view text) {
  std::vector<std::string> out;
  eachPiece(text, [&](std::string_view raw) {
    if (!looksLikeAddress(lowered(unbracketed(raw)))) out.emplace_back(raw);
  });
  return out;
}

std::string pastedRecipients(std::string_view text) {
  std::vector<std::string> entries;
  bool named = false;
  bool quoted = false;
  std::string entry;
  auto finish = [&] {
    std::string_view e = text::trim(entry);
    const auto open = e.rfind('<');
    const auto close = e.rfind('>');
    if (open != std::string_view::npos && close != std::string_view::npos && close > open &&
        looksLikeAddress(lowered(e.substr(open + 1, close - open - 1)))) {
      entries.push_back(lowered(e.substr(open + 1, close - open - 1)));
      named = true;
    } else if (!e.empty()) {
      entries.emplace_back(e);
    }
    entry.clear();
  };
  for (const char c : text) {
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == ',' || c == ';' || c == '\n' || c == '\r')) {
      finish();
    } else {
      entry += c;
    }
  }
  finish();
  // With no bracketed address found, the paste comes back untouched, line breaks included.
  if (!named) return std::string(text);
  std::string out;
  for (const auto& e : entries) out += (out.empty() ? "" : ", ") + e;
  return out;
}

bool isReplyable(std::string_view email) { return contains(email, "@") && contains(email, "."); }

std::string currentToken(std::string_view value) {
  const std::string_view v = trimRight(value);
  for (std::size_t i = v.size(); i-- > 0;) {
    if (isSeparator(v[i])) return std::string(v.substr(i + 1));
  }
  return std::string(text::trim(v));
}

std::vector<KnownContact> suggestions(std::string_view value, std::vector<KnownContact> contacts) {
  const std::string token = text::toLower(currentToken(value));
  const auto present = parseRecipients(value);
  const std::unordered_set<std::string> inField(present.begin(), present.end());
  std::vector<KnownContact> out;
  for (auto& c : contacts) {
    const std::string email = text::toLower(c.email);
    if (inField.count(email) != 0) continue;
    if (!token.empty() && !contains(email, token) &&
        !(c.name && contains(text::toLower(*c.name), token)))
      continue;
    out.push_back(std::move(c));
  }
  // Prefix matches on the address come first, then higher count, then latest use; stable sorting
  // leaves full ties in the caller's order. With an empty token only count and latest use decide.
  std::stable_sort(out.begin(), out.end(), [&](const KnownContact& a, const KnownContact& b) {
    if (!token.empty()) {
      const bool aStarts = text::toLower(a.email).rfind(token, 0) == 0;
      const bool bStarts = text::toLower(b.email).rfind(token, 0) == 0;
      if (aStarts != bStarts) return aStarts;
    }
    if (a.count != b.count) return a.count > b.count;
    return a.lastUsedAt > b.lastUsedAt;
  });
  if (out.size() > 6) out.resize(6);
  return out;
}

std::string pickSuggestion(std::string_view value, std::string_view email) {
  const std::string_view v = trimRight(value);
  const std::string token = currentToken(value);
  if (!token.empty() && parseRecipients(token).empty()) {
    return std::string(v.substr(0, v.size() - token.size())) + std::string(email) + ", ";
  }
  if (v.empty()) return std::string(email) + ", ";
  const bool separated = v.back() == ',' || v.back() == ';';
  return std::string(v) + (separated ? " " : ", ") + std::string(email) + ", ";
}

// Tries the anchor's sender, then senders in newestFirst order, then participants, skipping the
// user's own address and unreplyable ones. With no match the result is empty.
std::optional<Contact> replyTarget(const std::optional<MessageParties>& anchor,
                                   const std::vector<MessageParties>& newestFirst,
                                   const std::vector<Contact>& participants,
                                   std::string_view self) {
  const std::string me = lowered(self);
  auto usable = [&](const Contact& c) {
    return isReplyable(c.email) && lowered(c.email) != me;
  };
  if (anchor && usable(anchor->from)) return anchor->from;
  for (const auto& m : newestFirst) {
    if (usable(m.from)) return m.from;
  }
  for (const auto& c : participants) {
    if (usable(c)) return c;
  }
  return std::nullopt;
}

ReplyAll replyAllLists(const MessageParties& anchor, std::string_view self,
                       const std::optional<Contact>& target) {
  const std::string me = lowered(self);
  std::unordered_set<std::string> seen;
  auto keep = [&](const Contact& c) {
    const std::string key = lowered(c.email);
    // Insertion comes last, so a rejected address never enters seen. The set spans both lists and
    // To is filled first, so an address in both To and Cc stays in To.
    return isReplyable(key) && key != me && seen.insert(key).second;
  };
  ReplyAll out;
  if (keep(anchor.from)) out.to.push_back(anchor.from);
  for (const auto& c : anchor.to) {
    if (keep(c)) out.to.push_back(c);
  }
  for (const auto& c : anchor.cc) {
    if (keep(c)) out.cc.push_back(c);
  }
  // The first Cc moves up when To would be empty; target is used only when both lists are empty.
  if (out.to.empty() && !out.cc.empty()) {
    out.to.push_back(out.cc.front());
    out.cc.erase(out.cc.begin());
  }
  if (out.to.empty() && target) out.to.push_back(*target);
  return out;
}

// Typed text beats the target in Reply mode. Forward returns early, so extraText has no effect
// there, and its first entry ends at a comma only, while Reply also stops at a semicolon.
Recipients finalRecipients(const RecipientInput& in) {
  Recipients out;
  auto firstEntry = [](std::string_view text, bool semicolons) {
    std::size_t end = 0;
    while (end < text.size() && text[end] != ',' && !(semicolons && text[end] == ';')) ++end;
    return std::string(text::trim(text.substr(0, end)));
  };
  switch (in.mode) {
    case Mode::Forward:
      out.primary = firstEntry(in.toText, false);
      break;
    case Mode::ReplyAll:
      out.primary = in.replyAll.to.empty() ? "" : in.replyAll.to.front().email;
      break;
    case Mode::Reply:
      if (!text::trim(in.toText).empty()) {
        out.primary = firstEntry(in.toText, true);
      } else if (in.target) {
        out.primary = in.target->email;
      }
      break;
  }

  if (in.mode == Mode::Forward) {
    out.name = localPart(out.primary);
    for (auto& e : parseRecipients(in.toText)) out.to.push_back({e, std::nullopt});
    for (auto& e : parseRecipients(in.ccText)) out.cc.push_back({e, std::nullopt});
    return out;
  }

  const auto extra = parseRecipients(in.extraText);
  if (in.mode == Mode::ReplyAll) {
    out.to = in.replyAll.to;
    out.cc = in.replyAll.cc;
    std::vector<Contact> all = out.to;
    all.insert(all.end(), out.cc.begin(), out.cc.end());
    if (all.empty()) {
      out.name = "Groep";
    } else {
      const Contact& first = all.front();
      out.name = hasName(first) ? *first.name : localPart(first.email);
      if (out.name.empty() && all.size() > 1) out.name = "Groep";
    }
  } else {
    // The target's name is used only while the primary address still matches it; otherwise the
    // label is the part before '@'.
    const bool targetIsPrimary = in.target && lowered(in.target->email) == lowered(out.primary);
    out.name = targetIsPrimary && hasName(*in.target) ? *in.target->name : localPart(out.primary);
    if (!out.primary.empty()) {
      out.to.push_back({out.primary, targetIsPrimary ? in.target->name : std::nullopt});
    }
  }

  // Extras join Cc unless already in To or Cc. parseRecipients has lowercased them, so they
  // compare directly with the lowered keys.
  std::unordered_set<std::string> present;
  for (const auto& c : out.to) present.insert(lowered(c.email));
  for (const auto& c : out.cc) present.insert(lowered(c.email));
  for (const auto& e : extra) {
    if (present.insert(e).second) out.cc.push_back({e, std::nullopt});
  }
  return out;
}

// Three recipients starting with Jan read "Jan en 2 anderen", two read "Jan en 1 ander". The
// tooltip lists all of them, separated by semicolons.
Label replyAllLabel(const std::vector<Contact>& recipients) {
  Label out;
  if (recipients.empty()) return out;
  const Contact& first = recipients.front();
  out.text = hasName(first) ? *first.name : first.email;
  const std::size_t others = recipients.size() - 1;
  if (others > 0) {
    out.text += " en " + std::to_string(others) + (others == 1 ? " ander" : " anderen");
  }
  for (std::size_t i = 0; i < recipients.size(); ++i) {
    const Contact& c = recipients[i];
    if (i > 0) out.tooltip += "; ";
    out.tooltip += hasName(c) ? *c.name + " <" + c.email + ">" : c.email;
  }
  return out;
}

// Suggests addresses that were mailed together with firstTo. Only the first 50 messages of sent
// are read, and a candidate must appear in at least two that also include firstTo; at most three
// come back, highest count first.
std::vector<CcSuggestion> ccSuggestions(std::string_view firstTo,
                                        const std::vector<SentMessage>& sent,
                                        const std::vector<std::string>& hidden) {
  const std::string target = lowered(firstTo);
  if (target.empty()) return {};
  std::unordered_set<std::string> skip{target};
  for (const auto& h : hidden) skip.insert(lowered(h));

  std::vector<CcSuggestion> counted;
  std::unordered_map<std::string, std::size_t> index;
  const std::size_t limit = std::min<std::size_t>(sent.size(), 50);
  for (std::size_t m = 0; m < limit; ++m) {
    std::vector<std::string> addresses;
    for (const auto& e : sent[m].to) addresses.push_back(lowered(e));
    for (const auto& e : sent[m].cc) addresses.push_back(lowered(e));
    if (std::find(addresses.begin(), addresses.end(), target) == addresses.end()) continue;
    // Makes an address count once per message, even if it is in both To and Cc.
    std::unordered_set<std::string> once;
    for (const auto& e : addresses) {
      if (e == target || !once.insert(e).second) continue;
      // index holds positions, not pointers, since counted may reallocate as it grows. A fresh
      // entry gets counted.size(), which is right only because push_back follows at once: with 2
      // entries stored, the new one lands at position 2.
      auto [it, fresh] = index.try_emplace(e, counted.size());
      if (fresh) counted.push_back({e, 0});
      ++counted[it->second].count;
    }
  }
  std::vector<CcSuggestion> out;
  for (auto& c : counted) {
    if (c.count >= 2 && skip.count(c.email) == 0 && isReplyable(c.email)) out.push_back(c);
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const CcSuggestion& a, const CcSuggestion& b) { return a.count > b.count; });
  if (out.size() > 3) out.resize(3);
  return out;
}

}  // namespace tarvel::compose
