// Feeds the engine's search index from the query cache as thread lists and messages land: only
// what changed crosses the bridge (the cache keeps unchanged objects identical), and a thread
// that no cached list holds any more leaves the index. One mailbox scope at a time.

import type { QueryCacheNotifyEvent, QueryClient } from "@tanstack/react-query";

import { call } from "../../engine";
import { threadsOfPages } from "../queries/threadPageCache";
import type { Message, Thread } from "../types";

/** The lists a search loads beside the view's own; any other list of the scope that is in the
 * cache (spam, trash, drafts once opened) is indexed too, so searching inside it finds. */
export const SEARCHED_LISTS = ["inbox", "archive", "sent"] as const;

type Listener = () => void;

/** Only what the matcher reads crosses the bridge. */
function searchFields(t: Thread) {
  return {
    id: t.id,
    accountId: t.accountId,
    subject: t.subject,
    mailIds: t.mailIds ?? [],
    participants: t.participants,
    hasAttachments: t.hasAttachments,
    lastActiveAt: t.lastActiveAt,
    latestStatus: t.latestStatus,
    latestLabels: t.latestLabels,
    latestSnippet: t.latestSnippet,
  };
}

export class SearchIndexFeed {
  /** The threads each list query holds. */
  private readonly members = new Map<string, Set<string>>();
  private readonly holders = new Map<string, number>();
  readonly threads = new Map<string, Thread>();
  private readonly messages = new Map<string, Message>();
  private readonly listeners = new Set<Listener>();
  private stopWatching: (() => void) | null = null;
  version = 0;

  constructor(
    private readonly client: QueryClient,
    readonly scope: string,
  ) {}

  start(): void {
    call("search.indexClear");
    for (const query of this.client.getQueryCache().getAll()) {
      this.take(query.queryHash, query.queryKey, query.state.data);
    }
    this.stopWatching = this.client.getQueryCache().subscribe((event) => this.onEvent(event));
  }

  stop(): void {
    this.stopWatching?.();
    this.stopWatching = null;
    call("search.indexClear");
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private onEvent(event: QueryCacheNotifyEvent): void {
    if (event.type === "removed") this.dropList(event.query.queryHash);
    else if (
      event.type === "added" ||
      (event.type === "updated" && event.action.type === "success")
    ) {
      this.take(
        event.query.queryHash,
        event.query.queryKey as readonly unknown[],
        event.query.state.data as unknown,
      );
    }
  }

  private take(hash: string, key: readonly unknown[], data: unknown): void {
    const [kind, , scope] = key;
    if (data === undefined) return;
    if (kind === "threads" && scope === this.scope) {
      this.setList(hash, threadsOfPages(data) ?? []);
    } else if (kind === "mail") {
      this.addMessages([data as Message]);
    } else if (kind === "thread-mails" && scope === this.scope) {
      this.addMessages(data as Message[]);
    }
  }

  private setList(hash: string, threads: Thread[]): void {
    const before = this.members.get(hash) ?? new Set<string>();
    const now = new Set(threads.map((thread) => thread.id as string));
    const changed = threads.filter((thread) => this.threads.get(thread.id) !== thread);
    for (const id of now)
      if (!before.has(id)) this.holders.set(id, (this.holders.get(id) ?? 0) + 1);
    this.members.set(hash, now);
    const gone = this.release([...before].filter((id) => !now.has(id)));
    for (const thread of changed) this.threads.set(thread.id, thread);
    if (changed.length > 0) call("search.indexAdd", { threads: changed.map(searchFields) });
    if (changed.length > 0 || gone) this.bump();
  }

  private dropList(hash: string): void {
    const before = this.members.get(hash);
    if (!before) return;
    this.members.delete(hash);
    if (this.release([...before])) this.bump();
  }

  /** Lets go of threads for one list; those no list holds leave the index. */
  private release(ids: string[]): boolean {
    const gone: string[] = [];
    for (const id of ids) {
      const left = (this.holders.get(id) ?? 1) - 1;
      if (left > 0) {
        this.holders.set(id, left);
        continue;
      }
      this.holders.delete(id);
      this.threads.delete(id);
      gone.push(id);
    }
    if (gone.length > 0) call("search.indexRemove", { threadIds: gone });
    return gone.length > 0;
  }

  private addMessages(list: Message[]): void {
    const changed = list.filter((m) => m?.id && this.messages.get(m.id) !== m);
    if (changed.length === 0) return;
    for (const m of changed) this.messages.set(m.id, m);
    call("search.indexAdd", {
      messages: changed.map((m) => ({
        id: m.id,
        to: m.to,
        labels: m.labels,
        bodyText: m.bodyText,
        status: m.status,
      })),
    });
    this.bump();
  }

  private bump(): void {
    this.version += 1;
    for (const listener of this.listeners) listener();
  }
}
