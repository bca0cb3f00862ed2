#pragma once
// Signatures: which one a mailbox uses, their text and HTML forms, and importing finished HTML.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::signatures {

struct Signature {
  std::string id;
  std::string name;
  std::string body;
  std::string bodyHtml;
  std::string logo;  // data URL, empty for none
  std::string layout = "no-logo";
  std::string accent = "#14b8a6";
  std::string linkColor;  // empty: the accent
  std::string textColor = "#333333";
  std::string fontFamily = "segoe";
  int fontSizePx = 12;
  std::string divider = "accent-bar";
  int logoMaxHeightPx = 48;
  int logoMaxWidthPx = 160;
  std::optional<int> signatureMaxWidthPx;
  std::optional<int> signatureDesignWidthPx;
};

// The index of the signature a mailbox uses; nothing without signatures.
std::optional<std::size_t> selectSignature(const std::vector<std::string>& ids,
                                           const std::optional<std::string>& mappedForMailbox,
                                           const std::optional<std::string>& defaultId);

// Whole words "Jij" and {naam}/{name}/{displayname} (any case) become the name.
std::string substituteName(std::string_view text, std::string_view name);
// The text form of HTML: links as their addresses, cells and blocks on lines of their own.
std::string htmlToText(std::string_view html);
std::string signatureText(const Signature& s, std::string_view displayName);
std::string assistantText(std::string_view selectedText, std::string_view legacy,
                          std::string_view displayName);

bool isComplexHtml(std::string_view html);
// The widest width the HTML names (280 to 900), if any.
std::optional<int> measuredWidth(std::string_view html);
std::string signatureHtml(const Signature& s, std::string_view displayName);

struct Imported {
  std::string html;  // empty: nothing usable
  std::string text;
  bool complex = false;
  std::optional<int> designWidth;
  std::vector<std::string> warnings;
};
Imported importHtml(std::string_view text);

// File bytes as text: UTF-16 LE or BE by their byte-order mark, else UTF-8; the mark removed.
std::string decodeFileText(std::string_view bytes);
// A signature made of one image (a data URL): a 560 px table holding it.
std::string imageSignatureHtml(std::string_view dataUrl);

// Pictures embedded as data URLs do not survive most mail clients: each one becomes an inline
// part referenced by "cid:". The same picture twice is one part.
struct EmbeddedImage {
  std::string contentId;
  std::string mimeType;
  std::string base64;
};
struct WithInlineImages {
  std::string html;
  std::vector<EmbeddedImage> images;
};
WithInlineImages inlineEmbeddedImages(std::string_view html, std::string_view stamp);

}  // namespace tarvel::signatures
