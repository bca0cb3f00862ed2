/*
 * Turns raw request bytes into a JSON object or throws an ApiError 400. For JSON, a cheap scan of
 * the nesting runs before the parser, so deep input is refused without being parsed.
 */
#include "request_body.hpp"

#include <httplib.h>

#include <cctype>

#include "text_rules.hpp"

namespace tarvel::ls {

namespace {

ApiError badEncoding() {
  return ApiError(400, "Het verzoek bevat tekst die geen geldige UTF-8 is.", "BAD_ENCODING");
}

ApiError tooDeep() {
  return ApiError(400, "De JSON in het verzoek is te diep genest.", "BAD_JSON");
}

}  // namespace

bool nestsDeeperThan(std::string_view json, size_t limit) {
  size_t depth = 0;
  bool inString = false;
  for (size_t i = 0; i < json.size(); ++i) {
    char c = json[i];
    if (inString) {
      if (c == '\\') {
        // Skips the escaped character, so the quote in \" does not end the string.
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // With limit 2, "[[1]]" passes and "[[[" returns true at the third bracket.
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Stray closers are ignored, as depth is unsigned and would wrap below 0; the parser rejects
      // such text later.
      --depth;
    }
  }
  return false;
}

json parseJsonBody(std::string_view body) {
  if (body.find_first_not_of(" \t\r\n") == std::string_view::npos) return json::object();
  if (nestsDeeperThan(body, kMaxJsonDepth)) throw tooDeep();
  if (!isValidUtf8(body)) throw badEncoding();
  // With exceptions off, a syntax error yields a discarded value, which becomes the API's own
  // error.
  json parsed = json::parse(body, nullptr, false);
  if (parsed.is_discarded()) throw errors::badJson();
  if (!parsed.is_object()) throw errors::notAnObject();
  return parsed;
}

json parseFormBody(std::string_view body) {
  httplib::Params fields;
  httplib::detail::parse_query_text(std::string(body), fields);
  json out = json::object();
  for (const auto& [key, value] : fields) {
    if (!isValidUtf8(key) || !isValidUtf8(value)) throw badEncoding();
    // A repeated field name leaves one value, the last one iterated.
    out[key] = value;
  }
  return out;
}

bool isMediaType(std::string_view contentType, std::string_view type) {
  auto end = contentType.find(';');
  std::string_view name = contentType.substr(0, end);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  if (name.size() != type.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    // Just the header side is lowered, so `type` must be given in lowercase.
    if (std::tolower(static_cast<unsigned char>(name[i])) != type[i]) return false;
  }
  return true;
}

}  // namespace tarvel::ls
