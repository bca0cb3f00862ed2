/*
 * Looks up interface texts by key and fills their {name} placeholders. The dictionaries for "nl"
 * and "en" are parsed on first use and kept for the life of the process, so the pointers handed
 * out stay valid. A key missing from the chosen language falls back to Dutch, then to the key
 * itself.
 */
#include "tarvel/i18n/translate.hpp"

#include "dictionaries.hpp"

namespace tarvel::i18n {
namespace {

using nlohmann::json;

// Text that does not parse, or is not an object, becomes an empty dictionary, so lookups fall
// through instead of throwing.
json parseDictionary(std::string_view language) {
  json d = json::parse(detail::dictionaryText(language), nullptr, /*allow_exceptions=*/false);
  return d.is_object() ? d : json::object();
}

std::string textOf(const json& value) {
  if (value.is_string()) return value.get<std::string>();
  return value.dump();
}

// A value that is not a string counts as missing, which lets the fallback go on.
const std::string* lookup(const json* dict, std::string_view key) {
  if (dict == nullptr) return nullptr;
  auto it = dict->find(key);
  return it != dict->end() && it->is_string() ? it->get_ptr<const std::string*>() : nullptr;
}

}  // namespace

const json* dictionary(std::string_view language) {
  static const json nl = parseDictionary("nl");
  static const json en = parseDictionary("en");
  if (language == "nl") return &nl;
  if (language == "en") return &en;
  return nullptr;
}

std::string fillPlaceholders(std::string_view text, const json& values) {
  if (!values.is_object() || values.empty()) return std::string(text);
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('{', i);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('}', open + 1);
    if (close == std::string_view::npos) break;
    out.append(text.substr(i, open - i));
    const std::string_view name = text.substr(open + 1, close - open - 1);
    // In "{a{b}" the first candidate is "a{b"; it is rejected so that {b} can still be filled.
    // Inserted values are not scanned again.
    auto it = name.find('{') == std::string_view::npos ? values.find(name) : values.end();
    if (it != values.end()) {
      out += textOf(*it);
      i = close + 1;
    } else {
      // Not a known placeholder: keep the brace and look for the next one after it.
      out += '{';
      i = open + 1;
    }
  }
  out.append(text.substr(i));
  return out;
}

std::string translateIn(const json* dict, const json& dutch, std::string_view key,
                        const json& values) {
  const std::string* text = lookup(dict, key);
  if (text == nullptr) text = lookup(&dutch, key);
  return fillPlaceholders(text != nullptr ? std::string_view(*text) : key, values);
}

std::string translate(std::string_view key, const json& values, std::string_view language) {
  return translateIn(dictionary(language), *dictionary("nl"), key, values);
}

}  // namespace tarvel::i18n
