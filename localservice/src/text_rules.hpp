// Unicode rules for what people type: well-formed UTF-8, the characters a name or an address may
// not hold, the composed form text is stored in, and the folded form addresses are compared in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvel::ls {

bool isValidUtf8(std::string_view text);

// Control characters (C0, DEL, C1) and the bidirectional embeddings, overrides and isolates, which
// can make a name or address read differently from what it is.
bool hasHiddenControls(std::string_view text);

// Canonical composition (NFC), so "e" + combining accent and "é" are one text. Nothing for
// ill-formed UTF-8.
std::optional<std::string> composed(std::string_view text);

// The form addresses are looked up and kept unique in: NFC, full Unicode case folding, NFC again.
// Nothing for ill-formed UTF-8.
std::optional<std::string> caseFoldKey(std::string_view text);

}  // namespace tarvel::ls
