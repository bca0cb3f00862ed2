/*
 * Recognises local draft threads by their prefix and reads the connection id out of service ids of
 * the form kind:connection:rest.
 */
#include "tarvel/mail/ids.hpp"

#include "tarvel/mail/model.hpp"

namespace tarvel::mail {

namespace {
bool localDraftThread(std::string_view id) { return id.starts_with(kLocalDraftThreadPrefix); }
}  // namespace

bool isLocalDraftThreadId(const ThreadId& id) { return localDraftThread(id.str()); }

std::optional<std::string_view> connectionIdOf(std::string_view id) {
  if (localDraftThread(id)) return std::nullopt;
  const auto first = id.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = id.find(':', first + 1);
  if (second == std::string_view::npos || second == first + 1) return std::nullopt;
  const auto kind = id.substr(0, first);
  if (kind != "gmail" && kind != "outlook") return std::nullopt;
  // "gmail:abc:1" has its colons at 5 and 9, so three characters from 6 give "abc". The view
  // points into `id`, which must outlive it.
  return id.substr(first + 1, second - first - 1);
}

}  // namespace tarvel::mail
