#pragma once

namespace tarvel {

// The product version the engine reports through "engine.version".
inline constexpr const char* kEngineVersion = "0.4.5";

}  // namespace tarvel
