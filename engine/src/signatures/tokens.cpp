/*
 * Splits HTML into a flat list of tokens and writes such a list back, without building a tree.
 * tokenize looks for each "<", leaves tags to readTag and keeps what lies between as text.
 * Attribute values are decoded while reading, but text tokens keep their entities until a caller
 * runs decodeEntities, and serialize depends on that difference. Broken input is not refused: an
 * unclosed comment, quote or raw-text element runs to the end of the input.
 */
#include "tarvel/signatures/tokens.hpp"

#include <algorithm>
#include <cstdint>

#include "tarvel/text/html.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::signatures {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), lower);
  return out;
}

// Elements whose content is not searched for tags, so a "<" in a script does not start one.
bool isRawText(std::string_view name) {
  return name == "script" || name == "style" || name == "title" || name == "textarea" ||
         name == "xmp";
}

// Case-insensitive search for "</name" from `from`.
std::size_t findClosing(std::string_view html, std::string_view name, std::size_t from) {
  for (std::size_t i = html.find("</", from); i != std::string_view::npos;
       i = html.find("</", i + 2)) {
    // Later matches lie even closer to the end, so the search can stop here.
    if (i + 2 + name.size() > html.size()) return std::string_view::npos;
    // Only the HTML side is lowered, so name must be passed in lower case.
    if (lowered(html.substr(i + 2, name.size())) == name) return i;
  }
  return std::string_view::npos;
}

// Parses a tag starting at html[i] == '<' whose name starts at i+1 (or i+2 for an end tag).
// Returns the position after '>' (or the end of the input).
std::size_t readTag(std::string_view html, std::size_t i, Token& token) {
  const bool end = html[i + 1] == '/';
  std::size_t p = i + (end ? 2 : 1);
  std::size_t nameEnd = p;
  // A slash ends the name too, so "<br/>" is read as "br".
  while (nameEnd < html.size() && !isBlank(html[nameEnd]) && html[nameEnd] != '>' &&
         html[nameEnd] != '/')
    ++nameEnd;
  token.kind = end ? Token::Kind::End : Token::Kind::Start;
  token.name = lowered(html.substr(p, nameEnd - p));
  p = nameEnd;
  while (p < html.size()) {
    while (p < html.size() && (isBlank(html[p]) || html[p] == '/')) {
      // Only a slash directly before ">" marks the tag as self-closing; others between attributes
      // are skipped.
      if (html[p] == '/' && p + 1 < html.size() && html[p + 1] == '>') token.selfClosing = true;
      ++p;
    }
    if (p >= html.size()) return p;
    if (html[p] == '>') return p + 1;
    std::size_t a = p;
    // Stops before "/>" so that "<img alt/>" yields the attribute "alt" and the tag still counts
    // as self-closing.
    while (p < html.size() && !isBlank(html[p]) && html[p] != '>' && html[p] != '=' &&
           !(html[p] == '/' && p + 1 < html.size() && html[p + 1] == '>'))
      ++p;
    if (p == a) {  // a stray "=": skip it
      ++p;
      continue;
    }
    Attribute attribute{lowered(html.substr(a, p - a)), ""};
    // Looks ahead with q and leaves p alone until an "=" is found. In "<input disabled value=x>"
    // the blank after "disabled" is therefore not taken for part of a value.
    std::size_t q = p;
    while (q < html.size() && isBlank(html[q])) ++q;
    if (q < html.size() && html[q] == '=') {
      ++q;
      while (q < html.size() && isBlank(html[q])) ++q;
      if (q < html.size() && (html[q] == '"' || html[q] == '\'')) {
        const char quote = html[q];
        // A ">" inside quotes belongs to the value. Without a closing quote the value takes the
        // rest of the input.
        const std::size_t close = html.find(quote, q + 1);
        const std::size_t stop = close == std::string_view::npos ? html.size() : close;
        attribute.value = decodeEntities(html.substr(q + 1, stop - q - 1));
        p = close == std::string_view::npos ? html.size() : close + 1;
      } else {
        std::size_t v = q;
        while (v < html.size() && !isBlank(html[v]) && html[v] != '>') ++v;
        attribute.value = decodeEntities(html.substr(q, v - q));
        p = v;
      }
    }
    // A tag with hundreds of attributes is no signature; the rest are read past, not kept.
    if (!end && token.attributes.size() < 256 && !token.attribute(attribute.name)) {
      token.attributes.push_back(std::move(attribute));
    }
  }
  return p;
}

struct Named {
  std::string_view name;
  char32_t cp;
};
// Names are matched exactly, including case, and stand without "&" and ";". No entry may map to 0,
// which decodeEntities uses for "not found".
constexpr Named kNamed[] = {
    {"amp", '&'},       {"lt", '<'},        {"gt", '>'},        {"quot", '"'},
    {"apos", '\''},     {"nbsp", 0xA0},     {"copy", 0xA9},     {"reg", 0xAE},
    {"trade", 0x2122},  {"euro", 0x20AC},   {"middot", 0xB7},   {"bull", 0x2022},
    {"ndash", 0x2013},  {"mdash", 0x2014},  {"hellip", 0x2026}, {"rarr", 0x2192},
    {"larr", 0x2190},   {"laquo", 0xAB},    {"raquo", 0xBB},    {"lsquo", 0x2018},
    {"rsquo", 0x2019},  {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"eacute", 0xE9},
    {"egrave", 0xE8},   {"euml", 0xEB},     {"iuml", 0xEF},     {"ouml", 0xF6},
    {"uuml", 0xFC},     {"auml", 0xE4},     {"aacute", 0xE1},   {"oacute", 0xF3},
    {"ccedil", 0xE7},   {"szlig", 0xDF},    {"zwnj", 0x200C},   {"zwj", 0x200D},
    {"shy", 0xAD},      {"ensp", 0x2002},   {"emsp", 0x2003},   {"thinsp", 0x2009},
};

}  // namespace

// Returns nullptr when the attribute is absent and a pointer to an empty string when it has no
// value. The pointer goes into this token's list, so adding or removing attributes can invalidate
// it. Names read by readTag are lower case, so wanted must be too.
const std::string* Token::attribute(std::string_view wanted) const {
  for (const auto& a : attributes) {
    if (a.name == wanted) return &a.value;
  }
  return nullptr;
}

// An existing attribute keeps its place in the list; a new one goes at the end.
void Token::setAttribute(std::string_view wanted, std::string value) {
  for (auto& a : attributes) {
    if (a.name == wanted) {
      a.value = std::move(value);
      return;
    }
  }
  attributes.push_back({std::string(wanted), std::move(value)});
}

void Token::removeAttribute(std::string_view wanted) {
  attributes.erase(std::remove_if(attributes.begin(), attributes.end(),
                                  [&](const Attribute& a) { return a.name == wanted; }),
                   attributes.end());
}

// Void elements have no end tag in HTML, so code that tracks open elements must not wait for one.
// The name must be in lower case.
bool isVoidElement(std::string_view name) {
  static constexpr std::string_view kVoid[] = {"area", "base", "br",    "col",   "embed",
                                               "hr",   "img",  "input", "link",  "meta",
                                               "source", "track", "wbr", "param"};
  return std::find(std::begin(kVoid), std::end(kVoid), name) != std::end(kVoid);
}

std::vector<Token> tokenize(std::string_view html) {
  std::vector<Token> out;
  // Start of the text not yet put in a token. flushText does not move it, so each branch that
  // emits a token sets it together with i.
  std::size_t textStart = 0;
  auto flushText = [&](std::size_t upTo) {
    if (upTo > textStart) {
      if (!out.empty() && out.back().kind == Token::Kind::Text) {
        out.back().text.append(html.substr(textStart, upTo - textStart));
      } else {
        Token t;
        t.text = std::string(html.substr(textStart, upTo - textStart));
        out.push_back(std::move(t));
      }
    }
  };
  std::size_t i = 0;
  while (i < html.size()) {
    const std::size_t lt = html.find('<', i);
    // A "<" as the last character cannot open anything and goes out with the final flush as text.
    if (lt == std::string_view::npos || lt + 1 >= html.size()) break;
    const char next = html[lt + 1];
    // Must be tested before the "<!" branch, which would also match and would end the comment at
    // its first ">".
    if (html.substr(lt, 4) == "<!--") {
      flushText(lt);
      const std::size_t close = html.find("-->", lt + 4);
      Token c;
      c.kind = Token::Kind::Comment;
      c.text = std::string(html.substr(lt + 4, (close == std::string_view::npos ? html.size() : close) - lt - 4));
      out.push_back(std::move(c));
      i = textStart = close == std::string_view::npos ? html.size() : close + 3;
    } else if (next == '!' || next == '?') {
      flushText(lt);
      const std::size_t close = html.find('>', lt + 2);
      Token d;
      d.kind = Token::Kind::Doctype;
      d.text = std::string(html.substr(lt + 2, (close == std::string_view::npos ? html.size() : close) - lt - 2));
      out.push_back(std::move(d));
      i = textStart = close == std::string_view::npos ? html.size() : close + 1;
    } else if (isAlpha(next) || (next == '/' && lt + 2 < html.size() && isAlpha(html[lt + 2]))) {
      flushText(lt);
      Token tag;
      i = textStart = readTag(html, lt, tag);
      const bool raw = tag.kind == Token::Kind::Start && isRawText(tag.name) && !tag.selfClosing;
      // Copied because the tag is moved into the list before the name is used again.
      const std::string name = tag.name;
      out.push_back(std::move(tag));
      if (raw) {
        const std::size_t close = findClosing(html, name, i);
        const std::size_t stop = close == std::string_view::npos ? html.size() : close;
        if (stop > i) {
          // The kind is left at the default, which this code relies on being Text.
          Token body;
          body.text = std::string(html.substr(i, stop - i));
          out.push_back(std::move(body));
        }
        // Added even when the closing tag is missing, so a consumer that skips until the end tag,
        // as htmlToText does, finds one.
        Token end;
        end.kind = Token::Kind::End;
        end.name = name;
        out.push_back(std::move(end));
        const std::size_t gt = close == std::string_view::npos ? html.size() : html.find('>', close);
        i = textStart = gt == std::string_view::npos ? html.size() : gt + 1;
      }
    } else {
      i = lt + 1;  // a lone "<" is text
    }
  }
  flushText(html.size());
  return out;
}

std::string serialize(const std::vector<Token>& tokens) {
  std::string out;
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    const Token& t = tokens[k];
    switch (t.kind) {
      case Token::Kind::Text: {
        // Raw-text element bodies are written as they came; other text keeps its entities.
        const bool raw = k > 0 && tokens[k - 1].kind == Token::Kind::Start &&
                         (tokens[k - 1].name == "style" || tokens[k - 1].name == "script");
        if (raw) {
          out += t.text;
        } else {
          // "&" is left alone because the text still has its entities: "&amp;" would otherwise
          // become "&amp;amp;".
          for (char c : t.text) {
            if (c == '<') out += "&lt;";
            else if (c == '>') out += "&gt;";
            else out.push_back(c);
          }
        }
        break;
      }
      case Token::Kind::Start:
        out += "<" + t.name;
        // Values were decoded when read, so they must be escaped again. They are written in double
        // quotes whatever the source used, and an attribute without a value comes out as name="".
        for (const auto& a : t.attributes) out += " " + a.name + "=\"" + text::escapeHtml(a.value) + "\"";
        out += ">";
        break;
      case Token::Kind::End:
        out += "</" + t.name + ">";
        break;
      case Token::Kind::Comment:
        out += "<!--" + t.text + "-->";
        break;
      case Token::Kind::Doctype:
        out += "<!" + t.text + ">";
        break;
    }
  }
  return out;
}

// Decodes in one pass and does not look at its own output, so "&amp;lt;" becomes "&lt;" and not
// "<". Anything it does not recognise stays as written.
std::string decodeEntities(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] != '&') {
      out.push_back(s[i++]);
      continue;
    }
    const std::size_t semi = s.find(';', i + 1);
    // With no ";" within 12 positions the "&" is plain text.
    if (semi == std::string_view::npos || semi - i > 12) {
      out.push_back(s[i++]);
      continue;
    }
    const std::string_view ref = s.substr(i + 1, semi - i - 1);
    // Zero means unresolved: the "&" is then copied and reading goes on right after it.
    char32_t cp = 0;
    if (!ref.empty() && ref[0] == '#') {
      std::uint32_t n = 0;
      bool ok = ref.size() > 1;
      const bool hex = ref.size() > 1 && (ref[1] == 'x' || ref[1] == 'X');
      for (std::size_t k = hex ? 2 : 1; k < ref.size() && ok; ++k) {
        const char c = lower(ref[k]);
        const int digit = (c >= '0' && c <= '9') ? c - '0' : (hex && c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        // Testing n before multiplying keeps it far within 32 bits, however many digits follow.
        if (digit < 0 || n > 0x10FFFF) ok = false;
        else n = n * (hex ? 16 : 10) + static_cast<std::uint32_t>(digit);
      }
      // Zero, surrogates and values above 0x10FFFF become U+FFFD. "&#x20AC;" gives 0x20AC, the
      // euro sign, while "&#x;" has no digits and stays text.
      if (ok && (hex ? ref.size() > 2 : true)) cp = (n == 0 || n > 0x10FFFF || (n >= 0xD800 && n <= 0xDFFF)) ? 0xFFFD : n;
    } else {
      for (const auto& e : kNamed) {
        if (e.name == ref) cp = e.cp;
      }
    }
    if (cp == 0) {
      out.push_back(s[i++]);
      continue;
    }
    text::appendUtf8(cp, out);
    i = semi + 1;
  }
  return out;
}

}  // namespace tarvel::signatures
