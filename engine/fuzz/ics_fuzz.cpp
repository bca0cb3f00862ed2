// libFuzzer target: arbitrary bytes as a calendar file.

#include <cstddef>
#include <cstdint>

#include "answer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  callReader("files.readCalendar", {data, size});
  return 0;
}
