#include "mail/label_rules.hpp"

#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "text_rules.hpp"

namespace tarvel::ls::mail {

std::optional<std::string> normaliseLabel(std::string_view typed) {
  if (!isValidUtf8(typed)) return std::nullopt;
  icu::UnicodeString text =
      icu::UnicodeString::fromUTF8(icu::StringPiece(typed.data(), static_cast<int32_t>(typed.size())));
  text.trim();
  text.toLower(icu::Locale::getRoot());
  int32_t start = 0, end = text.length();
  while (start < end && text.charAt(start) == u'/') ++start;
  while (end > start && text.charAt(end - 1) == u'/') --end;
  text = icu::UnicodeString(text, start, end - start);

  icu::UnicodeString out;
  bool inBlank = false;
  for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
    UChar32 c = text.char32At(i);
    if (u_isUWhiteSpace(c)) {
      if (!inBlank) out.append(u'-');
      inBlank = true;
      continue;
    }
    inBlank = false;
    int8_t type = u_charType(c);
    bool mark = type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK;
    if (u_isalpha(c) || u_isdigit(c) || mark || c == u'/' || c == u'_' || c == u'-') out.append(c);
  }
  if (out.isEmpty()) return std::nullopt;
  std::string result;
  out.toUTF8String(result);
  return composed(result);
}

bool isSystemLabel(std::string_view label) {
  return label == "SENT" || label == "draft" || label == "scheduled";
}

}  // namespace tarvel::ls::mail
