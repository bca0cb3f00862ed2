/*
 * Builds the plain text and the HTML of an outgoing mail from what was typed. `assemble` splits
 * off the quoted part, decides whether the signature must be added, and then builds both forms
 * side by side, in the order intro, signature, quote. Inline images travel through the text as
 * markers of the form ![name](cid:id). `findMarkers` is the one place that reads them, so the
 * text, the HTML and the choice of inline attachments agree on what a marker is.
 */
#include "tarvel/send/body.hpp"

#include <algorithm>

#include "tarvel/text/html.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::send {
namespace {

constexpr std::string_view kImageStyle = "max-width:100%;height:auto;display:block;margin:8px 0;border:0";

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimEnd(std::string_view s) {
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::string markerText(const InlineMarker& m) {
  if (m.name.empty() || m.name == "afbeelding") return "[afbeelding]";
  return "[afbeelding: " + m.name + "]";
}

// Each marker replaced by what `render` makes of it, the text between by what `plain` makes of it.
template <class Render, class Plain>
std::string replaceMarkers(std::string_view text, Render render, Plain plain) {
  std::string out;
  std::size_t at = 0;
  for (const auto& m : findMarkers(text)) {
    out += plain(text.substr(at, m.start - at));
    out += render(m);
    at = m.end;
  }
  out += plain(text.substr(at));
  return out;
}

std::string lineHtml(std::string_view line) {
  return replaceMarkers(
      line,
      [](const InlineMarker& m) {
        // The name and the id come from the typed text and land inside quoted attributes, so both
        // are escaped.
        return "<img src=\"cid:" + text::escapeHtml(m.contentId) + "\" alt=\"" +
               text::escapeHtml(m.name) + "\" style=\"" + std::string(kImageStyle) + "\">";
      },
      [](std::string_view s) { return text::escapeHtml(s); });
}

bool containsSignature(std::string_view intro, std::string_view signature) {
  // Letter case and the amount of white space do not count. An empty needle is found in any text,
  // so `assemble` calls this only for a signature that has text.
  const std::string needle = text::toLower(text::collapseWhitespace(signature));
  return text::toLower(text::collapseWhitespace(intro)).find(needle) != std::string::npos;
}

}  // namespace

std::vector<InlineMarker> findMarkers(std::string_view text) {
  std::vector<InlineMarker> out;
  std::size_t from = 0;
  while ((from = text.find("![", from)) != std::string_view::npos) {
    const std::size_t close = text.find_first_of("]\n", from + 2);
    // With no "]" or line break left, no later marker can be closed either, so the search ends.
    if (close == std::string_view::npos) break;
    constexpr std::string_view kCid = "](cid:";
    if (text[close] != ']' || text.substr(close, kCid.size()) != kCid) {
      from += 2;
      continue;
    }
    // For "![a](cid:x1)" `close` is 3, the id starts at 9 and its ")" is at 11, so the marker runs
    // from 0 up to 12. An id that is empty or holds a blank makes it ordinary text.
    const std::size_t idStart = close + kCid.size();
    std::size_t idEnd = idStart;
    while (idEnd < text.size() && text[idEnd] != ')' && !isBlank(text[idEnd])) ++idEnd;
    if (idEnd == idStart || idEnd >= text.size() || text[idEnd] != ')') {
      from += 2;
      continue;
    }
    out.push_back({from, idEnd + 1, std::string(text.substr(from + 2, close - from - 2)),
                   std::string(text.substr(idStart, idEnd - idStart))});
    from = idEnd + 1;
  }
  return out;
}

Parts splitAtQuote(std::string_view body) {
  std::size_t cut = std::string_view::npos;
  for (auto marker : {kForwardMarker, kForwardMarkerEn, kHistoryMarker}) {
    // The earliest marker wins. npos is the largest value of its type, so a marker that is absent
    // does not affect the minimum.
    cut = std::min(cut, body.find(marker));
  }
  if (cut == std::string_view::npos) return {std::string(body), ""};
  return {std::string(body.substr(0, cut)), std::string(body.substr(cut))};
}

std::string linesToHtml(std::string_view text) {
  std::string out;
  std::size_t at = 0;
  // The comparison includes the size, so text after the last line break counts as a line even when
  // it is empty: "a\n" gives a div and a "<br>".
  while (at <= text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out += text::trim(line).empty() ? "<br>" : "<div>" + lineHtml(line) + "</div>";
    at = end + 1;
  }
  return out;
}

std::string presentationTable(std::string_view content, std::string_view style) {
  // The style goes on both the table and its cell, behind a fixed declaration, hence the leading
  // ";". Style and content are inserted as they are, so text must already be escaped.
  const std::string styled = style.empty() ? "" : std::string(";") + std::string(style);
  return "<table role=\"presentation\" width=\"100%\" cellpadding=\"0\" cellspacing=\"0\" "
         "border=\"0\" style=\"width:100%" + styled + "\"><tr><td style=\"padding:0" + styled +
         "\">" + std::string(content) + "</td></tr></table>";
}

Bodies assemble(std::string_view body, const std::optional<SignatureForms>& signature) {
  const Parts parts = splitAtQuote(body);
  const std::string_view intro = trimEnd(parts.intro);
  // An image-only signature has no text to look for; its HTML still goes along.
  const bool hasText = signature && !text::trim(signature->text).empty();
  // A signature with text is added unless the intro already contains it. One with only HTML has
  // nothing to compare and is added whenever that HTML is not empty.
  const bool addSignature = signature && (hasText ? !containsSignature(intro, signature->text)
                                                  : !signature->html.empty());

  std::string plain(intro);
  // Parts are separated by one blank line, but the first has none before it: intro "Hi", signature
  // "Jan" and quote "Q" give "Hi\n\nJan\n\nQ".
  if (addSignature && hasText) plain += (plain.empty() ? "" : "\n\n") + std::string(text::trim(signature->text));
  if (!parts.quoted.empty()) plain += (plain.empty() ? "" : "\n\n") + parts.quoted;

  std::string inner;
  // A designed signature whose text was typed out keeps its own form: its HTML takes the place of
  // the typed copy, the text around it stays where it was.
  const auto typed = signature && hasText && !addSignature && !signature->html.empty()
                         ? text::findLoose(intro, signature->text)
                         : std::nullopt;
  // When the loose search finds no place for the typed signature, the intro is converted whole and
  // the typed copy stays in it.
  if (typed) {
    const std::string_view before = trimEnd(intro.substr(0, typed->first));
    const std::string_view after = text::trim(intro.substr(typed->second));
    if (!text::trim(before).empty()) inner += presentationTable(linesToHtml(before));
    inner += signature->html;
    if (!after.empty()) inner += presentationTable(linesToHtml(after));
  } else if (!text::trim(intro).empty()) {
    inner += presentationTable(linesToHtml(intro));
  }
  if (addSignature) inner += signature->html;
  if (!parts.quoted.empty()) inner += presentationTable(linesToHtml(trimEnd(parts.quoted)));

  Bodies out;
  out.text = replaceMarkers(plain, markerText, [](std::string_view s) { return std::string(s); });
  // The content without the outer table is kept as well as the wrapped form.
  out.inner = inner;
  out.html = inner.empty() ? "<p></p>" : presentationTable(inner, kBodyStyle);
  return out;
}

std::vector<AttachmentMeta> attachmentsToSend(std::string_view body,
                                              std::vector<AttachmentMeta> attachments) {
  const auto markers = findMarkers(body);
  for (auto& a : attachments) {
    if (!a.isInline) continue;
    const bool referenced = a.contentId && std::any_of(markers.begin(), markers.end(), [&](const auto& m) {
                              return m.contentId == *a.contentId;
                            });
    // Nothing in the text shows this image any more, so it goes along as an ordinary attachment
    // instead of being dropped. Its content id is cleared together with the flag.
    if (!referenced) {
      a.isInline = false;
      a.contentId.reset();
    }
  }
  return attachments;
}

}  // namespace tarvel::send
