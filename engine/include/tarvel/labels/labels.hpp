#pragma once
// The user's label paths: one normaliser for every path that enters the list (typed, from the
// service, from a sync), the list rules, colours, the paths of the service's categories, and the
// stored record's migration.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvel::labels {

inline constexpr int kStoreVersion = 2;
inline constexpr const char* kOtherColor = "#8a8e98";

// Trimmed, lower case, no "/" at either end, blank runs as "-", only letters and digits (of any
// script), "/", "_" and "-": " Werk / Klant " → "werk-/-klant". Nothing when nothing is left.
std::optional<std::string> normalize(std::string_view text);

// Without repeats, in code-point order.
std::vector<std::string> sortedUnique(std::vector<std::string> labels);

// Adds the normalised text; false when it is empty or already listed.
bool add(std::vector<std::string>& labels, std::string_view text);

// Without the path and every path under it ("a" takes "a/b", keeps "ab").
std::vector<std::string> removeSubtree(const std::vector<std::string>& labels,
                                       std::string_view path);

// The custom colour of exactly that path, else the default of its root, else kOtherColor.
std::string color(std::string_view path, const nlohmann::json& customColors);

// Label paths from the service's categories: names joined along parentId for categories without
// bindings (a cycle ends the walk), and the bound provider paths of the active mailbox only.
// Paths at or under a `removed` path stay out.
std::vector<std::string> fromCategories(const nlohmann::json& categories,
                                        const std::optional<std::string>& connectionId,
                                        const std::vector<std::string>& removed);

// A stored record of any version as the current {labels, collapsedNodes, customColors}.
nlohmann::json migrate(const nlohmann::json& state, int version);

}  // namespace tarvel::labels
