/*
 * Words the Dutch toast shown after a mailbox sync. syncResultToast reads a response that arrived
 * and picks its text from the upserted counts, the errors and, for Outlook, the folder counts.
 * syncFailureToast takes the message of a request that failed and separates a timeout or
 * cancellation from other errors. No state is kept between calls.
 */
#include <algorithm>

#include "tarvel/accounts/accounts.hpp"
#include "tarvel/mail/errors.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::accounts {
namespace {

constexpr std::int64_t kResultMs = 5200;
constexpr std::int64_t kSlowMs = 7000;
constexpr std::int64_t kFailureMs = 5000;

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += separator;
    out += parts[i];
  }
  return out;
}

// The overall totals appear only when there are no rows per connection. Otherwise each connection
// gives a piece such as "inbox=3, total=5t/9m" behind its address.
std::string outlookDebug(const FolderCounts& counts) {
  if (counts.connections.empty()) {
    return "Outlook debug: totaal " + std::to_string(counts.threadCount) + " threads, " +
           std::to_string(counts.mailCount) + " mails";
  }
  std::vector<std::string> lines;
  for (const auto& c : counts.connections) {
    lines.push_back(c.email + ": inbox=" + std::to_string(c.inbox) + ", total=" +
                    std::to_string(c.threadCount) + "t/" + std::to_string(c.mailCount) + "m");
  }
  return "Outlook debug: " + join(lines, " | ");
}

}  // namespace

// Cases run from narrow to general and the first match returns. An empty result with errors must
// precede the Outlook branch, or the folder counts would hide those errors.
std::optional<Toast> syncResultToast(std::string_view provider, const SyncResponse& response,
                                     const std::optional<FolderCounts>& counts, bool countsFailed) {
  const std::string p(provider);
  const std::string errors = join(response.errors, "; ");
  const bool nothing = response.threadsUpserted == 0 && response.mailsUpserted == 0;
  if (nothing && !response.errors.empty()) {
    return Toast{p + " sync: niets opgehaald. " + errors, kResultMs};
  }
  // The comparison is exact, so only lowercase "outlook" gets here. Given counts win over
  // countsFailed.
  if (nothing && provider == "outlook") {
    if (counts) return Toast{outlookDebug(*counts), kResultMs};
    if (countsFailed) {
      return Toast{
          "Outlook sync: 0 berichten. Is de mailbox leeg, of kijk in Tarvel onder Archief. "
          "Ontbreekt er API-rechten, koppel Outlook opnieuw onder Integraties.",
          kResultMs};
    }
    // Neither counts nor a failed count: the caller gets an empty optional and has nothing to
    // show.
    return std::nullopt;
  }
  std::string text = p + " sync klaar: " + std::to_string(response.threadsUpserted) + " threads, " +
                     std::to_string(response.mailsUpserted) + " mails";
  if (!response.errors.empty()) text += " — let op: " + errors;
  return Toast{std::move(text), kResultMs};
}

Toast syncFailureToast(std::string_view provider, std::string_view message) {
  // "aborted" contains "abort"; both are named because both are what a cancelled request says.
  const std::string lower = text::toLower(message);
  // Searching the lowered copy lets "Timeout" and "AbortError" match too.
  if (lower.find("abort") != std::string::npos || lower.find("timeout") != std::string::npos) {
    return {"Sync " + std::string(provider) +
                " duurt langer dan verwacht. Hij kan op de server nog doorlopen; probeer over 1-2 "
                "minuten opnieuw.",
            kSlowMs};
  }
  return {mail::errorText(message, "Sync " + std::string(provider) + " mislukt"), kFailureMs};
}

}  // namespace tarvel::accounts
