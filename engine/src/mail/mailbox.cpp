/*
 * Decides which threads belong to the visible mailboxes and how an account is labelled. The scope
 * checks compare a thread's account id with the accounts' connection ids, not with their own ids,
 * after letting demo threads and local drafts through.
 */
#include "tarvel/mail/mailbox.hpp"

#include <algorithm>

#include "tarvel/mail/ids.hpp"
#include "tarvel/text/utf.hpp"

namespace tarvel::mail {

bool inActiveMailboxScope(const ThreadId& threadId, std::string_view threadAccountId,
                          std::string_view activeAccountId, const std::vector<Account>& accounts) {
  if (accounts.size() <= 1) return true;
  if (threadAccountId == kDemoAccountId) return true;
  // In this scope a draft must carry the active account's own id; inLinkedMailboxScope accepts a
  // local draft of any account.
  if (isLocalDraftThreadId(threadId) && threadAccountId == activeAccountId) return true;
  auto active = std::find_if(accounts.begin(), accounts.end(),
                             [&](const Account& a) { return a.id == activeAccountId; });
  // With no linked active account there is nothing to filter on, so every thread passes. This test
  // also guards the dereference below.
  if (active == accounts.end() || !active->linked()) return true;
  return threadAccountId == *active->providerConnectionId;
}

bool inLinkedMailboxScope(const ThreadId& threadId, std::string_view threadAccountId,
                          const std::vector<Account>& accounts) {
  if (threadAccountId == kDemoAccountId || isLocalDraftThreadId(threadId)) return true;
  return std::any_of(accounts.begin(), accounts.end(), [&](const Account& a) {
    return a.linked() && *a.providerConnectionId == threadAccountId;
  });
}

std::vector<std::size_t> linkedMailboxes(const std::vector<Account>& accounts) {
  std::vector<std::size_t> linked;
  for (std::size_t i = 0; i < accounts.size(); ++i) {
    if (accounts[i].linked()) linked.push_back(i);
  }
  // When nothing is linked, all indices are returned, so the result is empty only for an empty
  // input.
  if (linked.empty()) {
    for (std::size_t i = 0; i < accounts.size(); ++i) linked.push_back(i);
  }
  return linked;
}

std::string accountShortLabel(const Account& account) {
  const auto at = account.email.rfind('@');
  // An address that ends in "@" has no domain to show; it falls through like one without "@".
  if (at != std::string::npos && at + 1 < account.email.size()) {
    return text::toLower(std::string_view(account.email).substr(at + 1));
  }
  if (!account.displayName.empty()) return account.displayName;
  if (!account.email.empty()) return account.email;
  return "Account";
}

}  // namespace tarvel::mail
