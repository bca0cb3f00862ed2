#pragma once

namespace tarvel {

// The product version the engine reports as the engineVersion constant; the build passes it from the
// VERSION file at the repository root.
inline constexpr const char* kEngineVersion = TARVEL_VERSION;

}  // namespace tarvel
