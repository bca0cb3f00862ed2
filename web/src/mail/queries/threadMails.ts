// The messages of one thread, oldest first. Local drafts are converted here; other messages come
// from the provider, and each is fetched again (one after another) when the engine says its first
// copy lacks what the thread promises (inline images without their ids, missing attachments).

import type { QueryClient } from "@tanstack/react-query";

import { call } from "../../engine";
import { t } from "../../i18n";
import { currentMailProvider } from "../currentProvider";
import { draftRepo } from "../stores/drafts";
import type { Message, Thread } from "../types";
import { mailKeys } from "./keys";

export const DRAFT_THREAD_PREFIX = "udraft-thr-";

const oldestFirst = (a: Message, b: Message) =>
  a.receivedAt < b.receivedAt ? -1 : a.receivedAt > b.receivedAt ? 1 : 0;

/** The local draft behind a "udraft-thr-" id; an error naming it when it is gone. */
function localDraft(threadId: string) {
  const id = threadId.slice(DRAFT_THREAD_PREFIX.length);
  const draft = draftRepo.get(id);
  if (!draft) throw new Error(t("mail.draftGone", { id }));
  return draft;
}

export async function loadThread(threadId: string): Promise<Thread> {
  if (threadId.startsWith(DRAFT_THREAD_PREFIX)) {
    const [thread] = call("drafts.asThreads", { drafts: [localDraft(threadId)] });
    return thread as Thread;
  }
  return currentMailProvider().fetchThread(threadId);
}

export async function loadThreadMails(client: QueryClient, thread: Thread): Promise<Message[]> {
  if (thread.id.startsWith(DRAFT_THREAD_PREFIX)) {
    return call("drafts.asMessages", { drafts: [localDraft(thread.id)] }) as Message[];
  }
  const provider = currentMailProvider();
  const first = provider.fetchThreadMails
    ? await provider.fetchThreadMails(thread.id)
    : await Promise.all(
        (thread.mailIds ?? []).map((id) =>
          client.fetchQuery({ queryKey: mailKeys.mail(id), queryFn: () => provider.fetchMail(id) }),
        ),
      );
  const needed = call("mail.refetchNeeded", {
    hasAttachments: thread.hasAttachments,
    messages: first.map(({ bodyHtml, attachments }) => ({ bodyHtml, attachments })),
  });
  const messages = [...first];
  for (const [index, message] of first.entries()) {
    if (!needed[index]) continue;
    try {
      messages[index] = await provider.refetchMailContent(message.id);
    } catch {
      // The first copy stays.
    }
  }
  for (const message of messages) client.setQueryData(mailKeys.mail(message.id), message);
  return messages.sort(oldestFirst);
}
