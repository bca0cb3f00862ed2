// libFuzzer target: arbitrary argument texts to every engine function, and arbitrary time texts
// to the ISO parser. Any crash, sanitizer report or non-JSON answer is a bug.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "tarvel/bridge/registry.hpp"
#include "tarvel/time/iso.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto& registry = tarvel::bridge::engineRegistry();
  static const auto names = registry.names();
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);

  const auto& name = names[data[0] % names.size()];
  const std::string answer =
      data[0] & 0x80 ? registry.callBytes(name, {data, size}, rest) : registry.call(name, rest);
  if (nlohmann::json::parse(answer, nullptr, false).is_discarded()) std::abort();

  if (auto ms = tarvel::time::parseIso(rest); ms.ok()) {
    // Whatever parses must format and read back as the same instant.
    auto text = tarvel::time::formatIso(ms.value());
    if (!text.ok() || tarvel::time::parseIso(text.value()).value() != ms.value()) std::abort();
  }
  return 0;
}
