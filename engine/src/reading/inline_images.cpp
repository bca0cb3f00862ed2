// Which attachment shows which inline (cid:) image, and the frame's height.
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <regex>
#include <set>

#include "tarvel/reading/render.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::reading {
namespace {

// Drops the last extension only: "a.tar.gz" gives "a.tar". A name whose only dot comes first, such
// as ".png", stays whole, so it doesn't become an empty stem.
std::string stem(std::string_view name) {
  const auto dot = name.rfind('.');
  return std::string(dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot));
}

bool isImage(const InlineAttachment& a) { return text::toLower(a.mimeType).rfind("image/", 0) == 0; }

// Second-best match, by name instead of exact Content-ID. Expects `id` already lower-cased by
// normaliseContentId; only the filename is lowered here. "image001.png@01d9" and a file
// "Image001.PNG" both reduce to "image001" and match; containment in either direction also lets
// "logo" match "logo-footer".
bool fuzzy(const std::string& id, const InlineAttachment& a) {
  const std::string file = text::toLower(a.filename);
  if (!file.empty() && id == file) return true;
  const auto at = id.find('@');
  const std::string idStem = stem(id.substr(0, at));
  const std::string fileStem = stem(file);
  // An empty stem would be "contained" in every name.
  if (idStem.empty() || fileStem.empty()) return false;
  return idStem == fileStem || idStem.find(fileStem) != std::string::npos ||
         fileStem.find(idStem) != std::string::npos;
}

// Names that mail programs number themselves: "inline-image3.png", "image001.png" and
// "att00001.png" match, "image12.png" doesn't because that form needs three digits. realFile
// passes a bare stem, which the "att" form never matches since its extension is required;
// inlineLooking therefore tests the full name first.
const std::regex& generatedName() {
  static const std::regex re(
      R"(^(?:inline[_ \-]*image\d*(?:\.[a-z0-9]{2,5})?|(?:image|img)\d{3,}(?:\.[a-z0-9]{2,5})?|att\d{5,}\.(?:png|gif|jpg|jpeg|webp|bmp))$)",
      std::regex::icase | std::regex::optimize);
  return re;
}

// Judges whether a person would have named the file like this. The refusals come first, so
// "logo-2024-final" is turned down before its length and digits can speak for it.
bool realFile(const std::string& name) {
  static const std::regex layout(R"(^(?:logo|signature|sig|icon|social)[-_ ])", std::regex::icase);
  static const std::regex known(
      R"(^(?:img_|img-|dsc|dscn|dcim|scan|document|factuur|invoice|offerte|quote|paspoort|passport|pasp))",
      std::regex::icase);
  static const std::regex fourLetters("[A-Za-z]{4}"), twoLetters("[A-Za-z]{2}"), digit("[0-9]"),
      twoCapitals("[A-Z]{2}"), imageDigits(R"(^image\d+$)", std::regex::icase);
  const std::string s = stem(name);
  if (s.empty() || std::regex_match(s, generatedName()) || text::toLower(s).rfind("outlook-", 0) == 0 ||
      std::regex_search(s, layout))
    return false;
  if (std::regex_search(s, known)) return true;
  // Length is in UTF-16 units, not bytes, so accented letters don't push a short name over the
  // limits. "holidaypic" passes on ten units and four letters in a row; "trip07" passes the
  // shorter limit because it has a digit.
  const auto length = text::utf16Length(s);
  if (length >= 10 && std::regex_search(s, fourLetters) && !std::regex_match(s, imageDigits)) return true;
  return length >= 6 && std::regex_search(s, twoLetters) &&
         (std::regex_search(s, digit) || std::regex_search(s, twoCapitals));
}

}  // namespace

// True when an attachment looks like part of the mail's layout rather than a file someone sent.
// The inline flag settles it at once; otherwise the name, type and size decide, in that order of
// tests.
bool inlineLooking(std::string_view filename, std::string_view mimeType, std::int64_t size,
                   bool isInline) {
  if (isInline) return true;
  const std::string name(text::trim(filename));
  const std::string lowerName = text::toLower(name);
  const std::string type = text::toLower(mimeType);
  const bool image = type.rfind("image/", 0) == 0;
  // A size of zero or less counts as unknown and never as small.
  const bool small = size > 0 && size <= 48000;
  // Each path in this branch returns, so names starting with "outlook-" never reach the general
  // rules below.
  if (lowerName.rfind("outlook-", 0) == 0) {
    const auto dot = lowerName.rfind('.');
    const std::string ext = dot == std::string::npos ? "" : lowerName.substr(dot + 1);
    if (image) return small;
    if (ext == "png" || ext == "jpg" || ext == "jpeg" || ext == "gif" || ext == "webp" || ext == "bmp")
      return small;
    const bool octets = type == "application/octet-stream" || type == "binary/octet-stream" ||
                        type == "application/mac-binhex40";
    static const std::regex plain("^outlook-[a-z0-9]+$");
    // Generic binary types get the wider limit of 1200000 bytes. A name without a dot, such as
    // "outlook-abc123", may have another type but must then be small.
    return (size > 0 && size <= 1200000 && octets) ||
           (small && dot == std::string::npos && std::regex_match(lowerName, plain));
  }
  if (name.empty()) return false;
  // A generated name is enough by itself, whatever the type or size.
  if (std::regex_match(name, generatedName())) return true;
  if (!image || size <= 0 || realFile(name)) return false;
  return size <= 48000;
}

// Brings both sides of a comparison to one form: "cid:<Logo@X>" and "<logo@x>" both give "logo@x".
// The prefix has to go before the brackets, because the bracket test looks at the first and last
// character.
std::string normaliseContentId(std::string_view id) {
  std::string_view s = text::trim(id);
  if (s.size() >= 4 && text::toLower(s.substr(0, 4)) == "cid:") s = s.substr(4);
  if (s.size() >= 2 && s.front() == '<' && s.back() == '>') s = s.substr(1, s.size() - 2);
  return text::toLower(s);
}

// Decides from the raw text whether images need resolving, whether the attachment list has to be
// fetched again, and whether the HTML refers to just one Content-ID.
InlinePlan inlinePlan(std::string_view html, std::size_t attachmentCount, bool expectInline) {
  const std::string l = text::toLower(html);
  const bool cid = l.find("cid:") != std::string::npos;
  InlinePlan plan;
  plan.resolve = (attachmentCount > 0 && cid) || expectInline || l.find("<img") == std::string::npos;
  // An empty attachment list contradicts a mail that refers to, or is expected to have, inline
  // images.
  plan.refetch = attachmentCount == 0 && (cid || expectInline);
  // A set, so the same image used twice still counts as one Content-ID.
  std::set<std::string> ids;
  for (auto at = l.find("cid:"); at != std::string::npos; at = l.find("cid:", at + 4)) {
    auto end = at + 4;
    const bool bracketed = end < l.size() && l[end] == '<';
    // An unbracketed value stops before ">", which closes the tag. In "cid:<a@b>" the ">" belongs
    // to the value, so it is taken in before the loop breaks; both spellings then normalise to
    // "a@b".
    while (end < l.size() && l[end] != '"' && l[end] != '\'' && l[end] != ')' &&
           !std::isspace(static_cast<unsigned char>(l[end])) && (bracketed || l[end] != '>'))
      if (l[end++] == '>') break;
    if (end > at + 4) ids.insert(normaliseContentId(l.substr(at, end - at)));
  }
  plan.singleContentId = ids.size() == 1;
  return plan;
}

// Returns one entry per target, in the same order, with nullopt where nothing fits. Each
// attachment is given out at most once, so earlier targets choose first. Tests run from strict to
// loose: equal Content-ID, similar name, then a guess that depends on `singleContentId`.
std::vector<std::optional<std::string>> matchInlineImages(
    const std::vector<std::string>& targets, const std::vector<InlineAttachment>& attachments,
    bool singleContentId) {
  std::vector<bool> used(attachments.size(), false);
  std::vector<std::optional<std::string>> out;
  auto pick = [&](auto&& test) -> std::optional<std::size_t> {
    for (std::size_t i = 0; i < attachments.size(); ++i)
      if (!used[i] && test(attachments[i])) return i;
    return std::nullopt;
  };
  // The strict comparison keeps the earlier attachment when sizes are equal.
  auto largest = [&](auto&& test) -> std::optional<std::size_t> {
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < attachments.size(); ++i)
      if (!used[i] && test(attachments[i]) &&
          (!best || attachments[i].sizeBytes > attachments[*best].sizeBytes))
        best = i;
    return best;
  };
  for (const auto& target : targets) {
    const std::string id = normaliseContentId(target);
    // Without the empty check, an empty target would equal every attachment that has no
    // Content-ID.
    auto found = pick([&](const auto& a) { return !id.empty() && normaliseContentId(a.contentId) == id; });
    if (!found) found = pick([&](const auto& a) { return !id.empty() && fuzzy(id, a); });
    // With one Content-ID in the mail, the biggest image is a reasonable guess. Images that look
    // like layout are passed over first; the second round admits them if they are flagged inline.
    if (!found && singleContentId) {
      found = largest([](const auto& a) { return isImage(a) && !a.inlineLooking; });
      if (!found) found = largest([](const auto& a) { return isImage(a) && a.isInline; });
    }
    // With several Content-IDs, guess only when a single candidate is left. Given two real images,
    // once one is taken by its Content-ID, the other can go to the next unmatched target.
    if (!found && !singleContentId) {
      std::vector<std::size_t> real;
      for (std::size_t i = 0; i < attachments.size(); ++i)
        if (!used[i] && isImage(attachments[i]) && !attachments[i].inlineLooking) real.push_back(i);
      if (real.size() == 1) found = real[0];
    }
    if (found) used[*found] = true;
    out.push_back(found ? std::optional<std::string>(attachments[*found].id) : std::nullopt);
  }
  return out;
}

// Picks the largest image that doesn't look like layout and is either flagged inline or at least
// 30000 bytes. On equal sizes the first one wins; nullopt if none qualifies.
std::optional<std::string> orphanImage(const std::vector<InlineAttachment>& attachments) {
  const InlineAttachment* best = nullptr;
  for (const auto& a : attachments) {
    if (!isImage(a) || a.inlineLooking || !(a.isInline || a.sizeBytes >= 30000)) continue;
    if (!best || a.sizeBytes > best->sizeBytes) best = &a;
  }
  return best ? std::optional<std::string>(best->id) : std::nullopt;
}

// Adds 8 to the measured height and keeps the result within limits set by the viewport. In
// Compact, a window of 1000 allows 100 to 420.
int frameHeight(Viewport viewport, int windowHeight, int measured, std::optional<int> current) {
  int min = 120, max = kMaxFrameHeight;
  if (viewport == Viewport::Compact) {
    min = 100;
    max = std::min(static_cast<int>(0.42 * windowHeight), 520);
  } else if (viewport == Viewport::Forward) {
    max = std::min(static_cast<int>(0.55 * windowHeight), 720);
  }
  // std::clamp requires its lower bound not to exceed the upper. A Compact window of 200 gives a
  // `max` of 84, below the `min` of 100, so the upper bound is raised to 100.
  const int next = std::clamp(measured + 8, min, std::max(min, max));
  // Differences of up to 8 leave the frame alone: measured 300 gives 308, and a current height of
  // 302 stays. A current height outside the limits, for instance after the window shrank, is
  // replaced all the same.
  if (current && std::abs(next - *current) <= 8 && *current >= min && *current <= std::max(min, max))
    return *current;
  return next;
}

}  // namespace tarvel::reading
