// Checks a request's head (request line and header lines) before any worker or the HTTP library
// sees it: its size, its line count, and the framing rules on which this service and a proxy in
// front of it must agree, so both see the same requests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tarvel::ls {

inline constexpr size_t kMaxHeadBytes = 32 * 1024;
inline constexpr size_t kMaxHeaderLines = 100;

struct HeadVerdict {
  enum class Kind {
    Incomplete,  // no blank line yet, and within the limits
    Complete,    // a head that may be served
    TooLarge,    // 431: too many bytes or lines
    Malformed,   // 400: framing another reader could take differently
  };
  Kind kind = Kind::Incomplete;
  size_t headBytes = 0;        // with the blank line, when complete
  std::uint64_t bodyBytes = 0;  // the declared Content-Length; 0 without one
  bool lengthMissing = false;   // no Content-Length: the request has no body
};

// `bytes` starts at the request's first byte and may hold more than the head.
HeadVerdict inspectHead(std::string_view bytes);

}  // namespace tarvel::ls
