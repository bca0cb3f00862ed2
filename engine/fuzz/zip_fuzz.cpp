// libFuzzer target: arbitrary bytes as a ZIP file (listing and presentation texts), and as raw
// deflate data for both inflaters, which must agree.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "answer.hpp"
#include "tarvel/files/inflate.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  callReader("files.zipListing", bytes);
  callReader("files.slideTexts", bytes);

  constexpr std::size_t kLimit = 1 << 20;
  const auto own = tarvel::files::detail::inflateRawOwn(bytes, kLimit);
  const auto zlib = tarvel::files::detail::inflateRawZlib(bytes, kLimit);
  if (own.ok() != zlib.ok()) std::abort();
  if (own.ok() && own.value() != zlib.value()) std::abort();
  if (!own.ok() && own.error().code != zlib.error().code) std::abort();
  return 0;
}
