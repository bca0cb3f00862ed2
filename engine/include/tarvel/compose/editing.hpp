#pragma once
// The composer's text: subjects, the initial body, inline image markers and the plain-text tools.
// Positions are UTF-16 code units, as a text area counts them.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tarvel/compose/recipients.hpp"

namespace tarvel::compose {

std::string subject(Mode mode, std::string_view given, std::string_view anchorSubject,
                    std::string_view threadSubject);

// The body a composer opens with: the signature's text after a blank line, unless it is there
// already (whitespace collapsed, any case), the body is empty, or it is a forward.
std::string initialBody(std::string_view body, std::string_view signatureText, bool forward,
                        bool signatureOnSendOnly);

// "![name](cid:id)" with the name's brackets, parentheses and line breaks made spaces.
std::string inlineMarker(std::string_view filename, std::string_view contentId);

struct Edit {
  std::string text;
  std::size_t selectionStart = 0;
  std::size_t selectionEnd = 0;
};

// Markers one per line in place of the selection, on lines of their own.
Edit insertMarkers(std::string_view text, std::size_t start, std::size_t end,
                   const std::vector<std::string>& markers);
// Every marker of `contentId` gone (with one following line break); three or more line breaks
// become two.
std::string removeInlineMarkers(std::string_view text, std::string_view contentId);

// "**" or "_" around the selection; without one the pair with the caret between.
Edit wrapSelection(std::string_view text, std::size_t start, std::size_t end,
                   std::string_view marker);
// "- " before every non-blank line of the selection, or taken away when all lines have it.
Edit toggleList(std::string_view text, std::size_t start, std::size_t end);
// What the link prompt proposes for the selection.
std::string linkDefault(std::string_view selection);
// "[text](url)" in place of the selection; the text is the selection, or the URL without one.
Edit insertLink(std::string_view text, std::size_t start, std::size_t end, std::string_view url);

enum class Holding { Refused, DataUrl, ObjectUrl };
Holding attachmentHolding(double sizeBytes);

}  // namespace tarvel::compose
