/*
 * Checks and normalises UTF-8 text with ICU. The two checks walk the bytes directly, while
 * composed() and caseFoldKey() decode to UTF-16, normalise and encode again, returning nullopt for
 * ill-formed input or an ICU failure.
 */
#include "text_rules.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

namespace tarvel::ls {

namespace {

// Walks the code points; false at the first ill-formed sequence (overlongs, surrogates and values
// above U+10FFFF included).
template <class F>
bool forEachCodePoint(std::string_view text, F&& fn) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  int32_t length = static_cast<int32_t>(text.size());
  // ICU counts in int32_t, so a text too long for that does not survive the round trip and is
  // refused as a whole.
  if (static_cast<size_t>(length) != text.size()) return false;
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) return false;
    if (!fn(c)) return true;
  }
  return true;
}

std::optional<icu::UnicodeString> decode(std::string_view text) {
  // fromUTF8() replaces ill-formed bytes with U+FFFD instead of failing, so they must be caught
  // first.
  if (!isValidUtf8(text)) return std::nullopt;
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::optional<icu::UnicodeString> nfc(const icu::UnicodeString& text) {
  UErrorCode error = U_ZERO_ERROR;
  const icu::Normalizer2* form = icu::Normalizer2::getNFCInstance(error);
  if (U_FAILURE(error)) return std::nullopt;
  icu::UnicodeString out = form->normalize(text, error);
  if (U_FAILURE(error)) return std::nullopt;
  return out;
}

std::string encode(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

bool isValidUtf8(std::string_view text) {
  return forEachCodePoint(text, [](UChar32) { return true; });
}

bool hasHiddenControls(std::string_view text) {
  bool found = false;
  forEachCodePoint(text, [&](UChar32 c) {
    found = c < 0x20 || (c >= 0x7f && c <= 0x9f) || (c >= 0x202a && c <= 0x202e) ||
            (c >= 0x2066 && c <= 0x2069);
    // found is overwritten for each code point, so the walk has to stop at the first hit. Tab and
    // newline count as hits too, being below 0x20.
    return !found;
  });
  return found;
}

std::optional<std::string> composed(std::string_view text) {
  auto decoded = decode(text);
  if (!decoded) return std::nullopt;
  auto out = nfc(*decoded);
  if (!out) return std::nullopt;
  return encode(*out);
}

// Texts that differ only in case or composition get the same key: a capital E followed by U+0301
// and a single U+00E9 both end as U+00E9.
std::optional<std::string> caseFoldKey(std::string_view text) {
  auto decoded = decode(text);
  if (!decoded) return std::nullopt;
  auto first = nfc(*decoded);
  if (!first) return std::nullopt;
  // Folding can undo a composition (for example U+0130), so compose once more.
  auto folded = nfc(first->foldCase(U_FOLD_CASE_DEFAULT));
  if (!folded) return std::nullopt;
  return encode(*folded);
}

}  // namespace tarvel::ls
