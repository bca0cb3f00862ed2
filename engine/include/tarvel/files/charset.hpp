#pragma once
// Bytes in a declared character set as UTF-8 text. Whatever comes in, what comes out is valid
// UTF-8 (broken sequences become U+FFFD), so it can always travel as JSON.

#include <string>
#include <string_view>

namespace tarvel::files {

// `charset` is a label as mail and web pages write it ("UTF-8", "iso-8859-15", "cp1252", …),
// matched without case. ISO-8859-1, US-ASCII and unknown single-byte labels of that family read as
// Windows-1252, as browsers do; ISO-8859-15 has its own eight letters; KOI8-R, Windows-1250/1251
// and ISO-8859-2 their own tables; anything unknown reads as UTF-8.
std::string toUtf8(std::string_view bytes, std::string_view charset);

// UTF-8 with every broken sequence (overlong forms, surrogates included) as U+FFFD.
std::string validUtf8(std::string_view bytes);

// Windows-1252: every byte one character.
std::string fromWindows1252(std::string_view bytes);

}  // namespace tarvel::files
