#pragma once
// What every file reader target checks: the bridge's answer is JSON (so every text in it is
// valid UTF-8), a result or an error value.

#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

#include "tarvel/bridge/registry.hpp"

inline void callReader(std::string_view name, std::span<const std::uint8_t> bytes) {
  const auto answer = tarvel::bridge::engineRegistry().callBytes(name, bytes, "{}");
  const auto json = nlohmann::json::parse(answer, nullptr, false);
  if (json.is_discarded() || !json.is_object()) std::abort();
  // An "internal" error is something thrown inside: a bug, not a clean refusal.
  if (json.contains("error") && json["error"].value("code", "") == "internal") std::abort();
}
