// Signatures as plain text: selection, name substitution and the text form of HTML.
#include <algorithm>

#include "tarvel/signatures/signature.hpp"
#include "tarvel/signatures/tokens.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::signatures {
namespace {

// ASCII only: bytes of multi-byte UTF-8 characters do not count as word characters.
bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Exact match, so the name must be lower case already, as readTag leaves it.
bool isBlock(std::string_view name) {
  static constexpr std::string_view kBlocks[] = {
      "div", "p",  "li", "tr", "h1", "h2",         "h3",      "h4",      "h5",
      "h6",  "table", "blockquote", "section", "article", "header", "footer"};
  return std::find(std::begin(kBlocks), std::end(kBlocks), name) != std::end(kBlocks);
}

// Changes ASCII letters only, so the length stays the same and offsets found in the lowered copy
// also hold in the original. htmlToText relies on this when it cuts the scheme off a link.
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Ends the current line at most once, so nested or adjacent blocks do not stack up blank lines. An
// empty buffer gets no break.
void newLine(std::string& out) {
  if (!out.empty() && out.back() != '\n') out.push_back('\n');
}

// Runs of blanks as one space, as a page shows them.
std::string collapsed(std::string_view s) {
  std::string out;
  bool blank = false;
  for (char c : s) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out.push_back(' ');
    if (blank && out.empty()) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  // A trailing blank is kept, because the next text token may continue the line: "Jan <b>Smit</b>"
  // arrives as "Jan " and "Smit" and must not become "JanSmit".
  if (blank) out.push_back(' ');
  return out;
}

void replaceAll(std::string& s, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement is not scanned again. "from" must
  // not be empty, or the search would match at every position.
  for (std::size_t i = s.find(from); i != std::string::npos; i = s.find(from, i + to.size())) {
    s.replace(i, from.size(), to);
  }
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isAddressChar(char c) {
  return isWordChar(c) || c == '.' || c == '%' || c == '+' || c == '-';
}

// Line breaks into contact lines that copy-paste glued together.
std::string unglue(const std::string& s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    // "info@x.nl+31 6…" / "x.nl020…": a phone number after ".nl".
    if (i >= 3 && s.compare(i - 3, 3, ".nl") == 0 && (isDigit(c) || c == '+') &&
        (i + 1 < s.size() && (isDigit(s[i + 1]) || s[i + 1] == ' '))) {
      out.push_back('\n');
    }
    // "…nlwww.x.nl": a web address glued to what precedes it.
    if (s.compare(i, 4, "www.") == 0 && i > 0 && s[i - 1] != '\n' && s[i - 1] != ' ' &&
        s[i - 1] != '/' && s[i - 1] != '.') {
      out.push_back('\n');
    }
    // "…nlKerkstraat 1": a street name glued to the line before.
    if (isUpper(c) && i > 0 && (isLower(s[i - 1]) || isDigit(s[i - 1]) || s[i - 1] == '.')) {
      std::size_t e = i + 1;
      while (e < s.size() && isLower(s[e])) ++e;
      // The word must be longer than "straat" itself, so the six letters compared lie after the
      // capital. In "nlKerkstraat 1" the word is 10 characters long and the break goes before the
      // "K".
      if (e - i > 6 && s.compare(e - 6, 6, "straat") == 0) out.push_back('\n');
    }
    // A stray "E" (or "E:") before an address: the label of a contact line.
    if (c == 'E' && (i == 0 || !isWordChar(s[i - 1]))) {
      std::size_t k = i + 1;
      if (k < s.size() && s[k] == ':') ++k;
      while (k < s.size() && s[k] == ' ') ++k;
      std::size_t a = k;
      while (a < s.size() && isAddressChar(s[a])) ++a;
      if (k > i + 1 && a > k && a < s.size() && s[a] == '@') {
        // The loop's own ++i then lands on k, the first character of the address.
        i = k - 1;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

std::string tidy(std::string s) {
  for (std::string_view invisible :
       {"\xEF\xBF\xBD", "\xE2\x80\x8B", "\xE2\x80\x8C", "\xE2\x80\x8D", "\xE2\x81\xA0",
        "\xEF\xBB\xBF"}) {
    replaceAll(s, invisible, "");
  }
  // Must come before unglue, which tests for the plain space only.
  replaceAll(s, "\xC2\xA0", " ");
  s = unglue(s);
  // Blanks around line breaks go; three or more breaks become two.
  std::string lines;
  std::size_t start = 0;
  // The "<=" lets a text that ends in a line break yield one last empty line, so the number of
  // breaks is kept.
  while (start <= s.size()) {
    std::size_t nl = s.find('\n', start);
    if (nl == std::string::npos) nl = s.size();
    if (start > 0) lines.push_back('\n');
    lines += std::string(text::trim(std::string_view(s).substr(start, nl - start)));
    start = nl + 1;
  }
  std::string out;
  std::size_t run = 0;
  for (char c : lines) {
    // Counts breaks in a row. Lines were trimmed first, so a line of blanks counts as empty here:
    // "a\n \n\nb" becomes "a\n\nb".
    run = c == '\n' ? run + 1 : 0;
    if (run <= 2) out.push_back(c);
  }
  return std::string(text::trim(out));
}

constexpr std::size_t kMaxNesting = 64;

// Text gathered inside an open link or table cell. It is held apart because how it is written
// depends on the whole content and, for a link, on its href. Cells leave href empty.
struct Capture {
  enum class Kind { Link, Cell } kind;
  std::string href;
  std::string text;
};

}  // namespace

// Returns an index into ids. The mailbox's own choice is tried first, then the default, and an id
// that is not in the list is passed over. With ids {a, b}, mapped "x" and default "b" the result
// is 1; if neither is found it is 0, the first signature. An empty list gives nullopt.
std::optional<std::size_t> selectSignature(const std::vector<std::string>& ids,
                                           const std::optional<std::string>& mappedForMailbox,
                                           const std::optional<std::string>& defaultId) {
  if (ids.empty()) return std::nullopt;
  for (const auto* wanted : {&mappedForMailbox, &defaultId}) {
    if (!*wanted) continue;
    const auto it = std::find(ids.begin(), ids.end(), **wanted);
    if (it != ids.end()) return static_cast<std::size_t>(it - ids.begin());
  }
  return 0;
}

// Puts the name in place of the whole word "Jij" and of {naam}, {name} or {displayname} in any
// letter case. A blank name leaves the text as it is. The inserted name is not scanned again, so a
// placeholder inside it stays literal.
std::string substituteName(std::string_view text, std::string_view name) {
  if (text::trim(name).empty()) return std::string(text);
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.compare(i, 3, "Jij") == 0 && (i == 0 || !isWordChar(text[i - 1])) &&
        (i + 3 >= text.size() || !isWordChar(text[i + 3]))) {
      out += name;
      i += 3;
      continue;
    }
    if (text[i] == '{') {
      const std::size_t close = text.find('}', i);
      // Twelve is just enough for "{displayname}", whose closing brace is 12 positions after the
      // opening one. A brace without a near partner is copied as text.
      if (close != std::string_view::npos && close - i <= 12) {
        const std::string key = lowerAscii(text.substr(i + 1, close - i - 1));
        if (key == "naam" || key == "name" || key == "displayname") {
          out += name;
          i = close + 1;
          continue;
        }
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

// Walks the tokens once and writes to the innermost open capture, or to the result when none is
// open. Closing a capture formats its text into the one around it, and tidy cleans up the whole at
// the end.
std::string htmlToText(std::string_view html) {
  std::string out;
  std::vector<Capture> captures;
  auto sink = [&]() -> std::string& { return captures.empty() ? out : captures.back().text; };
  // The capture must be popped before this is called, since sink() has to return the buffer around
  // it.
  auto finish = [&](Capture c) {
    std::string& to = sink();
    if (c.kind == Capture::Kind::Cell) {
      // Each cell ends its line, so the columns of a row come out below each other.
      to += std::string(text::trim(c.text));
      to.push_back('\n');
      return;
    }
    const std::string href(text::trim(c.href));
    const std::string lower = lowerAscii(href);
    const std::string label(text::trim(c.text));
    if (lower.rfind("mailto:", 0) == 0) {
      std::string address = href.substr(7);
      address = address.substr(0, address.find('?'));
      to += address + "\n";
    } else if (lower.rfind("tel:", 0) == 0) {
      std::string number;
      for (char ch : href.substr(4)) {
        if (ch != ' ') number.push_back(ch);
      }
      to += number + "\n";
    } else if (lower.rfind("http://", 0) == 0 || lower.rfind("https://", 0) == 0 ||
               lower.rfind("www.", 0) == 0) {
      to += (label.empty() ? href : label) + "\n";
    } else {
      // Any other href, or none, leaves the link's text inline with its blanks and without a line
      // break.
      to += c.text;
    }
  };

  std::string skipping;  // inside a style, script or title element: its text is no signature text
  for (const auto& t : tokenize(html)) {
    if (!skipping.empty()) {
      if (t.kind == Token::Kind::End && t.name == skipping) skipping.clear();
      continue;
    }
    switch (t.kind) {
      case Token::Kind::Text:
        // Entities are decoded first, so blanks written as references collapse too. A non-breaking
        // space is not collapsed here and survives until tidy makes it a plain space.
        sink() += collapsed(decodeEntities(t.text));
        break;
      case Token::Kind::Start:
        if (t.name == "style" || t.name == "script" || t.name == "title") {
          skipping = t.name;
        } else if (t.name == "br") {
          // Added without newLine's check, so two in a row leave a blank line.
          sink().push_back('\n');
        } else if (captures.size() >= kMaxNesting && (t.name == "a" || t.name == "td" || t.name == "th")) {
          // Deeper than any real signature: read on as plain text rather than copy it up each level.
        } else if (t.name == "a") {
          const std::string* href = t.attribute("href");
          captures.push_back({Capture::Kind::Link, href ? *href : "", ""});
        } else if (t.name == "td" || t.name == "th") {
          captures.push_back({Capture::Kind::Cell, "", ""});
        } else if (isBlock(t.name)) {
          newLine(sink());
        }
        break;
      case Token::Kind::End:
        if (t.name == "a" || t.name == "td" || t.name == "th") {
          const auto kind = t.name == "a" ? Capture::Kind::Link : Capture::Kind::Cell;
          // Close up to the nearest capture of this kind; a stray end tag changes nothing.
          auto it = std::find_if(captures.rbegin(), captures.rend(),
                                 [&](const Capture& c) { return c.kind == kind; });
          // Leaves the switch, not the token loop.
          if (it == captures.rend()) break;
          // Captures left open inside this one are finished first: in "<td><a href=…>x</td>" the
          // link is written into the cell, then the cell into its surroundings.
          while (!captures.empty()) {
            Capture c = std::move(captures.back());
            captures.pop_back();
            const bool done = c.kind == kind;
            finish(std::move(c));
            if (done) break;
          }
        } else if (isBlock(t.name)) {
          newLine(sink());
        }
        break;
      default:
        break;
    }
  }
  // Elements still open at the end are closed from the inside out, so their text is not lost.
  while (!captures.empty()) {
    Capture c = std::move(captures.back());
    captures.pop_back();
    finish(std::move(c));
  }
  return tidy(out);
}

// The HTML body wins unless it is blank. The name goes in after the conversion, so a "<" or "&" in
// it is not read as markup.
std::string signatureText(const Signature& s, std::string_view displayName) {
  const std::string text = !text::trim(s.bodyHtml).empty() ? htmlToText(s.bodyHtml)
                                                          : std::string(text::trim(s.body));
  return substituteName(text, displayName);
}

// Takes the first source that is not blank: the selected text, the legacy one, then a greeting
// built from the name. The selected text is returned as it came, while the legacy text is trimmed
// and gets the name filled in. With all three blank the result is empty.
std::string assistantText(std::string_view selectedText, std::string_view legacy,
                          std::string_view displayName) {
  if (!text::trim(selectedText).empty()) return std::string(selectedText);
  if (!text::trim(legacy).empty()) return substituteName(text::trim(legacy), displayName);
  if (!text::trim(displayName).empty()) {
    return "Met vriendelijke groet,\n" + std::string(text::trim(displayName));
  }
  return "";
}

}  // namespace tarvel::signatures
