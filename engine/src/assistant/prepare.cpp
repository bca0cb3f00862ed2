/*
 * Turns raw mail into compact plain text for the assistant. assistantMailText picks the plain or
 * the HTML body, removes web addresses and image tokens, cuts the text at markers, filters it line
 * by line and then limits its length. The order matters: newlines are normalized before the line
 * filter, and the limit comes last so that removed text does not use up room. threadExcerpt runs
 * this for the last four messages and numbers them. Apart from constants the functions share no
 * state.
 */
#include "tarvel/assistant/prepare.hpp"

#include <cstdio>
#include <ctime>

#include "scan.hpp"
#include "tarvel/text/utf.hpp"
#include "tarvel/time/iso.hpp"

namespace tarvel::assistant {
namespace {

using namespace detail;

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";

// Folds only `s`, so the word must be given in lower case. `i` may not exceed s.size(), or the
// unsigned subtraction wraps around.
bool startsWithCi(std::string_view s, std::size_t i, std::string_view lowerWord) {
  if (s.size() - i < lowerWord.size()) return false;
  for (std::size_t k = 0; k < lowerWord.size(); ++k)
    if (lowerAscii(s[i + k]) != lowerWord[k]) return false;
  return true;
}

// Index of the first case-insensitive occurrence of an ASCII needle, or npos.
std::size_t findCi(std::string_view s, std::string_view lowerNeedle, std::size_t from = 0) {
  for (std::size_t i = from; i + lowerNeedle.size() <= s.size(); ++i)
    if (startsWithCi(s, i, lowerNeedle)) return i;
  return npos;
}

// Compared with the whole text between brackets, so "[Company]" is removed and "[company name]"
// stays.
constexpr std::string_view kPlaceholders[] = {"mobilephone", "emailaddress", "website", "address",
                                              "x",           "company",      "title"};
constexpr std::string_view kImageHosts[] = {"googleusercontent.com", "ggpht.com", "gstatic.com"};

std::string cutTokensFromMarkers(std::string s) {
  // "✦ samenvatting:" and "thread: <n> bericht" start text the client wrote itself.
  const std::string lower = text::toLower(s);
  // `cut` starts at the first summary marker, or npos, and the loop looks only for a thread marker
  // before it, so the earlier of the two wins.
  std::size_t cut = lower.find("\xE2\x9C\xA6 samenvatting:");
  for (std::size_t i = lower.find("thread:"); i != npos && i < cut;
       i = lower.find("thread:", i + 1)) {
    std::size_t j = i + 7;
    while (j < lower.size() && isBlank(lower[j])) ++j;
    const std::size_t digits = j;
    while (j < lower.size() && isDigit(lower[j])) ++j;
    // Without a number it is ordinary text, such as "thread: zie onder".
    if (j == digits) continue;
    while (j < lower.size() && isBlank(lower[j])) ++j;
    if (lower.compare(j, 7, "bericht") == 0) {
      cut = i;
      break;
    }
  }
  if (cut != npos) s.resize(cut);
  return s;
}

// The word alone is not enough, a colon must follow: "Van: Sanne" is a label, "Van harte" is not.
bool isHeaderLabel(std::string_view line) {
  for (auto w : {"from", "van", "sent", "verzonden", "to", "aan", "cc", "bcc", "subject",
                 "onderwerp", "date", "datum"}) {
    const std::size_t e = matchPhrase(line, 0, w);
    if (e == npos) continue;
    std::size_t k = e;
    while (k < line.size() && isBlank(line[k])) ++k;
    if (k < line.size() && line[k] == ':') return true;
  }
  return false;
}

// Needs two or more dashes and then the word, as in "---- Forwarded message". A bare "--" is not a
// marker.
bool isForwardMarker(std::string_view line) {
  if (line.substr(0, 2) != "--") return false;
  std::size_t i = 0;
  while (i < line.size() && line[i] == '-') ++i;
  while (i < line.size() && isBlank(line[i])) ++i;
  return startsWithCi(line, i, "doorgestuurd") || startsWithCi(line, i, "forwarded");
}

// One or two digits, a colon or point, and two more digits: "9:30" or "14.05". The values are not
// checked against a real clock; cleanLines asks only inside a header block.
bool startsWithClock(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && i < 2 && isDigit(line[i])) ++i;
  return i > 0 && i + 2 < line.size() && (line[i] == ':' || line[i] == '.') &&
         isDigit(line[i + 1]) && isDigit(line[i + 2]);
}

// Also true for an empty line, which cleanLines has already handled by then.
bool isSeparatorLine(std::string_view line) {
  for (char c : line)
    if (std::string_view("-_=*~#.|").find(c) == npos && !isBlank(c)) return false;
  return true;
}

std::string cleanLines(std::string_view s) {
  std::vector<std::string> kept;
  // Set by a header label or forward marker, and cleared by a line that opens with a time or by
  // the first line that is kept. Blank lines leave it on.
  bool inHeader = false;
  for (auto raw : splitLines(s)) {
    const auto line = text::trim(raw);
    if (line.empty()) {
      // Keeps one blank line between paragraphs and none at the start; assistantMailText trims a
      // trailing one.
      if (!kept.empty() && !kept.back().empty()) kept.emplace_back();
      continue;
    }
    if (isHeaderLabel(line) || isForwardMarker(line)) {
      inHeader = true;
      continue;
    }
    if (inHeader && text::utf16Length(line) < 120 && line.find('@') != npos) continue;
    if (inHeader && startsWithClock(line)) {
      inHeader = false;
      continue;
    }
    if (startsWithAnyWord(line, {"wanneer", "when", "organisator", "organizer", "gasten", "guests",
                                 "deelnemen", "join", "location", "locatie", "deelnemer"}))
      continue;
    const std::string lower = lowerAsciiCopy(line);
    if (lower == "deze afspraak is geannuleerd." || lower == "deze vergadering is geannuleerd.")
      continue;
    if (text::utf16Length(line) < 140 && hasEmailAddress(line) && line.find_first_of(".!?") == npos)
      continue;
    if (isSeparatorLine(line) || text::utf16Length(line) < 2) continue;
    inHeader = false;
    kept.emplace_back(line);
  }
  return joinLines(kept);
}

// Gives day, month and time in the local zone of the process, without the year, such as "3 mrt
// 09:05". Input that cannot be parsed or converted comes back unchanged.
std::string shortDutchTime(std::string_view iso) {
  static constexpr const char* kMonths[] = {"jan", "feb", "mrt", "apr", "mei", "jun",
                                            "jul", "aug", "sep", "okt", "nov", "dec"};
  const auto ms = time::parseIso(iso);
  if (!ms) return std::string(iso);
  std::time_t seconds = static_cast<std::time_t>(ms.value() / 1000);
  std::tm tm{};
  if (!localtime_r(&seconds, &tm)) return std::string(iso);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d %s %02d:%02d", tm.tm_mday, kMonths[tm.tm_mon], tm.tm_hour,
                tm.tm_min);
  return buf;
}

}  // namespace

// A name of only white space counts as missing, and the address takes its place. Stopping at "@"
// then gives the part before it.
std::string firstName(const Mail& mail) {
  const std::string& source = trimCopy(mail.fromName).empty() ? mail.fromEmail : mail.fromName;
  const auto t = text::trim(source);
  std::size_t end = 0;
  while (end < t.size() && !isSpaceByte(t[end]) && t[end] != '@') ++end;
  return std::string(t.substr(0, end));
}

std::string htmlToText(std::string_view html) {
  std::string out;
  out.reserve(html.size() / 2);
  for (std::size_t i = 0; i < html.size();) {
    if (html[i] != '<') {
      // Just four entities are decoded and others stay as typed. The output is not scanned again,
      // so "&amp;lt;" ends as "&lt;" and not as "<".
      if (html[i] == '&') {
        bool done = false;
        for (auto [entity, value] : {std::pair<std::string_view, std::string_view>{"&nbsp;", " "},
                                     {"&amp;", "&"},
                                     {"&lt;", "<"},
                                     {"&gt;", ">"}}) {
          if (startsWithCi(html, i, entity)) {
            out += value;
            i += entity.size();
            done = true;
            break;
          }
        }
        if (done) continue;
      }
      out += html[i++];
      continue;
    }
    // Script and style blocks go with their content.
    bool dropped = false;
    for (std::string_view block : {"script", "style"}) {
      if (startsWithCi(html, i + 1, block)) {
        // The ">" is left out so that "</script >" is found too. If the closing tag or its ">" is
        // missing, the rest of the input is dropped.
        const std::string close = "</" + std::string(block);
        const std::size_t end = findCi(html, close, i);
        const std::size_t gt = end == npos ? npos : html.find('>', end);
        i = gt == npos ? html.size() : gt + 1;
        out += ' ';
        dropped = true;
        break;
      }
    }
    if (dropped) continue;
    const std::size_t gt = html.find('>', i);
    const std::string_view tag = html.substr(i, gt == npos ? npos : gt - i + 1);
    const bool lineBreak =
        startsWithCi(tag, 1, "br") || startsWithCi(tag, 1, "/p") || startsWithCi(tag, 1, "/div");
    // A tag leaves white space behind, so the words on either side do not fuse: "a<br>b" ends as
    // "a b".
    out += lineBreak ? '\n' : ' ';
    i = gt == npos ? html.size() : gt + 1;
  }
  // All white space, new lines included, collapses to single spaces.
  return text::collapseWhitespace(out);
}

std::string removeTokens(std::string_view input) {
  std::string out;
  out.reserve(input.size());
  const std::string_view s = input;
  for (std::size_t i = 0; i < s.size();) {
    const char lc = lowerAscii(s[i]);
    // The letter is tested first, so urlEnd is not called at every byte.
    if (lc == 'h') {
      const std::size_t end = urlEnd(s, i);
      if (end != npos && startsWithCi(s, i, "http")) {
        i = end;
        continue;
      }
    }
    if (s[i] == '[') {
      const std::size_t close = s.find(']', i);
      // Bracketed text goes only if it closes within 400 bytes and is a known token. An unclosed
      // "[" or a reference such as "[1]" is copied as usual.
      if (close != npos && close - i < 400) {
        const auto inner = lowerAsciiCopy(s.substr(i + 1, close - i - 1));
        bool token = inner.rfind("cid:", 0) == 0 || inner.rfind("img", 0) == 0;
        for (auto p : kPlaceholders) token = token || inner == p;
        if (token) {
          i = close + 1;
          continue;
        }
      }
    }
    out += s[i++];
  }
  return out;
}

std::string assistantMailText(const Mail& mail, std::size_t limit) {
  std::string body = trimCopy(mail.bodyText);
  if (!mail.bodyHtml.empty() && (text::utf16Length(body) < 48 || body == mail.bodyHtml)) {
    std::string fromHtml = htmlToText(mail.bodyHtml);
    // The HTML text wins only if it is longer: a plain body of 20 units gives way to 300 units
    // from the HTML, but not to 10.
    if (text::utf16Length(fromHtml) > text::utf16Length(body)) body = std::move(fromHtml);
  }
  std::string s = removeTokens(normalizeNewlines(body));
  s = cutTokensFromMarkers(std::move(s));
  // Tokens of image hosts ("lh3.googleusercontent.com/…") that were not full addresses.
  for (auto host : kImageHosts) {
    // Searches from the start again after each erase, as positions have shifted. Each round
    // removes at least the host itself, so the loop ends.
    for (std::size_t at = s.find(host); at != npos; at = s.find(host)) {
      std::size_t b = at, e = at + host.size();
      while (b > 0 && !isSpaceByte(s[b - 1])) --b;
      while (e < s.size() && !isSpaceByte(s[e])) ++e;
      s.erase(b, e - b);
    }
  }
  s = trimCopy(collapseBlankRuns(cleanLines(s)));
  // The limit counts UTF-16 units and leaves out the ellipsis: with 1800 the result can reach
  // 1801.
  if (text::utf16Length(s) > limit) s = trimCopy(text::cutUtf16(s, limit)) + std::string(kEllipsis);
  return s;
}

std::string threadExcerpt(const std::vector<Mail>& messages) {
  std::string out;
  // The test keeps the unsigned subtraction from wrapping. With six messages `first` is 2, and
  // messages[2] is shown as [1].
  const std::size_t first = messages.size() > 4 ? messages.size() - 4 : 0;
  for (std::size_t i = first, n = 1; i < messages.size(); ++i, ++n) {
    const Mail& m = messages[i];
    if (!out.empty()) out += "\n\n---\n\n";
    const std::string sender = trimCopy(m.fromName).empty() ? m.fromEmail : trimCopy(m.fromName);
    out += "[" + std::to_string(n) + "] " + sender + " (" + shortDutchTime(m.receivedAt) + ")\n";
    const std::string body = assistantMailText(m, 1800);
    // A message without usable text still gets its heading and a placeholder, so it does not
    // vanish from the numbering.
    out += body.empty() ? "(geen leesbare tekst)" : body;
  }
  return out;
}

}  // namespace tarvel::assistant
