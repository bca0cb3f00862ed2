// The query keys of mail. The demo's keys carry "demo:" in their scope, so a guest on the demo
// never reads what a signed-in user's mail left in the cache restored at start (and the other
// way round), whichever account id both happen to have.

import { call } from "../../engine";
import { queryKey } from "../../service/queryKeys";
import { currentProviderKind } from "../currentProvider";
import { type MailboxContext, mailboxContext } from "../mailbox";

/** Whose mail a key holds: the active account, marked when it is the demo's. */
export function accountScope(context: MailboxContext = mailboxContext()): string {
  const demo = currentProviderKind(context) === "demo";
  return demo ? `demo:${context.activeAccountId}` : context.activeAccountId;
}

/** The list's scope: the active account, or every linked mailbox at once. */
export function listScope(allLinked: boolean, context: MailboxContext = mailboxContext()): string {
  if (!allLinked || currentProviderKind(context) === "demo") return accountScope(context);
  return `all-linked:${linkedConnectionIds(context).join(",")}`;
}

/** The distinct connection ids of the linked mailboxes, in account order. */
export function linkedConnectionIds(context: MailboxContext = mailboxContext()): string[] {
  const linked = call("mail.linkedMailboxes", { accounts: context.accounts });
  const ids = linked.flatMap((a) => (a.providerConnectionId ? [a.providerConnectionId] : []));
  return [...new Set(ids)];
}

export const mailKeys = {
  threadsAll: () => queryKey("threads"),
  threads: (folder: string, scope: string, subfolder: string | null) =>
    queryKey("threads", folder, scope, subfolder),
  threadAll: () => queryKey("thread"),
  thread: (id: string, scope: string) => queryKey("thread", id, scope),
  threadMails: (id: string, scope: string) => queryKey("thread-mails", id, scope),
  mail: (id: string) => queryKey("mail", id),
  folderTree: (connectionId: string) => queryKey("outlook-mailbox-folder-tree", connectionId),
};
