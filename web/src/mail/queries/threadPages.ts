// Loading one page of a thread list: several linked mailboxes at once when the list spans them,
// the local drafts on the first page of the drafts folder, and whether another page follows
// (decided from the page as the service answered it). Threads just removed by triage stay out of
// the inbox pages while they are held.

import { call, mailStream } from "../../engine";
import { currentMailProvider } from "../currentProvider";
import { withoutHeld } from "../inbox/removalHold";
import { type MailboxContext, mailboxContext } from "../mailbox";
import { draftRepo } from "../stores/drafts";
import type { Thread } from "../types";
import { linkedConnectionIds } from "./keys";

export interface ThreadPage {
  threads: Thread[];
  /** `before` of the next page; null ends the list. */
  nextBefore: string | null;
}

export interface PageRequest {
  folder: string;
  allLinked: boolean;
  subfolder: string | null;
  before: string | null;
}

const newestFirst = (a: Thread, b: Thread) =>
  a.lastActiveAt < b.lastActiveAt ? 1 : a.lastActiveAt > b.lastActiveAt ? -1 : 0;

async function fetchPage(request: PageRequest, context: MailboxContext): Promise<Thread[]> {
  const provider = currentMailProvider();
  const limit = mailStream.pageSize;
  const options = {
    ...(request.subfolder ? { outlookSubfolderId: request.subfolder } : {}),
    ...(request.before ? { before: request.before } : {}),
  };
  const connections = request.allLinked ? linkedConnectionIds(context) : [];
  if (provider.kind === "backend" && connections.length >= 2) {
    const pages = await Promise.all(
      connections.map((connectionId) =>
        provider.fetchThreads(request.folder, limit, { ...options, connectionId }),
      ),
    );
    return call("mail.mergePages", { pages, limit }) as Thread[];
  }
  return provider.fetchThreads(request.folder, limit, options);
}

export async function loadThreadPage(
  request: PageRequest,
  context: MailboxContext = mailboxContext(),
): Promise<ThreadPage> {
  const raw = await fetchPage(request, context);
  const last = raw.at(-1);
  const nextBefore = call("mail.nextPage", {
    count: raw.length,
    ...(last ? { lastActiveAt: last.lastActiveAt } : {}),
  });
  if (request.folder !== "drafts" || request.before !== null) {
    return { threads: withoutHeld(request.folder, raw), nextBefore };
  }
  const local = call("drafts.asThreads", {
    drafts: draftRepo.list(),
    listedFor: context.activeAccountId,
  }) as Thread[];
  return { threads: [...local, ...raw].sort(newestFirst), nextBefore };
}
