#pragma once

#include <vector>

#include "../bridge/stored.hpp"

namespace tarvel::reminders::detail {

// A reminder as stored or sent by the service: what must be there, and what older copies may
// lack.
inline const std::vector<bridge::detail::StoredField>& storedFields() {
  using K = bridge::detail::StoredField::Kind;
  using nlohmann::json;
  static const std::vector<bridge::detail::StoredField> kFields = {
      {"id", K::NonEmptyString, json(), true},
      {"targetType", K::String, "thread"},
      {"targetId", K::String, json(), true},
      {"returnAt", K::String, json(), true},
      {"condition", K::String, "ifNoReply"},
      {"source", K::String, "manual"},
      {"createdAt", K::String, ""},
      {"cancelledAt", K::StringOrNull, nullptr},
      {"cancelReason", K::StringOrNull, nullptr},
      {"autoDraftId", K::StringOrNull, nullptr},
      {"reminderText", K::StringOrNull, nullptr},
      {"state", K::String, json(), true},
  };
  return kFields;
}

}  // namespace tarvel::reminders::detail
