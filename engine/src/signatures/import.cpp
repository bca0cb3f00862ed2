// Finished HTML made into a signature: clipboard fragments, conditional comments, style sheets
// inlined, documents reduced to their body.
#include <algorithm>
#include <map>

#include "tarvel/signatures/signature.hpp"
#include "tarvel/signatures/tokens.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::signatures {
namespace {

// Changes only A to Z, so UTF-8 sequences stay whole and the length stays the same.
std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The mark has to go before trimming and searching, as it would otherwise stand in front of the
// first tag as text.
std::string_view withoutBom(std::string_view s) {
  if (s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);
  return s;
}

// What lies between the clipboard's StartFragment and EndFragment comments, if both are there.
std::string fragment(std::string_view s) {
  // The markers are searched without their closing "-->", so extra text inside the start comment
  // does no harm. If a marker is missing, or they stand in the wrong order, the whole input is
  // used.
  const std::size_t start = s.find("<!--StartFragment");
  const std::size_t end = s.find("<!--EndFragment");
  if (start == std::string_view::npos || end == std::string_view::npos || end < start) return std::string(s);
  const std::size_t open = s.find("-->", start);
  if (open == std::string_view::npos || open > end) return std::string(s);
  return std::string(s.substr(open + 3, end - open - 3));
}

// "<!--[if …]>content<![endif]-->" becomes its content, inner ones first on later passes;
// then every leftover marker goes.
std::string resolveConditionals(std::string s) {
  // Each pass unwraps the innermost pairs. "<!--[if a]>x<!--[if b]>y<![endif]-->z<![endif]-->"
  // becomes "<!--[if a]>xyz<![endif]-->" after the first pass and "xyz" after the second. Nesting
  // deeper than 20 levels is left to the marker sweep below.
  static constexpr std::string_view kOpen = "<!--[if", kEnd = "<![endif]-->";
  for (int pass = 0; pass < 20; ++pass) {
    bool changed = false;
    std::string out;
    std::size_t i = 0;       // copied up to here
    std::size_t open = std::string::npos;  // the latest opening not yet closed, at or after i
    std::size_t nextOpen = s.find(kOpen);
    for (std::size_t close = s.find(kEnd); close != std::string::npos; close = s.find(kEnd, i)) {
      // Forward only, so a pass stays linear: the last opening before this end is innermost.
      while (nextOpen != std::string::npos && nextOpen < close) {
        open = nextOpen;
        nextOpen = s.find(kOpen, nextOpen + kOpen.size());
      }
      const std::size_t gt = open == std::string::npos ? std::string::npos : s.find("]>", open);
      // An end without a usable opening is copied as it stands, marker included; a later pass may
      // pair it, and otherwise the sweep removes it.
      if (open == std::string::npos || gt == std::string::npos || gt > close) {
        out.append(s, i, close + kEnd.size() - i);
      } else {
        out.append(s, i, open - i);
        out.append(s, gt + 2, close - gt - 2);
        changed = true;
      }
      i = close + kEnd.size();
      // An outer opening has already been copied to out by now, so it is forgotten here and paired
      // on the next pass.
      open = std::string::npos;
      if (nextOpen != std::string::npos && nextOpen < i) nextOpen = s.find(kOpen, i);
    }
    out.append(s, i, std::string::npos);
    s = std::move(out);
    if (!changed) break;
  }
  // Leftover markers: "<!--[if …]>", "<![endif]-->", "<![if …]>", "<![endif]>".
  std::string out;
  // Only the markers are removed and the content between them stays. An opening marker without
  // "]>" is copied as ordinary text, so the sweep cannot swallow the rest of the input.
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t end = std::string::npos;
    if (s.compare(i, 7, "<!--[if") == 0 || s.compare(i, 5, "<![if") == 0) {
      end = s.find("]>", i);
      if (end != std::string::npos) end += 2;
    } else if (s.compare(i, 12, "<![endif]-->") == 0) {
      end = i + 12;
    } else if (s.compare(i, 10, "<![endif]>") == 0) {
      end = i + 10;
    }
    if (end == std::string::npos) {
      out.push_back(s[i++]);
    } else {
      i = end;
    }
  }
  return out;
}

// importHtml cuts the collected list to this length, keeping the rules that come first.
constexpr std::size_t kMaxRules = 500;

// One simple selector with its declarations. parseRules never leaves both tag and klass empty, so
// no rule matches every element.
struct Rule {
  std::string tag;    // empty: any
  std::string klass;  // empty: any
  std::vector<std::pair<std::string, std::string>> declarations;
};

// Expects a lower-case name, as declarations() returns it. The prefix tests also take the longer
// names, such as "padding-left" and "border-collapse".
bool copiedProperty(const std::string& p) {
  static const char* kCopied[] = {"background-color", "color",       "font-size",   "font-family",
                                  "font-weight",      "line-height", "text-align",  "vertical-align"};
  if (std::find(std::begin(kCopied), std::end(kCopied), p) != std::end(kCopied)) return true;
  return p.rfind("padding", 0) == 0 || p.rfind("border", 0) == 0;
}

// Names are lowered and values keep their case. Only the first colon separates, so later colons
// stay in the value. Entries without a colon, a name or a value are dropped, and duplicates stay
// in order.
std::vector<std::pair<std::string, std::string>> declarations(std::string_view block) {
  std::vector<std::pair<std::string, std::string>> out;
  std::size_t i = 0;
  while (i < block.size()) {
    std::size_t semi = block.find(';', i);
    if (semi == std::string_view::npos) semi = block.size();
    const std::string_view decl = block.substr(i, semi - i);
    const std::size_t colon = decl.find(':');
    if (colon != std::string_view::npos) {
      std::string property = lowerAscii(text::trim(decl.substr(0, colon)));
      std::string value(text::trim(decl.substr(colon + 1)));
      if (!property.empty() && !value.empty()) out.emplace_back(std::move(property), std::move(value));
    }
    i = semi + 1;
  }
  return out;
}

// fontFace is only ever set to true, so one flag can be passed along over several style sheets.
std::vector<Rule> parseRules(std::string_view css, bool& fontFace) {
  static const char* kTags[] = {"table", "td", "th", "tr", "span", "div", "p", "a", "img", "tbody"};
  std::vector<Rule> rules;
  std::string sheet;
  // Comments out.
  for (std::size_t i = 0; i < css.size();) {
    if (css.compare(i, 2, "/*") == 0) {
      const std::size_t end = css.find("*/", i + 2);
      i = end == std::string_view::npos ? css.size() : end + 2;
    } else {
      sheet.push_back(css[i++]);
    }
  }
  std::size_t i = 0;
  while (i < sheet.size()) {
    const std::size_t open = sheet.find('{', i);
    if (open == std::string::npos) break;
    std::string selector(text::trim(std::string_view(sheet).substr(i, open - i)));
    if (!selector.empty() && selector[0] == '@') {
      if (lowerAscii(selector).rfind("@font-face", 0) == 0) fontFace = true;
      // Skip the whole at-rule block, nested braces included.
      int depth = 0;
      // The depth count finds the brace that closes the whole block, so rules nested in "@media"
      // are skipped with it and never inlined. An unclosed block runs to the end of the sheet and
      // ends the loop.
      std::size_t k = open;
      for (; k < sheet.size(); ++k) {
        if (sheet[k] == '{') ++depth;
        else if (sheet[k] == '}' && --depth == 0) break;
      }
      i = k + 1;
      continue;
    }
    const std::size_t close = sheet.find('}', open);
    // A last rule without its closing brace takes the rest of the sheet as its block.
    const std::size_t stop = close == std::string::npos ? sheet.size() : close;
    const std::string_view block = std::string_view(sheet).substr(open + 1, stop - open - 1);
    i = stop + 1;
    // One simple selector: tag.class, .class or one of the plain tags.
    if (selector.find_first_of(" ,>+~:[#*") != std::string::npos) continue;
    Rule rule;
    const std::size_t dot = selector.find('.');
    if (dot == std::string::npos) {
      rule.tag = lowerAscii(selector);
      if (std::find(std::begin(kTags), std::end(kTags), rule.tag) == std::end(kTags)) continue;
    } else {
      rule.tag = lowerAscii(selector.substr(0, dot));
      // The class keeps its case because hasClass compares exactly. With a class any tag is
      // accepted; the kTags list limits only bare tag selectors.
      rule.klass = selector.substr(dot + 1);
      if (rule.klass.empty() || rule.klass.find('.') != std::string::npos) continue;
    }
    for (auto& [p, v] : declarations(block)) {
      // Renamed so that the short form and "background-color" count as one property when applyRule
      // merges them.
      if (p == "background") p = "background-color";
      if (copiedProperty(p)) rule.declarations.emplace_back(p, v);
    }
    if (!rule.declarations.empty()) rules.push_back(std::move(rule));
  }
  return rules;
}

// Compares whole words of the attribute, so class "signature" does not match a rule for "sig".
bool hasClass(const Token& t, const std::string& klass) {
  const auto* value = t.attribute("class");
  if (!value) return false;
  std::size_t i = 0;
  const std::string_view v = *value;
  while (i < v.size()) {
    while (i < v.size() && v[i] == ' ') ++i;
    std::size_t e = i;
    while (e < v.size() && v[e] != ' ') ++e;
    if (v.substr(i, e - i) == klass) return true;
    i = e;
  }
  return false;
}

// The style attribute is taken apart and written anew, so its form is normalised as well: "COLOR :
// red" comes back as "color:red;".
void applyRule(Token& t, const Rule& rule) {
  auto decls = declarations(t.attribute("style") ? *t.attribute("style") : "");
  for (const auto& declaration : rule.declarations) {
    const std::string& property = declaration.first;
    auto it = std::find_if(decls.begin(), decls.end(),
                           [&](const auto& d) { return d.first == property; });
    if (it != decls.end()) it->second = declaration.second;
    else decls.push_back(declaration);
  }
  std::string style;
  for (const auto& [p, v] : decls) style += p + ":" + v + ";";
  t.setAttribute("style", style);
}

// Missing and blank sources count as not public, as do "file:" and "cid:" ones, which a recipient
// cannot load. Other forms pass, data URLs included.
bool publicSource(const std::string* src) {
  if (!src) return false;
  const std::string v = lowerAscii(text::trim(*src));
  return !v.empty() && v.rfind("file:", 0) != 0 && v.rfind("cid:", 0) != 0;
}

}  // namespace

Imported importHtml(std::string_view input) {
  Imported out;
  // Conditionals must be resolved before tokenizing: to the tokenizer they are comments, and the
  // loop below drops comments together with their content.
  const std::string resolved = resolveConditionals(fragment(text::trim(withoutBom(input))));
  std::vector<Token> tokens = tokenize(resolved);

  // Style sheets read, then the elements that are no part of a signature dropped.
  std::vector<Rule> rules;
  bool fontFace = false;
  // All sheets are read before any element is visited, so a sheet placed after the markup still
  // applies to it.
  for (std::size_t k = 0; k + 1 < tokens.size(); ++k) {
    if (tokens[k].kind == Token::Kind::Start && tokens[k].name == "style" &&
        tokens[k + 1].kind == Token::Kind::Text) {
      auto more = parseRules(tokens[k + 1].text, fontFace);
      rules.insert(rules.end(), more.begin(), more.end());
      // No real signature has this many; a hostile sheet would make inlining quadratic.
      if (rules.size() > kMaxRules) rules.resize(kMaxRules);
    }
  }
  std::vector<Token> kept;
  // Name of the element being dropped, empty when there is none. Everything up to its end tag
  // goes; without an end tag the rest of the input goes with it.
  std::string skipping;
  bool inBody = false, sawBody = false;
  std::vector<Token> bodyTokens;
  for (auto& t : tokens) {
    if (!skipping.empty()) {
      if (t.kind == Token::Kind::End && t.name == skipping) skipping.clear();
      continue;
    }
    if (t.kind == Token::Kind::Start &&
        (t.name == "script" || t.name == "style" || t.name == "title")) {
      skipping = t.name;
      continue;
    }
    if (t.kind == Token::Kind::Start && t.name == "meta") continue;
    if (t.kind == Token::Kind::Start && t.name == "link") continue;  // style sheets and the like
    if (t.kind == Token::Kind::Doctype || t.kind == Token::Kind::Comment) continue;
    // Only the tags themselves go; what they enclose is judged token by token.
    if (t.name == "html" || t.name == "head") continue;
    if (t.name == "body") {
      if (t.kind == Token::Kind::Start) sawBody = inBody = true;
      else inBody = false;
      continue;
    }
    if (t.kind == Token::Kind::Start) {
      for (const auto& rule : rules) {
        if ((rule.tag.empty() || rule.tag == t.name) && (rule.klass.empty() || hasClass(t, rule.klass))) {
          applyRule(t, rule);
        }
      }
    }
    // Once a body tag has been seen, only what lies inside the body is kept. A fragment without a
    // body tag passes whole.
    if (sawBody && !inBody) continue;
    kept.push_back(std::move(t));
  }
  // Empty Word paragraphs ("<o:p></o:p>") go.
  std::vector<Token> cleaned;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (kept[k].kind == Token::Kind::Start && kept[k].name == "o:p") {
      // Entities are decoded first so that "&nbsp;" is seen as a non-breaking space. A paragraph
      // holding one is kept, since Word writes its intended blank lines that way.
      std::size_t e = k + 1;
      while (e < kept.size() && kept[e].kind == Token::Kind::Text && text::trim(decodeEntities(kept[e].text)).empty() &&
             decodeEntities(kept[e].text).find("\xC2\xA0") == std::string::npos)
        ++e;
      if (e < kept.size() && kept[e].kind == Token::Kind::End && kept[e].name == "o:p") {
        // Jumps to the end tag, and the loop's own step then moves past it.
        k = e;
        continue;
      }
    }
    cleaned.push_back(std::move(kept[k]));
  }
  std::string html(text::trim(serialize(cleaned)));
  if (html.empty() && resolved.find('<') != std::string::npos && !sawBody) html = std::string(text::trim(resolved));
  // Nothing usable: the result stays empty and no warning is given, not even for a font-face rule
  // found earlier.
  if (html.empty()) return out;

  out.html = html;
  // Text, complexity and width are taken from the final HTML, so dropped parts of the document do
  // not count.
  out.text = htmlToText(html);
  out.complex = isComplexHtml(html);
  // measuredWidth gives nothing below 280; 560 then stands in, the same fallback that
  // signatureHtml uses.
  if (out.complex) out.designWidth = measuredWidth(html).value_or(560);
  int missing = 0;
  // Each image element counts, so the same unreachable picture used twice is reported as two.
  for (const auto& t : tokenize(html)) {
    if (t.kind == Token::Kind::Start && t.name == "img" && !publicSource(t.attribute("src"))) ++missing;
  }
  if (missing > 0) {
    out.warnings.push_back(std::to_string(missing) + (missing == 1 ? " afbeelding" : " afbeeldingen") +
                           " heeft geen publieke URL — upload ze opnieuw via het beeld-icoon of host ze online.");
  }
  // Matches signatureHtml, which scales complex HTML only when the signature is drawn without a
  // logo.
  if (out.complex) {
    out.warnings.push_back("Layout staat op \u201CZonder logo\u201D — je handtekening zit volledig in de HTML.");
  }
  if (fontFace) {
    out.warnings.push_back(
        "Custom lettertypes (@font-face) werken in de meeste mailclients niet — gebruik webfonts inline of "
        "standaard fonts in je HTML.");
  }
  return out;
}

std::string decodeFileText(std::string_view bytes) {
  // Only the byte-order mark decides. Text without one is taken as UTF-8 and returned as it is,
  // apart from a UTF-8 mark.
  const bool le = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
                  static_cast<unsigned char>(bytes[1]) == 0xFE;
  const bool be = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE &&
                  static_cast<unsigned char>(bytes[1]) == 0xFF;
  if (!le && !be) return std::string(withoutBom(bytes));
  std::string out;
  // Reads two bytes, so the caller must make sure that i + 1 is inside the input. The bytes 41 00
  // give "A" in little-endian order, as do 00 41 in big-endian order.
  auto unit = [&](std::size_t i) -> char32_t {
    const auto a = static_cast<unsigned char>(bytes[i]);
    const auto b = static_cast<unsigned char>(bytes[i + 1]);
    return le ? static_cast<char32_t>(a | (b << 8)) : static_cast<char32_t>((a << 8) | b);
  };
  // Starts after the mark. An odd last byte is no full unit and is dropped.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    char32_t cp = unit(i);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 3 < bytes.size()) {
      const char32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // A surrogate pair is one character: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        // The extra step skips the second half.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        // Only this unit is replaced; the next one is decoded on its own, so no valid character
        // after a broken pair is lost.
        cp = 0xFFFD;
      }
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      // Reached by a low half without its partner and by a high half at the very end of the input.
      cp = 0xFFFD;
    }
    text::appendUtf8(cp, out);
  }
  return out;
}

}  // namespace tarvel::signatures
