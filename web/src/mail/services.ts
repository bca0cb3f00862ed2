// The two facades screens use. Each call goes to the provider chosen at that moment, so a change
// of provider takes effect on the next call.

import { currentMailProvider } from "./currentProvider";
import type { MailProvider } from "./provider";

const now = (): MailProvider => currentMailProvider();

export const ThreadService = {
  list: (...args: Parameters<MailProvider["fetchThreads"]>) => now().fetchThreads(...args),
  get: (id: string) => now().fetchThread(id),
  archive: (id: string) => now().archive(id),
  trash: (id: string) => now().trash(id),
  spam: (id: string) => now().spam(id),
  spamNewsletter: (id: string) => now().spamNewsletter(id),
  restoreToInbox: (id: string) => now().restoreToInbox(id),
};

export const MailService = {
  get: (id: string) => now().fetchMail(id),
  send: (...args: Parameters<MailProvider["sendMail"]>) => now().sendMail(...args),
  markRead: (id: string, read: boolean) => now().markRead(id, read),
  addLabel: (id: string, label: string) => now().addLabel(id, label),
  removeLabel: (id: string, label: string) => now().removeLabel(id, label),
};
