#pragma once
// Semantic versions as the update manifest uses them (MAJOR.MINOR.PATCH[-pre][+build]).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::host {

struct Version {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre;  // dot-separated identifiers; empty for a release
};

// nullopt when the text is not a semantic version; a leading "v" is accepted.
std::optional<Version> parse_version(std::string_view text);

// <0, 0, >0 by precedence: build metadata is ignored, a pre-release ranks below its release.
int compare_versions(const Version& a, const Version& b);

}  // namespace tarvel::host
