// Data-URL pictures in signature HTML moved out into inline parts. The HTML has been through the
// interface's sanitiser, so attribute values are quoted; both quote styles are still accepted.
#include <string>

#include "tarvel/signatures/signature.hpp"

namespace tarvel::signatures {
namespace {

constexpr std::string_view kPrefix = "data:image/";
constexpr std::string_view kBase64 = ";base64,";

bool isBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
         c == '/' || c == '=';
}

}  // namespace

WithInlineImages inlineEmbeddedImages(std::string_view html, std::string_view stamp) {
  WithInlineImages out;
  std::size_t at = 0;
  while (at < html.size()) {
    std::size_t found = html.find(kPrefix, at);
    // Only an attribute value that starts with the data URL counts.
    if (found == std::string_view::npos || found == 0 ||
        (html[found - 1] != '"' && html[found - 1] != '\'')) {
      std::size_t end = found == std::string_view::npos ? html.size() : found + kPrefix.size();
      out.html.append(html.substr(at, end - at));
      at = end;
      continue;
    }
    const char quote = html[found - 1];
    std::size_t close = html.find(quote, found);
    if (close == std::string_view::npos) {
      out.html.append(html.substr(at));
      break;
    }
    std::string_view url = html.substr(found, close - found);
    std::size_t marker = url.find(kBase64);
    std::string_view type = url.substr(5, marker == std::string_view::npos ? 0 : marker - 5);
    std::string_view data =
        marker == std::string_view::npos ? std::string_view() : url.substr(marker + kBase64.size());
    bool clean = !data.empty() && !type.empty();
    for (char c : data) clean = clean && isBase64Char(c);
    if (!clean) {
      out.html.append(html.substr(at, close - at));
      at = close;
      continue;
    }
    std::string contentId;
    for (const auto& image : out.images) {
      if (image.base64 == data && image.mimeType == type) contentId = image.contentId;
    }
    if (contentId.empty()) {
      contentId = std::string(stamp) + "-" + std::to_string(out.images.size() + 1) + "@tarvel";
      out.images.push_back({contentId, std::string(type), std::string(data)});
    }
    out.html.append(html.substr(at, found - at));
    out.html.append("cid:").append(contentId);
    at = close;
  }
  return out;
}

}  // namespace tarvel::signatures
