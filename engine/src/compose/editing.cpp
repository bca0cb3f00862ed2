/*
 * Holds the text operations of a mail composer: subjects, the opening body, inline image markers
 * and formatting of a selection. The edit functions cut the text around the selection and return
 * new text with a new selection, leaving the input as it was. Positions come in and go out as
 * UTF-16 units while the cutting is done in bytes, so each one passes through byteAt or unitsOf.
 * The functions keep no state between calls.
 */
#include "tarvel/compose/editing.hpp"

#include <algorithm>

#include "tarvel/text/utf.hpp"

namespace tarvel::compose {
namespace {

constexpr double kMaxAttachmentBytes = 26214400;  // 25 MiB
constexpr double kDataUrlBytes = 262144;          // 256 KiB

// Byte offset of `units` UTF-16 units into `s` (clamped to its end).
std::size_t byteAt(std::string_view s, std::size_t units) {
  return text::cutUtf16(s, units).size();
}
std::size_t unitsOf(std::string_view s) { return text::utf16Length(s); }

struct Split {
  std::string_view before, selected, after;
};
// An end before the start is treated as an empty selection at the start, which also keeps b - a
// from wrapping below zero. The three views point into `text`.
Split split(std::string_view text, std::size_t start, std::size_t end) {
  std::size_t a = byteAt(text, start);
  std::size_t b = byteAt(text, std::max(start, end));
  return {text.substr(0, a), text.substr(a, b - a), text.substr(b)};
}

bool startsWithRe(std::string_view s) {
  return s.size() >= 3 && (s[0] == 'R' || s[0] == 'r') && (s[1] == 'e' || s[1] == 'E') &&
         s[2] == ':';
}

}  // namespace

std::string subject(Mode mode, std::string_view given, std::string_view anchorSubject,
                    std::string_view threadSubject) {
  const std::string_view base = anchorSubject.empty() ? threadSubject : anchorSubject;
  // A forward keeps any given subject that is not empty, even one of blanks; for a reply, blanks
  // count as nothing given.
  if (mode == Mode::Forward) {
    return given.empty() ? "Fwd: " + std::string(base) : std::string(given);
  }
  if (!text::trim(given).empty()) return std::string(given);
  return startsWithRe(base) ? std::string(base) : "Re: " + std::string(base);
}

std::string initialBody(std::string_view body, std::string_view signatureText, bool forward,
                        bool signatureOnSendOnly) {
  if (body.empty()) return "";
  if (forward || signatureOnSendOnly || text::trim(signatureText).empty()) return std::string(body);
  // Case and the layout of whitespace are evened out on both sides, so a signature that was
  // wrapped differently is still recognised and not added twice.
  const std::string haystack = text::toLower(text::collapseWhitespace(body));
  const std::string needle = text::toLower(text::collapseWhitespace(signatureText));
  if (haystack.find(needle) != std::string::npos) return std::string(body);
  return std::string(body) + "\n\n" + std::string(signatureText);
}

// A run of unwanted characters becomes one blank, so "a[(b" gives "a b". The name must not hold
// brackets, since removeInlineMarkers finds its end by the first "](".
std::string inlineMarker(std::string_view filename, std::string_view contentId) {
  std::string name;
  bool inRun = false;
  for (char c : filename) {
    const bool odd = c == '[' || c == ']' || c == '(' || c == ')' || c == '\r' || c == '\n';
    if (!odd) name.push_back(c);
    else if (!inRun) name.push_back(' ');
    inRun = odd;
  }
  std::string trimmed(text::trim(name));
  if (trimmed.empty()) trimmed = "afbeelding";
  return "![" + trimmed + "](cid:" + std::string(contentId) + ")";
}

Edit insertMarkers(std::string_view text, std::size_t start, std::size_t end,
                   const std::vector<std::string>& markers) {
  const Split s = split(text, start, end);
  std::string block;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    if (i > 0) block += '\n';
    block += markers[i];
  }
  // A break is added only where the neighbouring text has none, and not at the very start or end
  // of the text.
  if (!s.before.empty() && s.before.back() != '\n') block.insert(block.begin(), '\n');
  if (!s.after.empty() && s.after.front() != '\n') block.push_back('\n');
  Edit out;
  out.text = std::string(s.before) + block + std::string(s.after);
  // The caret goes after the block, including a break added behind it.
  out.selectionStart = out.selectionEnd = unitsOf(s.before) + unitsOf(block);
  return out;
}

std::string removeInlineMarkers(std::string_view text, std::string_view contentId) {
  const std::string tail = "](cid:" + std::string(contentId) + ")";
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find("![", i);
    if (open == std::string_view::npos) break;
    // Tested for npos before it is used in the arithmetic below.
    const std::size_t close = text.find("](", open + 2);
    // A name never holds brackets or line breaks, so the marker's name ends at the first "](".
    const bool ours = close != std::string_view::npos &&
                      text.substr(open + 2, close - open - 2).find_first_of("[]\n") ==
                          std::string_view::npos &&
                      text.substr(close, tail.size()) == tail;
    if (!ours) {
      // Copies just past this "![" and searches on from there, so a marker further along is still
      // found: in "![a ![x](cid:1)" the first opening is kept and the second is removed.
      out.append(text.substr(i, open + 2 - i));
      i = open + 2;
      continue;
    }
    out.append(text.substr(i, open - i));
    i = close + tail.size();
    // Takes one break along, so a marker on its own line leaves no empty line behind.
    if (i < text.size() && text[i] == '\n') ++i;
  }
  out.append(text.substr(std::min(i, text.size())));
  std::string reduced;
  std::size_t run = 0;
  for (char c : out) {
    // Works on the whole text, so long runs of breaks away from a marker shrink to two as well.
    run = c == '\n' ? run + 1 : 0;
    if (run <= 2) reduced.push_back(c);
  }
  return reduced;
}

Edit wrapSelection(std::string_view text, std::size_t start, std::size_t end,
                   std::string_view marker) {
  const Split s = split(text, start, end);
  Edit out;
  out.text = std::string(s.before) + std::string(marker) + std::string(s.selected) +
             std::string(marker) + std::string(s.after);
  // The same characters stay selected: "b" in "abc" wrapped in "**" gives "a**b**c" with selection
  // 3 to 4. An empty selection leaves the caret between the markers.
  out.selectionStart = unitsOf(s.before) + unitsOf(marker);
  out.selectionEnd = out.selectionStart + unitsOf(s.selected);
  return out;
}

Edit toggleList(std::string_view text, std::size_t start, std::size_t end) {
  const Split s = split(text, start, end);
  // The block reaches back to the start of the first line, because the prefix belongs there; it
  // still ends where the selection ends.
  const std::size_t lineStart = s.before.rfind('\n') == std::string_view::npos
                                    ? 0
                                    : s.before.rfind('\n') + 1;
  const std::size_t blockEnd = s.before.size() + s.selected.size();
  const std::string_view block = text.substr(lineStart, blockEnd - lineStart);

  std::vector<std::string_view> lines;
  for (std::size_t i = 0;;) {
    const std::size_t nl = block.find('\n', i);
    // A trailing break yields a last empty line, so joining the lines again restores the same
    // number of breaks.
    lines.push_back(block.substr(i, nl == std::string_view::npos ? std::string_view::npos : nl - i));
    if (nl == std::string_view::npos) break;
    i = nl + 1;
  }
  auto blank = [](std::string_view l) { return text::trim(l).empty(); };
  // Blank lines do not count against a list. "- a\nb" is mixed and becomes "- a\n- b"; a second
  // call finds all lines listed and gives "a\nb".
  const bool allListed = std::all_of(lines.begin(), lines.end(), [&](std::string_view l) {
    return blank(l) || l.substr(0, 2) == "- ";
  });
  std::string changed;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) changed += '\n';
    const std::string_view l = lines[i];
    if (allListed) {
      changed += l.substr(0, 2) == "- " ? l.substr(2) : l;
    } else {
      if (!blank(l) && l.substr(0, 2) != "- ") changed += "- ";
      changed += l;
    }
  }
  Edit out;
  out.text = std::string(text.substr(0, lineStart)) + changed + std::string(text.substr(blockEnd));
  // The selection grows to the whole changed block, so calling again works on the same lines.
  out.selectionStart = unitsOf(text.substr(0, lineStart));
  out.selectionEnd = out.selectionStart + unitsOf(changed);
  return out;
}

std::string linkDefault(std::string_view selection) {
  return selection.rfind("http", 0) == 0 ? std::string(selection) : "https://";
}

Edit insertLink(std::string_view text, std::size_t start, std::size_t end, std::string_view url) {
  const Split s = split(text, start, end);
  // With nothing selected the address serves as its own label.
  const std::string_view label = s.selected.empty() ? url : s.selected;
  const std::string link = "[" + std::string(label) + "](" + std::string(url) + ")";
  Edit out;
  out.text = std::string(s.before) + link + std::string(s.after);
  out.selectionStart = out.selectionEnd = unitsOf(s.before) + unitsOf(link);
  return out;
}

Holding attachmentHolding(double sizeBytes) {
  // Written as a negation so that NaN, which fails each comparison, is refused. Exactly 26214400
  // bytes is still accepted.
  if (!(sizeBytes <= kMaxAttachmentBytes)) return Holding::Refused;
  return sizeBytes <= kDataUrlBytes ? Holding::DataUrl : Holding::ObjectUrl;
}

}  // namespace tarvel::compose
