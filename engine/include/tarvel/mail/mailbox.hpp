#pragma once
// Which threads belong to which mailbox, and how a mailbox is named briefly.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tarvel/accounts/accounts.hpp"
#include "tarvel/mail/model.hpp"

namespace tarvel::mail {

using accounts::Account;

// Active-mailbox scope: is the thread (by id and accountId) part of the active account's mail?
bool inActiveMailboxScope(const ThreadId& threadId, std::string_view threadAccountId,
                          std::string_view activeAccountId, const std::vector<Account>& accounts);

// Linked-mailboxes scope: does the thread belong to any linked mailbox (or the demo, or a draft)?
bool inLinkedMailboxScope(const ThreadId& threadId, std::string_view threadAccountId,
                          const std::vector<Account>& accounts);

// Indexes of the accounts with a connection; all of them when none has one.
std::vector<std::size_t> linkedMailboxes(const std::vector<Account>& accounts);

// Domain of the address in lower case; else the display name, else the address, else "Account".
std::string accountShortLabel(const Account& account);

}  // namespace tarvel::mail
