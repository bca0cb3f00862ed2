#pragma once
// The thread list's records on the bridge: declared shapes and decoders. The arguments were
// checked against the shapes before these run, so fields are read by kind without more checks.

#include <nlohmann/json.hpp>
#include <unordered_set>
#include <vector>

#include "tarvel/bridge/shape.hpp"
#include "tarvel/list/counts.hpp"
#include "tarvel/list/rows.hpp"

namespace tarvel::list::detail {

bridge::Shape listThreadShape();
bridge::Shape latestStateShape();  // {status?, labels?} of a latest message, by thread id
bridge::Shape rowThreadShape();
bridge::Shape rowMessageShape();
bridge::Shape rowShape();
bridge::Shape groupShape();
bridge::Shape labelNodeShape();
bridge::Shape badgeShape();

// The threads of a list; `latest` (an object by thread id, may be null) lends status and labels.
std::vector<ListThread> decodeThreads(const nlohmann::json& list, const nlohmann::json& latest);
std::vector<Reminder> decodeReminders(const nlohmann::json& list);
std::unordered_set<std::string> decodeIdSet(const nlohmann::json& list);
RowInput decodeRow(const nlohmann::json& row);

nlohmann::json encodeRow(const Row& row);
nlohmann::json encodeGroup(const Group& group);
nlohmann::json encodeLabelNode(const LabelNode& node);
nlohmann::json encodeBadge(const ReminderBadge& badge);

}  // namespace tarvel::list::detail
