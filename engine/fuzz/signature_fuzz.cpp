// libFuzzer target: arbitrary bytes as a signature file: decoded, imported, turned into text
// and rendered at another width.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "tarvel/signatures/signature.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace tarvel::signatures;
  const auto text = decodeFileText({reinterpret_cast<const char*>(data), size});
  const auto imported = importHtml(text);
  Signature s;
  s.id = "sig-fuzz";
  s.bodyHtml = imported.html.empty() ? text : imported.html;
  s.signatureMaxWidthPx = 320;
  (void)signatureHtml(s, "Jij <Eva>");
  (void)signatureText(s, "Eva");
  return 0;
}
