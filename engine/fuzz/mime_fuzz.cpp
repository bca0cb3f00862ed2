// libFuzzer target: arbitrary bytes as an e-mail file.

#include <cstddef>
#include <cstdint>

#include "answer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  callReader("files.readEml", {data, size});
  return 0;
}
