// Signatures as HTML for the mail: designed ones styled, imported ones scaled to their width.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tarvel/signatures/signature.hpp"
#include "tarvel/signatures/tokens.hpp"
#include "tarvel/text/html.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::signatures {
namespace {

// The id is never copied into the output; an unknown one gets the last stack. The stacks hold no
// quotes, because they are placed inside a double-quoted style attribute.
std::string fontStack(std::string_view id) {
  if (id == "arial") return "Arial, Helvetica, sans-serif";
  if (id == "verdana") return "Verdana, Geneva, sans-serif";
  if (id == "trebuchet") return "Trebuchet MS, Helvetica, sans-serif";
  if (id == "georgia") return "Georgia, Times New Roman, serif";
  if (id == "times") return "Times New Roman, Times, serif";
  if (id == "courier") return "Courier New, Courier, monospace";
  return "Segoe UI, Arial, Helvetica, sans-serif";
}

// Colours go into style attributes: only "#" and hex digits are taken, else the fallback.
std::string colour(std::string_view value, std::string_view fallback) {
  // The lengths stand for "#abc", "#aabbcc" and "#aabbccdd". The length test comes first, so an
  // empty value never reaches value[0]. The fallback is returned unchecked and must be a valid
  // colour itself.
  const bool ok = (value.size() == 4 || value.size() == 7 || value.size() == 9) &&
                  value[0] == '#' &&
                  std::all_of(value.begin() + 1, value.end(), [](char c) {
                    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
                  });
  return std::string(ok ? value : fallback);
}

std::string lowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The addition goes last because in CSS the later of two equal declarations wins. A null pointer
// means no style yet. The result is a new string, so the pointer may refer to the very attribute
// that is then replaced.
std::string appendStyle(const std::string* existing, std::string_view extra) {
  std::string style = existing ? std::string(text::trim(*existing)) : "";
  if (!style.empty() && style.back() != ';') style.push_back(';');
  return style + std::string(extra);
}

// Numbers followed by "px" or "pt" in a style, multiplied (rounded, at least 1).
std::string scaleStyle(std::string_view style, double scale) {
  // Everything except scaled lengths is copied unchanged. At scale 0.5
  // "width:560px;line-height:1.5" becomes "width:280px;line-height:1.5".
  std::string out;
  std::size_t i = 0;
  while (i < style.size()) {
    const char c = style[i];
    const bool numberStart = (c >= '0' && c <= '9') || (c == '.' && i + 1 < style.size() && style[i + 1] >= '0' && style[i + 1] <= '9');
    const bool partOfWord = i > 0 && ((style[i - 1] >= 'a' && style[i - 1] <= 'z') || style[i - 1] == '-' || style[i - 1] == '#');
    if (!numberStart || partOfWord) {
      out.push_back(c);
      ++i;
      continue;
    }
    std::size_t e = i;
    while (e < style.size() && ((style[e] >= '0' && style[e] <= '9') || style[e] == '.')) ++e;
    const std::string unit = lowerAscii(style.substr(e, 2));
    if (unit == "px" || unit == "pt") {
      const double value = std::strtod(std::string(style.substr(i, e - i)).c_str(), nullptr);
      const long scaled = std::max(1L, std::lround(value * scale));
      // The unit was compared in lower case but is written back as it was, so "12PT" at scale 0.5
      // gives "6PT".
      out += std::to_string(scaled) + std::string(style.substr(e, 2));
      i = e + 2;
    } else {
      // No px or pt follows, as with percentages, em and plain factors, so the number stays
      // relative and is copied.
      out.append(style.substr(i, e - i));
      i = e;
    }
  }
  return out;
}

// Takes digits with an optional "px"; "100%" and "12.5" give nothing, so callers leave such sizes
// alone. The limit of six characters keeps n within int.
std::optional<int> wholeNumber(std::string_view s) {
  s = text::trim(s);
  if (s.size() > 2 && lowerAscii(s.substr(s.size() - 2)) == "px") s.remove_suffix(2);
  if (s.empty() || s.size() > 6) return std::nullopt;
  int n = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// The value of `property` in a style attribute (exact name, any case).
std::optional<std::string> styleValue(std::string_view style, std::string_view property) {
  // The first declaration with the name is returned. Names are compared whole, so "max-width" does
  // not answer for "width". The property must be passed in lower case.
  std::size_t i = 0;
  while (i < style.size()) {
    std::size_t semi = style.find(';', i);
    if (semi == std::string_view::npos) semi = style.size();
    const std::string_view decl = style.substr(i, semi - i);
    const std::size_t colon = decl.find(':');
    if (colon != std::string_view::npos &&
        lowerAscii(text::trim(decl.substr(0, colon))) == property) {
      return std::string(text::trim(decl.substr(colon + 1)));
    }
    i = semi + 1;
  }
  return std::nullopt;
}

// The name is put into text tokens that are serialised as markup, so it has to be escaped before
// substituteName inserts it.
std::string escapedName(std::string_view name) { return text::escapeHtml(name); }

}  // namespace

bool isComplexHtml(std::string_view html) {
  const std::string lower = lowerAscii(html);
  for (std::string_view tag : {"<table", "<td", "<th"}) {
    for (std::size_t i = lower.find(tag); i != std::string::npos; i = lower.find(tag, i + 1)) {
      // The character after the tag name must end it, so "<thead" is not taken for "<th".
      const std::size_t after = i + tag.size();
      if (after >= lower.size()) break;
      const char c = lower[after];
      if (c == ' ' || c == '>' || c == '/' || c == '\t' || c == '\n' || c == '\r') return true;
    }
  }
  // Without a table, HTML still counts as complex when it is over 400 bytes long and holds an
  // image.
  return html.size() > 400 && lower.find("<img") != std::string::npos;
}

std::optional<int> measuredWidth(std::string_view html) {
  // The widest single element decides, not a sum: a 600 px table with a 120 px image gives 600.
  // Percentages read as 0 here and so never win.
  int widest = 0;
  for (const auto& t : tokenize(html)) {
    if (t.kind != Token::Kind::Start) continue;
    if (t.name != "table" && t.name != "td" && t.name != "th" && t.name != "img" &&
        t.name != "div" && t.name != "span")
      continue;
    if (const auto* w = t.attribute("width")) widest = std::max(widest, wholeNumber(*w).value_or(0));
    if (const auto* style = t.attribute("style")) {
      if (auto w = styleValue(*style, "width")) {
        // A bare number is a valid width attribute but not a CSS length, so in a style the unit is
        // required.
        if (w->size() > 2 && lowerAscii(w->substr(w->size() - 2)) == "px") {
          widest = std::max(widest, wholeNumber(*w).value_or(0));
        }
      }
    }
  }
  // Below 280 the figure more likely describes an icon or a narrow cell than the whole layout, so
  // the caller uses its own fallback. Larger results are capped at 900.
  if (widest < 280) return std::nullopt;
  return std::min(widest, 900);
}

std::string signatureHtml(const Signature& s, std::string_view displayName) {
  // 1. The body: the designed HTML, else the text's lines; images without alt text; the name in.
  std::vector<Token> tokens;
  const std::string_view designed = text::trim(s.bodyHtml);
  if (!designed.empty()) {
    tokens = tokenize(designed);
  } else {
    std::string html;
    const std::string_view body = s.body;
    std::size_t start = 0;
    // The "<=" lets an empty last line through: "a\n" gives "<div>a</div><br>", and an empty body
    // gives a single "<br>".
    while (start <= body.size()) {
      std::size_t nl = body.find('\n', start);
      if (nl == std::string_view::npos) nl = body.size();
      std::string_view line = body.substr(start, nl - start);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      html += line.empty() ? "<br>" : "<div>" + text::escapeHtml(line) + "</div>";
      start = nl + 1;
    }
    tokens = tokenize(html);
  }
  const std::string name = escapedName(text::trim(displayName));
  for (auto& t : tokens) {
    if (t.kind == Token::Kind::Start && t.name == "img" && t.attribute("alt")) t.setAttribute("alt", "");
    // Only text is searched for the name's placeholders; attributes such as link addresses stay as
    // they are.
    if (t.kind == Token::Kind::Text) t.text = substituteName(t.text, name);
  }
  // Taken before any styles are added, so that complexity and width are judged on the signature's
  // own HTML.
  const std::string source = serialize(tokens);

  // 2. Styles.
  const std::string accent = colour(s.accent, "#14b8a6");
  // An empty or invalid link colour becomes the accent, which has already been checked and is
  // therefore a valid fallback.
  const std::string link = colour(s.linkColor.empty() ? accent : s.linkColor, accent);
  const std::string textStyle = "font-family:" + fontStack(s.fontFamily) +
                                ";font-size:" + std::to_string(s.fontSizePx) +
                                "pt;line-height:1.5;color:" + colour(s.textColor, "#333333");
  std::string dividerStyle;
  // Any value other than "none" and "top-line" gives the line on the left.
  if (s.divider == "none") dividerStyle = "border:none;padding:8px 0";
  else if (s.divider == "top-line")
    dividerStyle = "border-top:2px solid " + accent + ";padding:10px 0 8px;border-left:none";
  else dividerStyle = "border-left:3px solid " + accent + ";padding:8px 0 8px 12px";

  const bool noLogo = s.layout == "no-logo" || s.logo.empty();
  // 3. Imported (or width-bound) HTML: scaled to the chosen width.
  if (noLogo && (isComplexHtml(source) || s.signatureMaxWidthPx)) {
    const int width = std::clamp(s.signatureMaxWidthPx.value_or(400), 260, 640);
    // The width the HTML was made for: the stored one if it is at least 280, else the measured
    // one, else 560. With design 560 and a width of 400 the scale is about 0.714, so a 120 px
    // image becomes 86 px wide.
    int design = 560;
    if (s.signatureDesignWidthPx && *s.signatureDesignWidthPx >= 280) design = *s.signatureDesignWidthPx;
    else if (auto measured = measuredWidth(source)) design = *measured;
    const double scale = static_cast<double>(width) / design;
    bool firstTable = true;
    for (auto& t : tokens) {
      if (t.kind != Token::Kind::Start) continue;
      if (scale != 1.0) {
        for (const char* dim : {"width", "height"}) {
          const auto* v = t.attribute(dim);
          if (!v) continue;
          if (auto n = wholeNumber(*v)) t.setAttribute(dim, std::to_string(std::max(1L, std::lround(*n * scale))));
        }
        // Scaling must come before the additions below; otherwise the final width written there
        // would be scaled a second time.
        if (const auto* style = t.attribute("style")) t.setAttribute("style", scaleStyle(*style, scale));
      }
      if (t.name == "img") {
        t.setAttribute("style", appendStyle(t.attribute("style"), "max-width:100%;height:auto;display:block"));
      } else if (t.name == "table" && firstTable) {
        // Only the first table is set to the full width; later and nested ones keep their scaled
        // sizes.
        firstTable = false;
        const std::string w = std::to_string(width);
        t.setAttribute("style", appendStyle(t.attribute("style"), "width:" + w + "px;max-width:" + w + "px;border-collapse:collapse"));
        t.setAttribute("width", w);
      } else if (t.name == "a") {
        const auto* href = t.attribute("href");
        const auto* style = t.attribute("style");
        // Keeps a phone number on one line, unless the link's own style already says something
        // about white-space.
        if (href && lowerAscii(text::trim(*href)).rfind("tel:", 0) == 0 &&
            !(style && lowerAscii(*style).find("white-space") != std::string::npos)) {
          t.setAttribute("style", appendStyle(style, "white-space:nowrap"));
        }
      }
    }
    // The outer table gives the width both as attribute and as style, since mail clients differ in
    // which of the two they follow.
    const std::string w = std::to_string(width);
    return "<table role=\"presentation\" width=\"" + w +
           "\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\" style=\"width:" + w +
           "px;margin-top:16px\"><tr><td>" + serialize(tokens) + "</td></tr></table>";
  }

  // 4. Designed: links coloured, the text styled, the logo placed by the layout.
  for (auto& t : tokens) {
    if (t.kind == Token::Kind::Start && t.name == "a") {
      // Appended last, so the chosen link colour wins over a colour in the link's own style.
      t.setAttribute("style", appendStyle(t.attribute("style"), "color:" + link + ";text-decoration:underline"));
    }
  }
  const std::string content = "<div style=\"" + textStyle + "\">" + serialize(tokens) + "</div>";
  const std::string open = "<table role=\"presentation\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\" style=\"margin-top:16px\">";
  if (noLogo) {
    return open + "<tr><td style=\"" + dividerStyle + ";" + textStyle + "\">" + content + "</td></tr></table>";
  }
  // The two maximums bound the logo while the automatic sizes keep its proportions. The address is
  // escaped because it stands in a quoted attribute.
  const std::string logo = "<img src=\"" + text::escapeHtml(s.logo) + "\" alt=\"\" style=\"display:block;max-width:" +
                           std::to_string(s.logoMaxWidthPx) + "px;max-height:" + std::to_string(s.logoMaxHeightPx) +
                           "px;width:auto;height:auto;border:0\">";
  const std::string textCell = "<td style=\"" + dividerStyle + "\">" + content + "</td>";
  if (s.layout == "logo-top") {
    return open + "<tr><td style=\"padding:0 0 8px 0\">" + logo + "</td></tr><tr>" + textCell + "</tr></table>";
  }
  if (s.layout == "logo-bottom") {
    return open + "<tr>" + textCell + "</tr><tr><td style=\"padding:8px 0 0 0\">" + logo + "</td></tr></table>";
  }
  if (s.layout == "logo-right") {
    return open + "<tr>" + textCell + "<td style=\"padding:0 0 0 12px;vertical-align:top\">" + logo + "</td></tr></table>";
  }
  // Takes "logo-left" and any layout name not handled above.
  return open + "<tr><td style=\"padding:0 12px 0 0;vertical-align:top\">" + logo + "</td>" + textCell + "</tr></table>";
}

// The table makes isComplexHtml true and measuredWidth returns 560 for it, so when this is stored
// as a signature body without a logo, signatureHtml scales the image to the chosen width.
std::string imageSignatureHtml(std::string_view dataUrl) {
  return "<table role=\"presentation\" width=\"560\" cellpadding=\"0\" cellspacing=\"0\" border=\"0\" "
         "style=\"width:560px\"><tr><td><img src=\"" +
         text::escapeHtml(dataUrl) +
         "\" width=\"560\" alt=\"\" style=\"width:560px;max-width:100%;height:auto;border:0;display:block\">"
         "</td></tr></table>";
}

}  // namespace tarvel::signatures
