#pragma once
// Slide texts of a presentation (PPTX): what the viewer shows without rendering slides.

#include <string>
#include <string_view>
#include <vector>

#include "tarvel/files/inflate.hpp"
#include "tarvel/result.hpp"

namespace tarvel::files {

// Per slide (ppt/slides/slideN.xml, in the order of N) the trimmed, non-empty texts of its a:t
// elements in document order. Errors: no_slides "Geen slides gevonden in dit PPTX-bestand.", and
// those of readZip and extractEntry (one inflate budget covers every slide).
Result<std::vector<std::vector<std::string>>> slideTexts(ByteView file);

// &lt; &gt; &quot; &apos;, decimal and hexadecimal character references, then &amp;; a reference
// to no character (0, a surrogate, past U+10FFFF) and unknown names stay as written.
std::string decodeXmlEntities(std::string_view s);

}  // namespace tarvel::files
