#pragma once
// Raw deflate data (no zlib or gzip wrapper), as ZIP entries store it.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "tarvel/result.hpp"

namespace tarvel::files {

using ByteView = std::span<const std::uint8_t>;

inline constexpr const char* kCorrupt = "corrupt";
inline constexpr const char* kTooLarge = "too_large";

// The inflated bytes. Errors: corrupt (broken or cut-off data), too_large (the output would pass
// `limit` bytes; inflating stops there, whatever size the archive declares).
Result<std::string> inflateRaw(ByteView data, std::size_t limit);

namespace detail {
// The engine's own inflater, for the WebAssembly build, which has no zlib: the same contract.
// The native build keeps it too, so that the tests and the fuzzer hold it against zlib.
Result<std::string> inflateRawOwn(ByteView data, std::size_t limit);
#ifdef TARVEL_HAVE_ZLIB
Result<std::string> inflateRawZlib(ByteView data, std::size_t limit);
#endif
}  // namespace detail

}  // namespace tarvel::files
