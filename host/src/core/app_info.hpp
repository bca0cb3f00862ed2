#pragma once
// The program's identity, fixed at build time.
namespace tarvel::host {
inline constexpr const char* kProductName = "Tarvel";
// TARVEL_VERSION comes from the VERSION file at the repository root, through the build.
inline constexpr const char* kVersion = TARVEL_VERSION;
inline constexpr const char* kIdentifier = "com.tarvel.app";
inline constexpr const char* kUrlScheme = "tarvel";
// Internal origin the embedded files are served from.
inline constexpr const char* kAppScheme = "tarvel-app";
inline constexpr const char* kAppHost = "app";
inline constexpr const char* kAppOrigin = "tarvel-app://app";
inline constexpr const char* kAppIndexUrl = "tarvel-app://app/index.html";
inline constexpr const char* kDevOrigin = "http://localhost:5175";
inline constexpr const char* kDevUrl = "http://localhost:5175/";
inline constexpr const char* kWindowLabel = "main";
inline constexpr int kInitialWidth = 1280;
inline constexpr int kInitialHeight = 832;
inline constexpr int kMinWidth = 900;
inline constexpr int kMinHeight = 600;
}  // namespace tarvel::host
