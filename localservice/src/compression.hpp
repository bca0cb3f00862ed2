// Content codings: which one a client accepts, and quick compression of answers made per request.
// The interface's files are compressed once at build time (scripts/build-web.sh) instead.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvel::ls {

enum class Coding { identity, br, gzip };

// The Content-Encoding token ("" for identity).
std::string_view codingName(Coding coding);

// The coding to answer with: among `available` (the server's order of preference), the one the
// Accept-Encoding header rates highest; identity when none is acceptable.
Coding chooseCoding(std::string_view acceptEncoding, std::span<const Coding> available);

// True for bodies worth compressing per request: text-like types from a small size up.
bool worthCompressing(std::string_view contentType, size_t size);

// The body compressed with a fast setting; nullopt when that fails or saves nothing.
std::optional<std::string> compressFast(std::string_view body, Coding coding);

}  // namespace tarvel::ls
