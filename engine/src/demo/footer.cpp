#include "detail.hpp"
#include "tarvel/demo/mailbox.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::demo {
namespace {

constexpr std::string_view kFooterHtml =
    "<table role=\"presentation\" data-tarvel-sent-footer=\"1\" cellpadding=\"0\" "
    "cellspacing=\"0\" style=\"margin-top:16px;border-top:1px solid #e5e7eb\"><tr>"
    "<td style=\"padding-top:8px;color:#9ca3af;font-size:9pt\">Verzonden met "
    "<a href=\"https://tarvel.app\" style=\"color:#9ca3af\">Tarvel</a></td></tr></table>";
constexpr std::string_view kFooterLine = "— Verzonden met Tarvel";

bool contains(std::string_view s, std::string_view part) {
  return s.find(part) != std::string_view::npos;
}

// The HTML without its tags, non-breaking spaces as plain ones.
std::string plainText(std::string_view html) {
  std::string out;
  bool inTag = false;
  for (std::size_t i = 0; i < html.size(); ++i) {
    const char c = html[i];
    if (inTag) {
      inTag = c != '>';
    } else if (c == '<') {
      inTag = true;
    } else if (html.substr(i).starts_with("&nbsp;")) {
      out += ' ';
      i += 5;
    } else if (html.substr(i).starts_with("\xC2\xA0")) {
      out += ' ';
      i += 1;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

Body withFooter(std::string_view html, std::string_view text) {
  Body body{std::string(html),
            std::string(text::trim(text.empty() ? plainText(html) : std::string(text)))};
  // A body that carries the footer already (a reply, a resend) does not get a second one.
  if (!contains(html, kFooterMarker) && !contains(html, kFooterText)) {
    // A text-only mail keeps its words in the HTML part, which readers show first.
    const std::string_view trimmed = text::trim(html);
    body.html =
        (trimmed.empty() && !text.empty() ? detail::paragraphHtml(text) : std::string(trimmed)) +
        std::string(kFooterHtml);
  }
  if (!contains(body.text, kFooterText)) {
    body.text = body.text.empty() ? std::string(kFooterLine)
                                  : body.text + "\n\n" + std::string(kFooterLine);
  }
  return body;
}

}  // namespace tarvel::demo
