/*
 * Unpacks raw DEFLATE data, through zlib when TARVEL_HAVE_ZLIB is defined and through
 * inflateRawOwn otherwise, and holds the error values that both decoders share. Either way the
 * limit is checked before output is added, so a result is never longer than it.
 */
#include "tarvel/files/inflate.hpp"

#include "file_errors.hpp"
#include "tarvel/files/limits.hpp"

#ifdef TARVEL_HAVE_ZLIB
#include <zlib.h>

#include <array>
#include <limits>
#endif

namespace tarvel::files {

Result<std::string> inflateRaw(ByteView data, std::size_t limit) {
#ifdef TARVEL_HAVE_ZLIB
  return detail::inflateRawZlib(data, limit);
#else
  return detail::inflateRawOwn(data, limit);
#endif
}

namespace detail {

Error corruptData() { return Error{kCorrupt, "De gecomprimeerde gegevens zijn beschadigd."}; }

Error tooLarge(std::size_t limit) {
  return Error{kTooLarge, "Uitgepakt wordt dit groter dan " + std::to_string(limit >> 20) +
                              " MB. Download het bestand om het lokaal uit te pakken."};
}

Error fileTooLarge() {
  return Error{kTooLarge, "Dit bestand is groter dan " + std::to_string(kMaxFileBytes >> 20) +
                              " MB en krijgt geen voorbeeld. Download het bestand."};
}

}  // namespace detail

#ifdef TARVEL_HAVE_ZLIB
namespace detail {

Result<std::string> inflateRawZlib(ByteView data, std::size_t limit) {
  // avail_in is a uInt, so the cast below would cut off a larger size.
  if (data.size() > std::numeric_limits<uInt>::max()) return corruptData();
  z_stream zs{};
  // Negative window bits tell zlib to expect bare DEFLATE data, without a zlib header or checksum.
  if (inflateInit2(&zs, -MAX_WBITS) != Z_OK) return Error{"internal", "zlib start mislukt"};
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  std::string out;
  std::array<Bytef, 1 << 16> chunk{};
  int rc = Z_OK;
  while (rc != Z_STREAM_END) {
    zs.next_out = chunk.data();
    zs.avail_out = chunk.size();
    rc = inflate(&zs, Z_NO_FLUSH);
    // avail_out is the room left in the 65536-byte chunk: 60000 left means 5536 bytes produced.
    const std::size_t produced = chunk.size() - zs.avail_out;
    if (out.size() + produced > limit) {
      // Once inflateInit2 has succeeded, each way out must call inflateEnd, or zlib's state leaks.
      inflateEnd(&zs);
      return tooLarge(limit);
    }
    out.append(reinterpret_cast<const char*>(chunk.data()), produced);
    // Z_BUF_ERROR: no progress with fresh output room, so the input ended before the last block.
    if (rc != Z_OK && rc != Z_STREAM_END) {
      inflateEnd(&zs);
      return corruptData();
    }
  }
  inflateEnd(&zs);
  return out;
}

}  // namespace detail
#endif

}  // namespace tarvel::files
