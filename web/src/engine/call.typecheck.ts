// Checked by tsc only, never run: each call below must fail type checking, so a map that stopped
// typing the engine's arguments and results breaks the lint.

import { call } from "./index";
import type { ThreadId } from "./types";

export function wrongCallsFailTypeChecking(): void {
  // @ts-expect-error an address is text
  call("accounts.connectionLabel", { connection: { provider: "gmail", email: 42 } });
  // @ts-expect-error "imap" is no mail provider
  call("accounts.syncFailure", { provider: "imap" });
  // @ts-expect-error a required argument is missing
  call("time.parse", {});
  // @ts-expect-error the engine has no such function
  call("mail.nothing", {});
  // @ts-expect-error a plain string is no ThreadId
  call("mail.inLinkedMailboxScope", { threads: [{ id: "thr-1", accountId: "a" }], accounts: [] });
  // @ts-expect-error the answer is text
  const count: number = call("mail.errorText", { fallback: "Mislukt" });
  void count;
  // The same calls, written right, pass.
  const thread = { id: "thr-1" as ThreadId, accountId: "a" };
  call("mail.inLinkedMailboxScope", { threads: [thread], accounts: [] });
  call("accounts.syncFailure", { provider: "outlook" });
}
